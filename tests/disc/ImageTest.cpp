// Disc images read in place: one small folder made into every kind of image
// the reader takes, each compared with the folder byte for byte; lookups,
// confinement, threads, copies taken out, and damaged images.

#include "support/TestFiles.h"
#include "disc/Disc.h"
#include "disc/Identity.h"
#include "support/EncodedImages.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using encoded::ecm;
using encoded::ecmHeader;
using encoded::isz;

using testfiles::have;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

using Clock = std::chrono::steady_clock;

// Code page 936 names, as a disc authored on a Chinese Windows holds them.
const std::string ChineseFolder = "\xD6\xD0\xCE\xC4\xC4\xBF\xC2\xBC"; // zhong wen mu lu
// Only the trailing ".htm" is ASCII, so it is the one part of this name that lowerAscii can
// change; the double-byte pairs before it must survive every case-folding lookup unchanged.
const std::string ChineseFile = "\xCE\xC4\xD5\xC2.htm"; // wen zhang
const std::string ChineseSubfolder = "\xD7\xD3\xC4\xBF\xC2\xBC"; // zi mu lu
const std::string ChineseDeepFile = "\xC9\xEE.txt"; // shen

// Deterministic noise: each byte is the low 8 bits of one Mersenne Twister draw, so the same size
// and seed always give the same bytes, and different seeds give files that cannot be mistaken for
// each other.
std::string pattern(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Runs a shell command; its standard output.
std::string run(const std::string& command)
{
    // Reads the pipe in 4096-byte pieces until it runs dry. When popen itself fails, the result is
    // empty.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // A tool that exits nonzero yields nothing rather than partial output, so a later
        // comparison with an expected set fails as a whole instead of matching half a listing.
        if (::pclose(pipe) != 0)
            out.clear();
    }
    return out;
}

// ASCII letters lowered, double-byte characters kept.
std::string lowerAscii(const std::string& text)
{
    // Works on a copy, byte by byte, so that double-byte characters in code page 936 are stepped
    // over as pairs.
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        // A byte from 0x81 to 0xFE opens a double-byte character, and its second byte (which in
        // GBK may fall in 'A'..'Z') is skipped unlowered. A lead byte at the very end has no
        // partner, fails the range test for capitals and stays as it is. Example:
        // "\xCE\xC4\xD5\xC2.HTM" gives the same four bytes, then ".htm".
        if (c >= 0x81 && c <= 0xFE && i + 1 < out.size())
            ++i;
        else if (c >= 'A' && c <= 'Z')
            out[i] = char(c - 'A' + 'a');
    }
    return out;
}

// --- layouts around a plain image --------------------------------------------

void put32be(std::string& b, size_t at, uint32_t v)
{
    // Big-endian: 0x01020304 becomes bytes 01 02 03 04 at at..at+3. The string must already hold
    // those four bytes, since they are written in place.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}
// High 32 bits first, then low, so the eight bytes read as one big-endian 64-bit number.
void put64be(std::string& b, size_t at, uint64_t v)
{
    put32be(b, at, uint32_t(v >> 32));
    put32be(b, at + 4, uint32_t(v));
}
std::string be32(uint32_t v)
{
    std::string b(4, '\0');
    put32be(b, 0, v);
    return b;
}

// Mode1 and Mode2Form1 are full 2352-byte frames. Mode2Headerless drops the 16 bytes of sync and
// header. The two Sub kinds add 96 bytes after a 2352-byte frame, which frames() leaves zero.
enum class Frame { Mode1, Mode2Form1, Mode2Headerless /* 2336 */, Mode1Sub, Mode2Sub /* 2448 */ };

uint32_t frameBytes(Frame f)
{
    switch (f) {
    case Frame::Mode1:
    case Frame::Mode2Form1:
        return 2352;
    case Frame::Mode2Headerless:
        return 2336;
    // Both subchannel kinds fall here; any new kind added to Frame also gets 2448 unless it is
    // listed above.
    default:
        return 2448;
    }
}

// Each 2048-byte sector in a CD frame (checksums left zero: nothing reads
// them), after `pregap` frames of silence.
std::string frames(const std::string& iso, Frame kind, int pregap = 0)
{
    // Wraps a 2048-byte-sector image in CD frames, so the reader has to find the user data inside
    // each frame by itself.
    const uint32_t size = frameBytes(kind);
    const bool mode2
        = kind == Frame::Mode2Form1 || kind == Frame::Mode2Sub || kind == Frame::Mode2Headerless;
    // Rounds up, so a partial last sector still gets a frame: a 5000-byte image gives
    // (5000+2047)/2048 = 3 frames, the third holding 904 bytes and zeros.
    const size_t sectors = (iso.size() + 2047) / 2048;
    std::string out;
    out.reserve((sectors + pregap) * size);
    // Pregap frames come first and are full frames with sync and address, but their data area
    // stays zero.
    for (size_t n = 0; n < sectors + size_t(pregap); ++n) {
        std::string frame(size, '\0');
        size_t data = 8;
        if (kind != Frame::Mode2Headerless) {
            frame[0] = 0;
            // Sync pattern: byte 0 zero, bytes 1..10 0xFF, byte 11 left zero from the fill.
            std::memset(&frame[1], 0xFF, 10);
            // Frame 0 is addressed 150 frames (two seconds at 75 frames a second) in, as on a
            // pressed CD.
            const size_t address = n + 150;
            const auto bcd = [](size_t v) { return char((v / 10) << 4 | (v % 10)); };
            // Minutes, seconds and frame in BCD. Example: n = 4500 gives address 4650, 4650/75 =
            // 62 seconds, so bytes 01 02 00. n = 0 gives 00 02 00.
            frame[12] = bcd(address / 75 / 60);
            frame[13] = bcd(address / 75 % 60);
            frame[14] = bcd(address % 75);
            frame[15] = mode2 ? 2 : 1;
            // Mode 1 data follows the 16-byte sync and header. Mode 2 form 1 adds an 8-byte
            // subheader, so data starts at 24. Headerless frames keep data at 8, right after that
            // subheader.
            data = mode2 ? 24 : 16;
        }
        // Writes the submode byte in both copies of the 8-byte subheader just before the data:
        // bytes 18 and 22 in a full mode 2 frame, bytes 2 and 6 in a headerless one.
        if (mode2)
            frame[data - 8 + 2] = frame[data - 4 + 2] = 0x08; // subheader: data
        // Frame n carries image bytes from (n - pregap) * 2048. With a 150-frame pregap, frame 150
        // starts at image offset 0.
        if (n >= size_t(pregap)) {
            const size_t at = (n - pregap) * 2048;
            // The last sector copies only what remains of the image, so a short tail ends in zeros
            // and never reads past the source.
            iso.copy(&frame[data], std::min<size_t>(2048, iso.size() - at), at);
        }
        out += frame;
    }
    return out;
}

// Which Nero chunk describes the track: the 64-bit disc-at-once one, its 32-bit form, or ETN2.
enum class NeroChunk { Daox, Daoi, Etn2 };

// An .nrg: the track after `lead` bytes, then Nero's chunk list and footer.
std::string nero(
    const std::string& track, uint32_t frame, uint64_t lead, NeroChunk chunk, bool wideFooter)
{
    // The track sits after `lead` zero bytes. Nothing but the chunks below says where it starts,
    // so the reader cannot assume offset 0.
    std::string file(lead, '\0');
    file += track;
    // Where the chunk list begins. The footer points here, so it has to be taken before any chunk
    // is appended.
    const uint64_t chunks = file.size();
    std::string body;
    // ETN2 body: the track's 64-bit start at 0 and its 64-bit length at 8. The other 16 bytes stay
    // zero.
    if (chunk == NeroChunk::Etn2) {
        body.assign(32, '\0');
        put64be(body, 0, lead);
        put64be(body, 8, track.size());
        file += "ETN2" + be32(uint32_t(body.size())) + body;
    } else {
        const bool x = chunk == NeroChunk::Daox;
        // A 22-byte disc header, then one track entry: 42 bytes for DAOX and 30 for DAOI, so
        // bodies of 64 and 52 bytes.
        body.assign(22 + (x ? 42 : 30), '\0');
        body[20] = body[21] = 1; // first and last track
        std::string& b = body;
        // The frame size goes big-endian in entry bytes 12 and 13. 2352 gives 09 30.
        b[22 + 12] = char(frame >> 8);
        b[22 + 13] = char(frame);
        // DAOX keeps 64-bit offsets: entry byte 26 holds where the data starts (the lead) and byte
        // 34 where it ends. Entry byte 18 stays zero, so no pregap lies before the data.
        if (x) {
            put64be(b, 22 + 18 + 8, lead);
            put64be(b, 22 + 18 + 16, lead + track.size());
        } else {
            // DAOI keeps the same two offsets in 32 bits, at entry bytes 22 and 26. The lead and
            // the image must therefore stay under 4 GiB.
            put32be(b, 22 + 18 + 4, uint32_t(lead));
            put32be(b, 22 + 18 + 8, uint32_t(lead + track.size()));
        }
        // A CUEX chunk of 16 zero bytes comes before the disc-at-once chunk. The reader has to
        // step over it by its stated length.
        file += std::string("CUEX") + be32(16) + std::string(16, '\0');
        file += (x ? "DAOX" : "DAOI") + be32(uint32_t(body.size())) + body;
    }
    // An END! chunk of length zero closes the list.
    file += std::string("END!") + be32(0);
    // NER5 footer: 12 bytes with a 64-bit pointer. NERO footer: 8 bytes with a 32-bit one. Either
    // is the last thing in the file and points back at the list. Example: for a 300 KiB lead the
    // pointer is 307200 plus the image size.
    if (wideFooter) {
        std::string tail = "NER5" + std::string(8, '\0');
        put64be(tail, 4, chunks);
        file += tail;
    } else {
        file += "NERO" + be32(uint32_t(chunks));
    }
    return file;
}

// --- a hand-made image, for faults no tool writes ------------------------------

struct Record {
    std::string name;
    uint32_t extent = 0;
    uint32_t size = 0;
    uint8_t flags = 0; // 2: a folder
    // System use bytes copied after the name, where Rock Ridge or SUSP entries go.
    std::string systemUse;
};

void put32both(std::string& b, size_t at, uint32_t v)
{
    // Both-endian field: little-endian in bytes 0..3, big-endian in 4..7. 0x12 becomes 12 00 00 00
    // 00 00 00 12.
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char(v >> (8 * i));
        b[at + 7 - i] = char(v >> (8 * i));
    }
}

std::string record(const Record& r)
{
    const size_t nameLength = r.name.size();
    // 33 fixed bytes, then the name, then one pad byte when the name length is even, so the system
    // use area starts at an even offset. Example: "LOOP" gives 33+4+1 = 38; "BIG.DAT;1" gives 33+9
    // = 42.
    size_t length = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0) + r.systemUse.size();
    // Records are kept at even lengths: a one-byte name and a 7-byte SP entry give 41, rounded to
    // 42. The total must stay under 256, since it is stored in one byte.
    length += length % 2;
    std::string b(length, '\0');
    b[0] = char(length);
    // Extent at byte 2 and data length at byte 10, both-endian. The date goes at 18, flags at 25
    // and the name length at 32.
    put32both(b, 2, r.extent);
    put32both(b, 10, r.size);
    const char date[7] = { 102, 3, 4, 5, 6, 7, 0 }; // 2002-03-04 05:06:07 UTC
    std::memcpy(&b[18], date, 7);
    b[25] = char(r.flags);
    // Bytes 28 and 31 make the 16-bit both-endian volume sequence number read as 1 in either byte
    // order.
    b[28] = 1;
    b[31] = 1;
    b[32] = char(nameLength);
    r.name.copy(&b[33], nameLength);
    // The same pad rule as the length above, so the system use area lands where a reader looks for
    // it.
    r.systemUse.copy(&b[33 + nameLength + (nameLength % 2 == 0 ? 1 : 0)], r.systemUse.size());
    return b;
}

// Sectors 16 (primary descriptor) and 17 (terminator); the top folder at 18.
class HandMadeImage {
public:
    explicit HandMadeImage(uint32_t sectors)
        : m_bytes(size_t(sectors) * 2048, '\0')
    {
        // Primary volume descriptor: type 1, "CD001", version 1.
        std::string d(2048, '\0');
        d[0] = 1;
        std::memcpy(&d[1], "CD001", 5);
        d[6] = 1;
        // The volume's size in sectors, both-endian, so a reader can tell an extent past the end.
        put32both(d, 80, sectors);
        d[129] = d[130] = 0x08; // 2048-byte blocks, in both byte orders
        // The root record is the 34-byte record at byte 156 of the descriptor. Its one-byte name
        // 0x00 marks "." and it points at sector 18 as a one-sector folder.
        d.replace(156, 34, record({ std::string(1, '\0'), 18, 2048, 2 }));
        put(16, 0, d);
        // Type 255 closes the descriptor set, so a reader stops scanning at sector 17.
        put(17, 0,
            std::string("\xFF"
                        "CD001\x01",
                7));
    }

    // A folder at `at` whose records follow "." and "..".
    void folder(uint32_t at, uint32_t parent, const std::vector<Record>& records,
        const std::string& selfSystemUse = {})
    {
        // Every folder starts with "." (name byte 0) pointing at itself and ".." (name byte 1)
        // pointing at `parent`, as readers expect. Only the first record takes `selfSystemUse`,
        // which is where an SP entry must sit.
        std::string bytes = record({ std::string(1, '\0'), at, 2048, 2, selfSystemUse })
            + record({ std::string(1, '\1'), parent, 2048, 2 });
        for (const Record& r : records)
            bytes += record(r);
        // All records go into the one sector at `at`, with no check that they fit in the 2048
        // bytes the records state.
        put(at, 0, bytes);
    }
    void put(uint32_t at, size_t offset, const std::string& bytes)
    {
        // Overwrites bytes.size() bytes starting `offset` bytes into sector `at`.
        m_bytes.replace(size_t(at) * 2048 + offset, bytes.size(), bytes);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// 24 sectors by default, 48 KiB. Sector 18 stays zero unless `build` writes a folder there.
std::string handMade(const std::function<void(HandMadeImage&)>& build, uint32_t sectors = 24)
{
    HandMadeImage image(sectors);
    build(image);
    return image.bytes();
}

// --- the folder every image is made from ----------------------------------------

struct Source {
    std::string path; // on the disc, '/' between names, code page 936
    std::string bytes;
};

class ImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One scratch folder serves the whole suite: the source folder, the base image and every
        // derived image live there and go together at the end.
        char name[] = "/tmp/disc-image-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        scratch = name;
        // Copies taken out go under the scratch folder, to be looked at.
        fs::create_directories(scratch / "runtime");
        ::setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
        // Sizes chosen to test edges: an empty file, one of exactly one sector, and 70001 bytes
        // spanning 35 sectors with a partial last one. Other entries test mixed case, code page
        // 936 names, and nine folders of depth. Tests index files[0], files[2] and files[3]
        // directly, so the order matters.
        files = {
            { "BGPIC/MAIN.JPG", pattern(3000, 1) },
            { "BGPIC/MainHover.jpg", pattern(5000, 2) },
            { "Data/2002/htm/2002RJ001.htm", "<html>page</html>" },
            { "Data/2002/2002.znt", pattern(70001, 3) },
            { "MixedCase.Txt", "mixed" },
            { "Empty.dat", "" },
            { "Exact.bin", pattern(2048, 4) },
            { ChineseFolder + "/" + ChineseFile, "gbk page" },
            { ChineseFolder + "/" + ChineseSubfolder + "/Deeper/" + ChineseDeepFile, "deep" },
            { "Deep/1/2/3/4/5/6/7/8/deep.txt", "nine folders down" },
        };
        for (const Source& f : files)
            writeFile(scratch / "src" / f.path, f.bytes);
        // Left empty without xorriso; each test that needs it skips through NEED_IMAGE.
        if (have("xorriso"))
            iso = make("xorriso -as mkisofs -input-charset GBK -J -R", "base.iso");
    }
    static void TearDownTestSuite() { fs::remove_all(scratch); }

    // An image of the folder made by a tool; empty when the tool failed.
    static std::string make(const std::string& tool, const std::string& name)
    {
        // The tool's options come first, then -quiet and -o. The paths are single-quoted for the
        // shell and the tool's errors are dropped.
        const fs::path out = scratch / name;
        const std::string command = tool + " -quiet -o '" + out.string() + "' '"
            + (scratch / "src").string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return {};
        return readFile(out);
    }

    // The folders of the source, '/'-separated ("" the top) with what each holds.
    static std::map<std::string, std::set<std::string>> folders()
    {
        // Builds, for each folder, the set of names directly inside it. Folders appear only as
        // keys reached through the files they hold.
        std::map<std::string, std::set<std::string>> out;
        for (const Source& f : files) {
            std::string parent;
            for (size_t start = 0; start <= f.path.size();) {
                // Example "BGPIC/MAIN.JPG": the first slash at 5 puts "BGPIC" under "". With no
                // slash left, find gives npos, clipped to the length, so "MAIN.JPG" goes under
                // "BGPIC" and start passes the end.
                const size_t slash = std::min(f.path.find('/', start), f.path.size());
                const std::string name = f.path.substr(start, slash - start);
                out[parent].insert(name);
                parent += (parent.empty() ? "" : "/") + name;
                start = slash + 1;
            }
        }
        return out;
    }

    // The disc holds the folder: every file byte for byte, found in any
    // letter case, and every folder's names.
    static void expectHoldsTheFolder(
        const disc::Disc& d, const std::set<std::string>& alsoAtTop = {})
    {
        // Each file is looked up as written and all in lower case. The reported path must keep the
        // disc's own case either way, and the bytes are read through the lowered path.
        for (const Source& f : files) {
            SCOPED_TRACE(f.path);
            for (const std::string& asked : { f.path, lowerAscii(f.path) }) {
                const auto entry = d.find(asked);
                ASSERT_TRUE(entry.ok()) << entry.error();
                EXPECT_EQ(entry->path, f.path);
                EXPECT_FALSE(entry->isFolder);
                EXPECT_EQ(entry->size, f.bytes.size());
                EXPECT_GT(entry->modified, 1000000000); // the time it was made, not 1970
            }
            const auto bytes = d.readWhole(lowerAscii(f.path), 1 << 20);
            ASSERT_TRUE(bytes.ok()) << bytes.error();
            EXPECT_TRUE(*bytes == f.bytes);
        }
        // Listings are compared as sets, so order is free. A limit of 100 is far above any folder
        // here. `alsoAtTop` lets a tree with extra top entries such as rr_moved still match.
        for (const auto& [folder, names] : folders()) {
            SCOPED_TRACE(folder);
            const auto listed = d.list(folder, 100);
            ASSERT_TRUE(listed.ok()) << listed.error();
            std::set<std::string> found;
            for (const disc::Entry& e : *listed)
                found.insert(e.path);
            std::set<std::string> expected = names;
            if (folder.empty())
                expected.insert(alsoAtTop.begin(), alsoAtTop.end());
            EXPECT_EQ(found, expected);
        }
    }

    // Static, so the source folder and base image are made once for all tests in the suite.
    static fs::path scratch;
    static std::vector<Source> files;
    static std::string iso;
};

fs::path ImageTest::scratch;
std::vector<Source> ImageTest::files;
std::string ImageTest::iso;

// Skips whenever the base image is empty, whether xorriso is absent or its run failed.
#define NEED_IMAGE()                                                                               \
    if (iso.empty())                                                                               \
        GTEST_SKIP() << "xorriso is not installed";

// Every layout the reader takes, made from the one image.
struct Layout {
    const char* name;
    // Used only to choose which layouts can be reopened by content alone, without the sheet beside
    // them.
    const char* expectedKind;
    // Writes the image (and any sheet beside it) into `dir`; the path to open.
    std::function<fs::path(const fs::path& dir, const std::string& iso)> make;
};

// Writes and returns the path, so a layout's lambda can hand back the file to open in one
// expression.
fs::path put(const fs::path& file, const std::string& bytes)
{
    writeFile(file, bytes);
    return file;
}

// Every entry is made from the same base image and must read back as the source folder.
const Layout Layouts[] = {
    { "plain 2048", "iso", [](auto& d, auto& iso) { return put(d / "disc.iso", iso); } },
    { "2352 mode 1", "raw",
        [](auto& d, auto& iso) { return put(d / "disc.bin", frames(iso, Frame::Mode1)); } },
    { "2352 mode 1, pregap", "raw",
        [](auto& d, auto& iso) { return put(d / "disc.bin", frames(iso, Frame::Mode1, 150)); } },
    { "2352 mode 2 form 1", "raw",
        [](auto& d, auto& iso) { return put(d / "disc.bin", frames(iso, Frame::Mode2Form1)); } },
    { "2352 mode 2, pregap", "raw",
        [](auto& d, auto& iso) {
            return put(d / "disc.bin", frames(iso, Frame::Mode2Form1, 150));
        } },
    { "2336", "raw",
        [](auto& d, auto& iso) {
            return put(d / "disc.bin", frames(iso, Frame::Mode2Headerless));
        } },
    { "2448 mode 1", "raw",
        [](auto& d, auto& iso) { return put(d / "disc.img", frames(iso, Frame::Mode1Sub)); } },
    { "2448 mode 2, pregap", "raw",
        [](auto& d, auto& iso) { return put(d / "disc.img", frames(iso, Frame::Mode2Sub, 150)); } },
    { "2048 with a pregap", "raw",
        [](auto& d, auto& iso) {
            // 150 zero sectors (300 KiB) before the image: a pregap the reader has to find with no
            // frames to mark it.
            return put(d / "disc.iso", std::string(150 * 2048, '\0') + iso);
        } },
    { "cue naming its bin in another folder and case", "cue",
        [](auto& d, auto& iso) {
            // The cue names a Windows path in another case, and only its base name matches the bin
            // beside the sheet.
            put(d / "game.bin", frames(iso, Frame::Mode1));
            return put(d / "Game.cue",
                "FILE \"C:\\Images\\GAME.BIN\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 "
                "00:00:00\r\n");
        } },
    { "cue whose mode is wrong", "cue",
        [](auto& d, auto& iso) {
            // The sheet says MODE1/2048, but the bin holds 2352-byte mode 2 frames, so the reader
            // must go by the frames themselves.
            put(d / "wrong.bin", frames(iso, Frame::Mode2Form1));
            return put(d / "Wrong.cue",
                "FILE wrong.bin BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
        } },
    { "cue naming a missing file: its stem's bin", "cue",
        [](auto& d, auto& iso) {
            // gone.bin does not exist; the bin with the sheet's stem, in another case, is what is
            // there.
            put(d / "Stem.BIN", frames(iso, Frame::Mode2Headerless));
            return put(d / "Stem.cue",
                "REM made elsewhere\nFILE \"gone.bin\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 "
                "00:00:00\n");
        } },
    { "cue with the pregap in the file", "cue",
        [](auto& d, auto& iso) {
            // INDEX 01 at 00:02:00 is 150 frames in, matching the 150-frame pregap in the bin. The
            // file name with a space is unquoted, and the second FILE names an absent file for an
            // audio track.
            put(d / "Gap File.bin", frames(iso, Frame::Mode2Form1, 150));
            return put(d / "gap.cue",
                "FILE Gap File.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 00 00:00:00\n  INDEX 01 "
                "00:02:00\n"
                "FILE \"other.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
        } },
    { "ccd and img", "ccd",
        [](auto& d, auto& iso) {
            // The sheet carries only a few keys; the frames in the image hold the rest.
            put(d / "Disc.IMG", frames(iso, Frame::Mode1));
            return put(d / "Disc.ccd", "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=4\r\n");
        } },
    { "mds and mdf", "mds",
        [](auto& d, auto& iso) {
            // Only a signature and filler in the sheet; the mdf holds 2448-byte frames.
            put(d / "Disc.mdf", frames(iso, Frame::Mode1Sub));
            return put(d / "Disc.mds", "MEDIA DESCRIPTOR" + std::string(200, '\x01'));
        } },
    { "nrg, DAOX, 2048 after 300 KiB", "nrg",
        [](auto& d, auto& iso) {
            // Lead of 150*2048 = 307200 bytes, a DAOX chunk and the 64-bit NER5 footer.
            return put(d / "disc.nrg", nero(iso, 2048, 150 * 2048, NeroChunk::Daox, true));
        } },
    { "nrg, DAOI, raw mode 2", "nrg",
        [](auto& d, auto& iso) {
            // Raw mode 2 frames at offset 0, described by DAOI with the 32-bit NERO footer.
            return put(d / "disc.nrg",
                nero(frames(iso, Frame::Mode2Form1), 2352, 0, NeroChunk::Daoi, false));
        } },
    { "isz, 64 KiB chunks", "isz",
        [](auto& d, auto& iso) { return put(d / "disc.isz", isz(iso, 2048, 65536, 4)); } },
    { "isz of raw sectors, odd chunks, 3-byte pointers", "isz",
        [](auto& d, auto& iso) { return put(d / "raw.isz", isz(frames(iso, Frame::Mode1), 2352, 5000, 3)); } },
    { "cdi, its data first, after a pregap, then its track list and footer", "raw",
        [](auto& d, auto& iso) {
            // Frames with a 150-frame pregap first, then 400 filler bytes and 8 trailing bytes, so
            // the track list is found from the end. Its kind is "raw", so it is also reopened
            // under another name.
            return put(d / "disc.cdi",
                frames(iso, Frame::Mode2Form1, 150) + std::string(400, '\3') + std::string("\x06\0\0\x80", 4)
                    + std::string("\x98\x01\0\0", 4));
        } },
    { "ecm, mode 1", "ecm",
        [](auto& d, auto& iso) { return put(d / "disc.ecm", ecm(frames(iso, Frame::Mode1))); } },
    { "ecm, mode 2 after a pregap", "ecm",
        [](auto& d, auto& iso) { return put(d / "disc.bin.ecm", ecm(frames(iso, Frame::Mode2Form1, 150))); } },
    { "ecm of a plain 2048 image", "ecm", [](auto& d, auto& iso) { return put(d / "plain.ecm", ecm(iso)); } },
    { "nrg, ETN2, 2336 after an odd lead", "nrg",
        [](auto& d, auto& iso) {
            // 4321 is a multiple of no frame size, so the track's start can only come from the
            // ETN2 chunk.
            return put(d / "disc.nrg",
                nero(frames(iso, Frame::Mode2Headerless), 2336, 4321, NeroChunk::Etn2, true));
        } },
};

TEST_F(ImageTest, everyLayoutHoldsTheFolderByteForByte)
{
    NEED_IMAGE();
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE(layout.name);
        const fs::path dir = scratch / "layouts" / layout.name;
        fs::create_directories(dir);
        const fs::path path = layout.make(dir, iso);

        const auto d = disc::Disc::open(path.string());
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_TRUE(d->isImage());
        // The root is the file opened, the sheet where there is one, not the data file it names.
        EXPECT_EQ(d->root(), path.string());
        expectHoldsTheFolder(*d);
        // In pieces that start and end inside sectors.
        const auto znt = d->open("Data/2002/2002.znt", 1 << 20);
        ASSERT_TRUE(znt.ok());
        std::string pieces;
        // 3001-byte pieces from offset 5: starts 5, 3006, 6007 and so on, never on a sector
        // boundary. 69996 bytes make 23 full pieces and one of 973. Requiring *got > 0 keeps the
        // loop from spinning on a zero read.
        for (uint64_t at = 5; at < (*znt)->size();) {
            char piece[3001];
            const auto got = (*znt)->readAt(at, piece, sizeof piece);
            ASSERT_TRUE(got.ok() && *got > 0);
            pieces.append(piece, *got);
            at += *got;
        }
        EXPECT_TRUE(pieces == files[3].bytes.substr(5));

        // Told by content: the same bytes under any name.
        const fs::path renamed = dir / "renamed.dat";
        // Copied under a name with no telling extension, so only the content can say what it is.
        fs::copy_file(path, renamed, fs::copy_options::overwrite_existing);
        // Layouts that need a sheet beside them cannot be found from a lone file, so only these
        // kinds are reopened.
        if (std::string(layout.expectedKind) == "iso" || std::string(layout.expectedKind) == "raw"
            || std::string(layout.expectedKind) == "nrg" || std::string(layout.expectedKind) == "ecm"
            || std::string(layout.expectedKind) == "isz") {
            const auto again = disc::Disc::openImage(renamed.string());
            ASSERT_TRUE(again.ok()) << again.error();
            EXPECT_TRUE(again->readWhole("Data/2002/2002.znt", 1 << 20).ok());
        }
    }
}

// Names from each kind of tree: Joliet first, then Rock Ridge, then the
// plain names; isoinfo reads the same tree as the oracle.
TEST_F(ImageTest, namesComeFromJolietThenRockRidgeThenPlainNames)
{
    if (!have("xorriso") || !have("genisoimage") || !have("isoinfo"))
        GTEST_SKIP() << "xorriso, genisoimage or isoinfo is not installed";
    // namesAsInTheFolder is false where the tree only has plain or versioned names, and then the
    // byte-for-byte name check is skipped. A null isoinfoTree skips the oracle.
    struct Tree {
        const char* tool;
        const char* isoinfoTree; // what isoinfo is told to read: "-J", "-R" or ""
        bool namesAsInTheFolder;
        bool deepFolderKept; // without Rock Ridge, genisoimage leaves out folders below the eighth
        std::set<std::string> alsoAtTop;
    };
    const Tree trees[] = {
        { "xorriso -as mkisofs -input-charset GBK -J -R", "-J", true, true, {} },
        { "xorriso -as mkisofs -input-charset GBK -J", "-J", true, true, {} },
        { "xorriso -as mkisofs -iso-level 1", "-R", true, true, {} }, // Rock Ridge unasked
        { "genisoimage -input-charset cp936 -J", "-J", false, false, {} }, // Joliet names with ";1"
        // Relocates the deepest folder into rr_moved, and points to it.
        { "genisoimage -input-charset cp936 -R", nullptr, true, true, { "rr_moved" } },
        { "genisoimage -input-charset cp936 -iso-level 2", "", false, false, {} },
        { "genisoimage -input-charset cp936", "", false, false, {} },
    };
    // Each tree gets its own image file, tree0.iso, tree1.iso and so on, so a failure can be
    // looked at afterwards.
    int n = 0;
    for (const Tree& tree : trees) {
        SCOPED_TRACE(tree.tool);
        const std::string name = "tree" + std::to_string(n++) + ".iso";
        ASSERT_FALSE(make(tree.tool, name).empty());
        const fs::path path = scratch / name;
        const auto d = disc::Disc::openImage(path.string());
        ASSERT_TRUE(d.ok()) << d.error();
        if (tree.namesAsInTheFolder)
            expectHoldsTheFolder(*d, tree.alsoAtTop);

        // Every path, as this reader has it.
        std::set<std::string> paths;
        uint64_t bytes = 0;
        // Recursive walk: every listed path is kept and every file is read whole, summing sizes. A
        // tree that lost or duplicated a file would fail the byte total even when names could not
        // be compared.
        std::function<void(const std::string&)> walk = [&](const std::string& folder) {
            const auto listed = d->list(folder, 100);
            ASSERT_TRUE(listed.ok()) << listed.error();
            for (const disc::Entry& e : *listed) {
                const std::string path = folder.empty() ? e.path : folder + "/" + e.path;
                paths.insert(path);
                if (e.isFolder) {
                    walk(path);
                } else {
                    const auto read = d->readWhole(path, 1 << 20);
                    ASSERT_TRUE(read.ok()) << read.error();
                    bytes += read->size();
                }
            }
        };
        walk("");
        // rfind with position 0 is a prefix test. Trees that drop the deep folder lose exactly the
        // files under "Deep/".
        uint64_t expectedBytes = 0;
        for (const Source& f : files)
            if (tree.deepFolderKept || f.path.rfind("Deep/", 0) != 0)
                expectedBytes += f.bytes.size();
        EXPECT_EQ(bytes, expectedBytes);

        // The rr_moved tree places a folder where isoinfo lists it differently, so only the walk
        // checks it.
        if (!tree.isoinfoTree)
            continue;
        // isoinfo shows each character it cannot show as '_': so are double-byte ones here.
        std::set<std::string> shown;
        // Maps this reader's names onto what isoinfo prints, so the two sets can be compared.
        for (const std::string& p : paths) {
            std::string s;
            for (size_t i = 0; i < p.size(); ++i) {
                const auto c = static_cast<unsigned char>(p[i]);
                // For Joliet, a byte of 0x81 or more and the byte after it count as one character:
                // the comma expression skips the second byte and emits one '_'. Rock Ridge and
                // plain names keep their bytes.
                s += c >= 0x81 && std::string(tree.isoinfoTree) == "-J" ? (++i, '_') : char(c);
            }
            shown.insert(s);
        }
        std::set<std::string> oracle;
        // -f prints every path, one per line, from the tree chosen by the flag.
        std::istringstream lines(
            run("isoinfo -f " + std::string(tree.isoinfoTree) + " -i '" + path.string() + "'"));
        for (std::string line; std::getline(lines, line);) {
            if (line.empty())
                continue;
            line.erase(0, 1); // the leading '/'
            // Plain names carry a version after ';', and a name without an extension keeps its
            // trailing '.', as in "FOO.;1". Both are dropped to match this reader's names. A lone
            // "." is left alone.
            if (*tree.isoinfoTree == '\0') {
                if (const size_t semicolon = line.rfind(';'); semicolon != std::string::npos)
                    line.erase(semicolon);
                if (line.size() > 1 && line.back() == '.')
                    line.pop_back();
            }
            oracle.insert(line);
        }
        EXPECT_EQ(shown, oracle);
    }
}

// bsdtar, reading the Rock Ridge names as the folder has them, agrees with
// the Joliet names this reader turned into code page 936.
TEST_F(ImageTest, jolietNamesBecomeTheFolderNamesBsdtarLists)
{
    NEED_IMAGE();
    if (!have("bsdtar"))
        GTEST_SKIP() << "bsdtar is not installed";
    // Opened with openImage, so the image is read as an image whatever its name.
    const auto d = disc::Disc::openImage((scratch / "base.iso").string());
    ASSERT_TRUE(d.ok()) << d.error();
    // With LC_ALL=C, bsdtar prints non-ASCII bytes as a backslash and three octal digits, which
    // the loop below turns back into bytes.
    std::istringstream lines(run("LC_ALL=C bsdtar -tf '" + (scratch / "base.iso").string() + "'"));
    int files = 0;
    for (std::string line; std::getline(lines, line);) {
        // Bytes it will not print come as \ooo.
        std::string name;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 3 < line.size()
                && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
                // Three octal digits become one byte: "\326" is 0xD6. The index then moves past
                // them.
                name += char(std::stoi(line.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                name += line[i];
            }
        }
        if (name == "." || name.empty())
            continue;
        const auto entry = d->find(name);
        ASSERT_TRUE(entry.ok()) << entry.error();
        EXPECT_EQ(entry->path, name);
        ++files;
    }
    // Guards against an empty or cut listing passing with no lookups made.
    EXPECT_GT(files, 20);
}

TEST_F(ImageTest, pathsStayOnTheDiscAndIgnoreLetterCase)
{
    NEED_IMAGE();
    const std::string image = (scratch / "base.iso").string();
    const auto d = disc::Disc::openImage(image);
    ASSERT_TRUE(d.ok()) << d.error();
    using K = disc::ErrorKind;
    struct Case {
        const char* relative;
        const char* found; // nullptr: refused
        K kind;
    };
    // A backslash between the double-byte folder name and the file name: the separator must be
    // found without splitting a character.
    const std::string chinese = ChineseFolder + "\\" + ChineseFile;
    // Lowering ".HTM" gives the same bytes as chineseFound. This case checks that lowering leaves
    // the double-byte pairs as they are, so they still match.
    const std::string chineseLower = lowerAscii(ChineseFolder + "/" + "\xCE\xC4\xD5\xC2.HTM");
    const std::string chineseFound = ChineseFolder + "/" + ChineseFile;
    // Backslashes count as separators. "." and ".." resolve inside the disc. "" is the top folder,
    // found with the path "". A path through a file, or above the top, is refused with its own
    // kind.
    const Case cases[] = {
        { "bgpic\\main.jpg", "BGPIC/MAIN.JPG", K::Missing },
        { "DATA/2002/HTM/2002rj001.HTM", "Data/2002/htm/2002RJ001.htm", K::Missing },
        { "Data\\2002\\htm\\..\\..\\2002\\.\\2002.ZNT", "Data/2002/2002.znt", K::Missing },
        { chinese.c_str(), chineseFound.c_str(), K::Missing },
        { chineseLower.c_str(), chineseFound.c_str(), K::Missing },
        { "", "", K::Missing },
        { "data", "Data", K::Missing },
        { "BGPIC/main.jpg/x", nullptr, K::Missing },
        { "BGPIC/none.jpg", nullptr, K::Missing },
        { "MAIN.JPG;1", nullptr, K::Missing },
        { "../base.iso", nullptr, K::OutsideDisc },
        { "BGPIC/../../base.iso", nullptr, K::OutsideDisc },
        { "/etc/passwd", nullptr, K::OutsideDisc },
        { "C:\\WINDOWS\\win.ini", nullptr, K::OutsideDisc },
        { "\\\\server\\share", nullptr, K::OutsideDisc },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const auto entry = d->find(c.relative);
        if (c.found) {
            ASSERT_TRUE(entry.ok()) << entry.error();
            EXPECT_EQ(entry->path, c.found);
            continue;
        }
        ASSERT_FALSE(entry.ok());
        EXPECT_EQ(entry.errorKind(), c.kind);
        // A refusal names the path under the image, so the message points at the disc even for
        // paths that climb out of it.
        EXPECT_EQ(entry.failureDetails().path.rfind(image + "/", 0), 0u)
            << entry.failureDetails().path;
        // Messages carry a "%1" placeholder for the path, filled in where they are shown.
        EXPECT_NE(entry.failureDetails().message.find("%1"), std::string::npos);
        // Anything find refuses, open refuses too.
        EXPECT_FALSE(d->open(c.relative, 1 << 20).ok());
    }

    // Folders and files are what they are; caps are kept.
    EXPECT_EQ(d->open("BGPIC", 1 << 20).errorKind(), K::Unreadable);
    EXPECT_EQ(d->open("BGPIC/MAIN.JPG", 100).errorKind(), K::TooLarge);
    EXPECT_EQ(d->list("BGPIC/MAIN.JPG", 100).errorKind(), K::Unreadable);
    // The top holds seven names (four folders and three files), more than the cap of 3.
    EXPECT_EQ(d->list("", 3).errorKind(), K::TooLarge);
    EXPECT_EQ(d->list("nowhere", 3).errorKind(), K::Missing);
    const auto file = d->open("Data/2002/2002.znt", 1 << 20);
    ASSERT_TRUE(file.ok());
    char tail[10];
    // Reading 10 bytes from 69997 of 70001 yields 4.
    const auto end = (*file)->readAt(70001 - 4, tail, sizeof tail);
    ASSERT_TRUE(end.ok());
    EXPECT_EQ(*end, 4u); // fewer only at the end
    // Past the end a read yields zero bytes, not an error.
    EXPECT_EQ(*(*file)->readAt(80000, tail, sizeof tail), 0u);
}

TEST_F(ImageTest, twoThreadsReadOneFileAtOnce)
{
    NEED_IMAGE();
    // Raw frames, and the encoded images whose decoders keep what they decoded.
    const std::pair<const char*, std::string> images[] = {
        { "threads.bin", frames(iso, Frame::Mode1, 150) },
        { "threads2.bin", frames(iso, Frame::Mode2Sub, 150) },
        { "threads.isz", isz(iso, 2048, 4096, 4) },
        { "threads.ecm", ecm(frames(iso, Frame::Mode2Form1)) },
    };
    for (const auto& [name, bytes] : images) {
        SCOPED_TRACE(name);
        const fs::path path = put(scratch / name, bytes);
        const auto d = disc::Disc::openImage(path.string());
        ASSERT_TRUE(d.ok()) << d.error();
        const auto file = d->open("data/2002/2002.znt", 1 << 20);
        ASSERT_TRUE(file.ok());
        const std::string& expected = files[3].bytes;
        // Atomic because both threads count into it. The test only asks that it stays zero.
        std::atomic<int> wrong { 0 };
        // Both threads read through one open file object at random offsets, so decoder state or a
        // shared buffer shows up as wrong bytes.
        const auto reader = [&](uint32_t seed) {
            std::mt19937 random(seed);
            std::string buffer(9000, '\0');
            for (int i = 0; i < 400; ++i) {
                const size_t offset = random() % expected.size();
                const auto got = (*file)->readAt(offset, buffer.data(), buffer.size());
                // Near the end fewer bytes are due: offset 65000 wants min(9000, 5001) = 5001.
                const size_t want = std::min(buffer.size(), expected.size() - offset);
                if (!got.ok() || *got != want
                    || buffer.compare(0, want, expected, offset, want) != 0)
                    ++wrong;
            }
        };
        // Different seeds send the two threads to different offsets.
        std::thread a(reader, 1), b(reader, 2);
        a.join();
        b.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

TEST_F(ImageTest, copiesTakenOutLieInAPrivateFolderUntilTheDiscCloses)
{
    NEED_IMAGE();
    // Raw mode 1 frames, so the copy has to be pulled out of frames, not taken from a plain file.
    const fs::path image = put(scratch / "copies.bin", frames(iso, Frame::Mode1));
    std::string folder;
    {
        const auto d = disc::Disc::openImage(image.string());
        ASSERT_TRUE(d.ok()) << d.error();
        // Asked in lower case with a backslash; the copy still bears the disc's name, MAIN.JPG.
        const auto one = d->localPath("bgpic\\main.jpg");
        ASSERT_TRUE(one.ok()) << one.error();
        EXPECT_EQ(readFile(*one), files[0].bytes);
        EXPECT_EQ(fs::path(*one).filename(), "MAIN.JPG");
        // XDG_RUNTIME_DIR was set to scratch/runtime in suite setup, so the copies must land under
        // it.
        EXPECT_EQ(one->rfind((scratch / "runtime" / "discfront-").string(), 0), 0u) << *one;
        struct stat info { };
        // Three levels up from the file is the per-process folder, which must be open to its owner
        // alone.
        const fs::path process = fs::path(*one).parent_path().parent_path().parent_path();
        ASSERT_EQ(::stat(process.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(fs::exists(fs::path(*one).parent_path() / "MainHover.jpg")); // the file alone

        // With its folder: the files beside it, and folders below it.
        const auto chinese = d->localPath(ChineseFolder + "/" + lowerAscii(ChineseFile), true);
        // With true, the file's folder comes along: siblings and folders below it, so a page's
        // links to nearby files resolve.
        ASSERT_TRUE(chinese.ok()) << chinese.error();
        EXPECT_EQ(readFile(*chinese), "gbk page");
        EXPECT_EQ(readFile(fs::path(*chinese).parent_path() / ChineseSubfolder / "Deeper"
                      / ChineseDeepFile),
            "deep");

        // A folder asked for comes whole.
        const auto data = d->localPath("DATA");
        // A folder asked for is copied with everything below it.
        ASSERT_TRUE(data.ok()) << data.error();
        EXPECT_EQ(readFile(fs::path(*data) / "2002" / "2002.znt"), files[3].bytes);

        EXPECT_EQ(d->localPath("../copies.bin").errorKind(), disc::ErrorKind::OutsideDisc);
        // The copy folder for this disc, two levels above the file. The disc's destructor at the
        // closing brace must remove it.
        folder = fs::path(*one).parent_path().parent_path().string();
        EXPECT_TRUE(fs::exists(folder));
    }
    EXPECT_FALSE(fs::exists(folder)); // removed with the disc
}

// --- damaged images ------------------------------------------------------------

struct Damage {
    const char* name;
    std::function<fs::path(const fs::path& dir, const std::string& iso)> make;
};

// Everything a disc holds, listed and read within a budget: the errors met.
void walkAll(const disc::Disc& d, const std::string& folder, int depth, int& budget,
    std::vector<disc::Error>& errors)
{
    // The depth cap and a budget shared through the recursion end walks into loops or huge
    // listings. Any entry past the budget is skipped at every level.
    if (depth > 80 || budget <= 0)
        return;
    // A huge limit, so a bad listing fails on its own, not on the cap.
    const auto listed = d.list(folder, 100000);
    if (!listed.ok()) {
        errors.push_back(listed.failureDetails());
        return;
    }
    for (const disc::Entry& e : *listed) {
        // The budget is spent before any work on the entry, so even entries that fail count
        // against it.
        if (--budget <= 0)
            return;
        const std::string path = folder.empty() ? e.path : folder + "/" + e.path;
        // Each listed entry is looked up again by path, since a damaged tree may list what it
        // cannot find.
        const auto found = d.find(path);
        if (!found.ok()) {
            errors.push_back(found.failureDetails());
            continue;
        }
        if (e.isFolder) {
            walkAll(d, path, depth + 1, budget, errors);
            continue;
        }
        // 64 MiB cap, so a stated size near 4 GiB is refused rather than read.
        const auto bytes = d.readWhole(path, 64 << 20);
        if (!bytes.ok())
            errors.push_back(bytes.failureDetails());
    }
}

// Each entry is a different way to break an image. Example: "cut inside the descriptors" keeps
// 33000 bytes, which ends 232 bytes into sector 16.
const Damage Damages[] = {
    { "no bytes", [](auto& d, auto&) { return put(d / "empty.iso", ""); } },
    { "isz cut inside its chunks",
        [](auto& d, auto& iso) {
            // Two thirds of the file: the header and table are whole, but later chunks lie past
            // the end.
            const std::string whole = isz(iso, 2048, 32768, 4);
            return put(d / "cut.isz", whole.substr(0, whole.size() * 2 / 3));
        } },
    { "isz whose chunks are noise",
        [](auto& d, auto& iso) {
            std::string bytes = isz(iso, 2048, 32768, 4);
            const std::string noise = pattern(bytes.size(), 9);
            // Keeps the first 48 bytes, four bytes per 32 KiB chunk, and 2000 bytes more, and
            // replaces the rest. A 200000-byte image has 7 chunks, so the noise starts at
            // 48+28+2000 = 2076.
            const size_t data = 48 + 4 * ((iso.size() + 32767) / 32768) + 2000;
            bytes.replace(data, bytes.size() - data, noise.substr(data));
            return put(d / "noise.isz", bytes);
        } },
    { "isz whose table says more than there is",
        [](auto& d, auto& iso) {
            std::string bytes = isz(iso, 2048, 32768, 4);
            // Byte 1 of the third four-byte entry, flipped so the stated length far exceeds what
            // is stored.
            bytes[48 + 4 * 2 + 1] ^= 0x7F; // the third chunk's stored length
            return put(d / "table.isz", bytes);
        } },
    { "ecm cut inside its records",
        [](auto& d, auto& iso) {
            // Half the encoded file, so the records stop partway through.
            const std::string whole = ecm(frames(iso, Frame::Mode1));
            return put(d / "cut.ecm", whole.substr(0, whole.size() / 2));
        } },
    { "ecm with a count past the end",
        [](auto& d, auto& iso) {
            // A header stating a count of 0x7FFFFFFF, with only 50000 bytes after it.
            return put(d / "count.ecm", std::string("ECM\0", 4) + ecmHeader(1, 0x7FFFFFFF) + iso.substr(0, 50000));
        } },
    { "zeros", [](auto& d, auto&) { return put(d / "zeros.iso", std::string(1 << 20, '\0')); } },
    { "random bytes", [](auto& d, auto&) { return put(d / "random.iso", pattern(1 << 20, 7)); } },
    { "random bytes after a descriptor",
        [](auto& d, auto& iso) {
            // Keeps the first 18 sectors, descriptors included, and puts 1 MiB of noise where
            // folders and files were.
            return put(d / "noise.iso", iso.substr(0, 18 * 2048) + pattern(1 << 20, 8));
        } },
    { "cut inside the descriptors",
        [](auto& d, auto& iso) { return put(d / "cut.iso", iso.substr(0, 33000)); } },
    { "cut inside the files",
        [](auto& d, auto& iso) {
            // Only 40 frames, so the descriptors are there and most files lie past the end.
            return put(d / "cut.bin", frames(iso, Frame::Mode1).substr(0, 2352 * 40));
        } },
    { "raw frames cut inside a frame",
        [](auto& d, auto& iso) {
            // 17 whole frames and 100 bytes of the eighteenth.
            return put(d / "cut2.bin", frames(iso, Frame::Mode1).substr(0, 2352 * 17 + 100));
        } },
    { "a folder that holds its parent",
        [](auto& d, auto&) {
            // LOOP leads to sector 19, whose BACK leads to 18 again, so LOOP/BACK can be followed
            // forever.
            return put(d / "loop.iso", handMade([](HandMadeImage& m) {
                m.folder(18, 18, { { "LOOP", 19, 2048, 2 } });
                m.folder(19, 18, { { "BACK", 18, 2048, 2 }, { "FILE.TXT;1", 20, 10 } });
            }));
        } },
    { "a folder that holds itself",
        [](auto& d, auto&) {
            // The top folder lists itself as SELF.
            return put(d / "self.iso", handMade([](HandMadeImage& m) {
                m.folder(18, 18, { { "SELF", 18, 2048, 2 } });
            }));
        } },
    { "extents past the end",
        [](auto& d, auto&) {
            // Sector 4,000,000,000 and 3,000,000 lie far past a 24-sector image. 0xFFFFFFFF is a
            // size of 4 GiB less a byte, and 0xFFFFF800 is a folder size just under 4 GiB that is
            // still a whole number of sectors.
            return put(d / "past.iso", handMade([](HandMadeImage& m) {
                m.folder(18, 18,
                    { { "FAR.TXT;1", 4000000000u, 100 }, { "LONG.TXT;1", 20, 0xFFFFFFFFu },
                        { "FARDIR", 3000000, 2048, 2 }, { "HUGEDIR", 19, 0xFFFFF800u, 2 } });
            }));
        } },
    { "the top folder past the end",
        [](auto& d, auto&) {
            return put(d / "top.iso", handMade([](HandMadeImage& m) {
                // The root record now points at sector 99999 of a 24-sector image.
                m.put(16, 156, record({ std::string(1, '\0'), 99999, 2048, 2 }));
            }));
        } },
    { "a block size of nothing",
        [](auto& d, auto&) {
            // Clears both byte orders of the block size at 128..131, leaving it zero.
            return put(d / "block.iso",
                handMade([](HandMadeImage& m) { m.put(16, 128, std::string(4, '\0')); }));
        } },
    { "descriptors without a terminator",
        [](auto& d, auto&) {
            // 16 empty sectors, then 200 descriptors of type 2 and no terminator, so the scan must
            // stop at the end of the file.
            std::string image(16 * 2048, '\0');
            for (int i = 0; i < 200; ++i)
                image += "\x02"
                         "CD001"
                    + std::string(2042, '\x01');
            return put(d / "endless.iso", image);
        } },
    { "a sheet naming a file above it",
        [](auto& d, auto& iso) {
            // The data lies one folder above the sheet; opening the sheet must still fail.
            put(d.parent_path() / "secret.bin", iso);
            return put(d / "up.cue",
                "FILE \"../secret.bin\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n");
        } },
    { "a sheet naming nothing",
        [](auto& d, auto&) { return put(d / "none.cue", "FILE \"\" BINARY\n"); } },
    { "a sheet whose file is no image",
        [](auto& d, auto&) {
            // A bin of noise, so the sheet opens but nothing inside it is an image.
            put(d / "text.bin", pattern(100000, 9));
            return put(d / "text.cue", "FILE text.bin BINARY\n TRACK 01 MODE1/2352\n");
        } },
    { "Nero chunks pointing past the end",
        [](auto& d, auto&) {
            // A NER5 footer whose pointer is all 0xFF bytes.
            std::string file = pattern(5000, 10) + "NER5" + std::string(8, '\xFF');
            return put(d / "far.nrg", file);
        } },
    { "Nero chunks of absurd sizes",
        [](auto& d, auto&) {
            // The NERO footer points at offset 5000, where a DAOX chunk states 0xFFFFFFF0 bytes.
            std::string file = pattern(5000, 11) + "DAOX" + be32(0xFFFFFFF0u) + "NERO" + be32(5000);
            return put(d / "absurd.nrg", file);
        } },
};

TEST_F(ImageTest, damagedImagesFailNamingTheImageWithinSeconds)
{
    NEED_IMAGE();
    for (const Damage& damage : Damages) {
        SCOPED_TRACE(damage.name);
        const fs::path dir = scratch / "damaged" / damage.name;
        fs::create_directories(dir);
        const std::string image = damage.make(dir, iso).string();
        const auto start = Clock::now();
        std::vector<disc::Error> errors;
        // Either the open fails, and the error names the image exactly, or the whole disc is
        // walked and errors are gathered.
        const auto d = disc::Disc::openImage(image);
        if (!d.ok()) {
            errors.push_back(d.failureDetails());
            EXPECT_EQ(d.failureDetails().path, image);
        } else {
            // 10000 entries: enough for any real tree here, and it bounds the looping ones.
            int budget = 10000;
            walkAll(*d, "", 0, budget, errors);
            // Paths that only a loop or a bad extent can reach. Missing is a fine answer, so only
            // other errors count.
            for (const char* deep :
                { "LOOP/BACK/LOOP/BACK/FILE.TXT", "SELF/SELF/SELF", "HUGEDIR", "FARDIR" }) {
                const auto found = d->find(deep);
                if (!found.ok() && found.errorKind() != disc::ErrorKind::Missing)
                    errors.push_back(found.failureDetails());
            }
        }
        // Three seconds cover opening and walking together, so no damage may cause long scanning
        // or huge reads.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        ASSERT_FALSE(errors.empty());
        for (const disc::Error& e : errors) {
            // Every error path starts with the image's own path: the image, or a path inside it.
            EXPECT_EQ(e.path.rfind(image, 0), 0u) << e.path;
            EXPECT_NE(e.message.find("%1"), std::string::npos) << e.message;
        }
    }
}

// Records no tool writes on a CD, read as they are meant.
TEST_F(ImageTest, handMadeRecordsAreReadAsMeant)
{
    // A file in three extents, listed as one.
    const std::string a = pattern(2048, 20), b = pattern(2048, 21), c = pattern(100, 22);
    // The 0x80 flag marks a record whose file goes on in the next record. BIG.DAT's parts lie in
    // sectors 21, 19 and 22 and are read in record order, not disc order. CUT.DAT's chain runs
    // into OTHER, whose name differs.
    std::string bytes = handMade([&](HandMadeImage& m) {
        m.folder(18, 18,
            { { "BIG.DAT;1", 21, 2048, 0x80 }, { "BIG.DAT;1", 19, 2048, 0x80 },
                { "BIG.DAT;1", 22, 100, 0 }, { "CUT.DAT;1", 21, 2048, 0x80 },
                { "OTHER.;1", 22, 100, 0 }, { "ODD/NAME;1", 22, 1, 0 } });
        m.put(21, 0, a);
        m.put(19, 0, b);
        m.put(22, 0, c);
    });
    const fs::path path = put(scratch / "handmade.iso", bytes);
    const auto d = disc::Disc::openImage(path.string());
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(*d->readWhole("big.dat", 1 << 20), a + b + c);
    EXPECT_EQ(d->find("BIG.DAT")->modified, 1015218367); // 2002-03-04 05:06:07 UTC
    EXPECT_EQ(d->open("CUT.DAT", 1 << 20).errorKind(),
        disc::ErrorKind::Unreadable); // its chain stops short
    // "OTHER.;1" is found as "other": the version and the dot of an empty extension are dropped.
    EXPECT_EQ(*d->readWhole("other", 1 << 20), c);
    EXPECT_TRUE(d->find("ODD_NAME").ok()); // a '/' is no separator inside a name
    const auto listed = d->list("", 10);
    ASSERT_TRUE(listed.ok());
    // BIG.DAT once, then CUT.DAT, OTHER and ODD_NAME.
    EXPECT_EQ(listed->size(), 4u);

    // Rock Ridge: a name continued in an area that points back at itself,
    // and a record without a Rock Ridge name.
    const std::string rr = handMade([](HandMadeImage& m) {
        // A 28-byte CE entry: "CE", length 0x1C, version 1, then three both-endian fields (block,
        // offset, length).
        std::string ce = std::string("CE\x1C\x01", 4) + std::string(24, '\0');
        // The continuation block is sector 20; the offset field at 12 stays zero.
        put32both(ce, 4, 20);
        // Length 37: the 9-byte NM and the 28-byte CE written at sector 20, so the area names
        // itself again.
        put32both(ce, 20, 9 + 28);
        // The NM has length 10, flag 1 (continued) and "Long ". The "." record carries the SP
        // entry that marks system use entries as present.
        m.folder(18, 18,
            { { "LONGNAME.;1", 22, 0, 0, std::string("NM\x0A\x01\x01", 5) + "Long " + ce },
                { "PLAIN.TXT;1", 22, 0, 0 } },
            std::string("SP\x07\x01\xBE\xEF\x00", 7));
        // At sector 20: an NM of length 9 with flag 0 and "Name", then the CE pointing back at
        // this same spot.
        m.put(20, 0, std::string("NM\x09\x01\x00", 5) + "Name" + ce);
    });
    const auto rrDisc = disc::Disc::openImage(put(scratch / "rr.iso", rr).string());
    ASSERT_TRUE(rrDisc.ok()) << rrDisc.error();
    const auto rrList = rrDisc->list("", 10);
    ASSERT_TRUE(rrList.ok()) << rrList.error();
    ASSERT_EQ(rrList->size(), 2u);
    // The record's "Long " is followed by one "Name" per continuation read.
    EXPECT_EQ(
        (*rrList)[0].path, "Long NameNameNameNameNameNameNameName"); // eight hops, then no more
    EXPECT_EQ((*rrList)[1].path, "PLAIN.TXT");
}

// A folder of 12,000 files (past any one directory sector) is read whole.
TEST_F(ImageTest, aLargeFolderIsListedWhole)
{
    if (!have("xorriso"))
        GTEST_SKIP() << "xorriso is not installed";
    // Each of the 12000 files holds its own number as text.
    const fs::path many = scratch / "many";
    fs::create_directories(many / "Articles");
    for (int i = 0; i < 12000; ++i)
        std::ofstream(many / "Articles" / ("Article" + std::to_string(i) + ".htm")) << i;
    const fs::path image = scratch / "many.iso";
    ASSERT_EQ(std::system(("xorriso -as mkisofs -quiet -J -R -o '" + image.string() + "' '"
                  + many.string() + "' 2>/dev/null")
                              .c_str()),
        0);

    // How long it takes is measured by ./bench; here, that it is all there.
    const auto d = disc::Disc::openImage(image.string());
    ASSERT_TRUE(d.ok()) << d.error();
    // The same folder asked in two cases; both listings must be whole.
    const auto first = d->list("articles", 20000);
    const auto second = d->list("ARTICLES", 20000);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->size(), 12000u);
    EXPECT_EQ(second->size(), 12000u);
    // The last file, in mixed case, read with a 100-byte cap.
    const auto found = d->readWhole("articles/article11999.HTM", 100);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, "11999");
}

TEST_F(ImageTest, identityNamesTheImageFileAsItIs)
{
    NEED_IMAGE();
    // Identity is taken from the file itself, so the same file reached by two spellings of its
    // path must agree.
    const fs::path path = put(scratch / "identity.iso", iso);
    const auto first = disc::Disc::openImage(path.string());
    ASSERT_TRUE(first.ok());
    // The same file through "./", so the identity has to come from the resolved path.
    const auto same = disc::Disc::openImage((scratch / "." / "identity.iso").string());
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(first->identity(), same->identity());
    // The identity begins with the canonical path and a newline.
    EXPECT_EQ(first->identity().rfind(fs::canonical(path).string() + "\n", 0), 0u);
    // The same path, one sector longer: the identity must change.
    put(path, iso + std::string(2048, '\0')); // rewritten
    const auto changed = disc::Disc::openImage(path.string());
    ASSERT_TRUE(changed.ok());
    EXPECT_NE(first->identity(), changed->identity());
    EXPECT_EQ(disc::Disc::openImage((scratch / "none.iso").string()).errorKind(),
        disc::ErrorKind::Missing);
    // /dev/null exists but is no image, and opening it must fail.
    EXPECT_FALSE(disc::Disc::openImage("/dev/null").ok());
}

} // namespace

// An image packed in a .zip or .7z (with a note beside it, as downloads
// have) is unpacked once into the cache and read from there; a second open
// reuses it, and an archive that holds no image, or is cut short, is refused
// naming it. The archives are made by bsdtar (libarchive's own tool).
TEST_F(ImageTest, packedImagesAreUnpackedOnceIntoTheCache)
{
    NEED_IMAGE();
    if (!have("bsdtar"))
        GTEST_SKIP() << "bsdtar is not installed";
    // The archive holds the image and a note, so the reader must pick the image out of it.
    const fs::path dir = scratch / "packed";
    fs::create_directories(dir / "in");
    fs::copy_file(scratch / "base.iso", dir / "in" / "Magazine.iso");
    writeFile(dir / "in" / "readme.txt", "a note");
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    // bsdtar names the 7z format "7zip".
    for (const char* format : { "zip", "7zip" }) {
        SCOPED_TRACE(format);
        const fs::path archive = dir / (std::string("disc.") + format);
        ASSERT_EQ(std::system(("cd '" + (dir / "in").string() + "' && bsdtar --format " + format + " -cf '"
                               + archive.string() + "' Magazine.iso readme.txt")
                                  .c_str()),
                  0);
        uint64_t reported = 0;
        // The progress callback gets bytes done and a total. Returning true lets unpacking go on.
        const auto d = disc::Disc::open(archive.string(), [&](uint64_t done, uint64_t) {
            reported = done;
            return true;
        });
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_GT(reported, 0u);
        EXPECT_TRUE(d->isImage());
        EXPECT_EQ(fs::path(d->root()).filename(), "Magazine.iso");
        expectHoldsTheFolder(*d);
        // Unpacked already: no progress to report, the same image.
        reported = 0;
        // A second open of the same archive must find the cached image, report no progress and
        // give the same identity.
        const auto again = disc::Disc::open(archive.string(), [&](uint64_t done, uint64_t) {
            reported = done;
            return true;
        });
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(reported, 0u);
        EXPECT_EQ(again->identity(), d->identity());
    }

    // No image inside, a cut archive, and a stop asked for: refused, naming
    // the archive, and nothing half-made is left to be taken for an image.
    const fs::path noImage = dir / "note.zip";
    ASSERT_EQ(std::system(("cd '" + (dir / "in").string() + "' && bsdtar --format zip -cf '" + noImage.string()
                           + "' readme.txt")
                              .c_str()),
              0);
    // An archive with only a text file inside is refused, and the refusal names the archive.
    const auto refused = disc::Disc::open(noImage.string());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failureDetails().path, noImage.string());
    const fs::path cut = dir / "cut.zip";
    fs::copy_file(dir / "disc.zip", cut);
    // Half the zip: its central directory and part of its data are gone.
    fs::resize_file(cut, fs::file_size(cut) / 2);
    const auto cutShort = disc::Disc::open(cut.string());
    ASSERT_FALSE(cutShort.ok());
    EXPECT_EQ(cutShort.failureDetails().path, cut.string());
    fs::copy_file(dir / "disc.zip", dir / "stopped.zip");
    // A callback that returns false stops the unpacking, and the open fails.
    EXPECT_FALSE(disc::Disc::open((dir / "stopped.zip").string(), [](uint64_t, uint64_t) { return false; }).ok());
    // Nothing half-written, named with ".new-", may stay in the cache after a refusal or a stop.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "cache"))
        EXPECT_EQ(entry.path().string().find(".new-"), std::string::npos) << entry.path();
    ::unsetenv("XDG_CACHE_HOME");
}

// A video CD's files lie in tracks after the data track. In a disc-at-once
// .nrg they are read from their track; in an audio track, or in a track the
// image keeps in another file, they are named as lying there; only an image
// that really is cut short says so.
TEST_F(ImageTest, filesInLaterTracksAreReadFromTheirTrack)
{
    // info is 100 bytes; movie is two sectors, 4096 bytes.
    const std::string info = pattern(100, 30), movie = pattern(2 * 2048, 31);
    // Track 1: 24 sectors; track 2: a 150-sector pregap, then the movie at
    // 174; track 3, audio, from 176.
    const std::string iso = handMade([&](HandMadeImage& m) {
        // Sector 174 is 24 + 150, where the movie's data starts; the 24-sector handmade image ends
        // well before it. TRACK3.DAT at 176 is the first frame of the audio track, since track 2
        // covers 24 + 152 frames.
        m.folder(18, 18,
            { { "INFO.VCD;1", 22, 100, 0 }, { "AVSEQ01.DAT;1", 174, 2 * 2048, 0 },
                { "TRACK3.DAT;1", 176, 2048, 0 } });
        m.put(22, 0, info);
    });
    struct Track {
        std::string bytes;
        uint32_t frame;
        uint64_t pregapBytes;
    };
    // Track 1 is 24 frames (56448 bytes). Track 2 is 152 frames (357504 bytes) with a 352800-byte
    // pregap. Track 3 is 10 frames of 0x11 bytes.
    const std::vector<Track> tracks = {
        { frames(iso, Frame::Mode2Form1), 2352, 0 },
        { frames(movie, Frame::Mode2Form1, 150), 2352, 150 * 2352 },
        { std::string(10 * 2352, '\x11'), 2352, 0 },
    };
    // Nero's disc-at-once chunk for these tracks, back to back.
    const auto nrg = [&](size_t count) {
        // The disc header's byte 20 is the first track and byte 21 the last, then one 42-byte
        // entry per track.
        std::string file, body(22, '\0');
        body[20] = 1;
        body[21] = char(count);
        for (size_t i = 0; i < count; ++i) {
            std::string t(42, '\0');
            t[12] = char(tracks[i].frame >> 8);
            t[13] = char(tracks[i].frame);
            // Track start at entry byte 18, data start after the pregap at 26, and end at 34.
            // Track 2 gives 56448, 409248 and 413952.
            put64be(t, 18, file.size());
            put64be(t, 26, file.size() + tracks[i].pregapBytes);
            file += tracks[i].bytes;
            put64be(t, 34, file.size());
            body += t;
        }
        // The chunk list begins right after the last track, where the NER5 footer points.
        const uint64_t chunks = file.size();
        file += std::string("DAOX") + be32(uint32_t(body.size())) + body + "END!" + be32(0);
        std::string tail = "NER5" + std::string(8, '\0');
        put64be(tail, 4, chunks);
        return file + tail;
    };

    const fs::path dir = scratch / "vcd";
    // All three tracks in one file, so the movie can be read from its track's own frames.
    const auto d = disc::Disc::openImage(put(dir / "vcd.nrg", nrg(3)).string());
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(*d->readWhole("info.vcd", 1 << 20), info);
    const auto read = d->readWhole("avseq01.dat", 1 << 20);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_TRUE(*read == movie);
    const auto copy = d->localPath("AVSEQ01.DAT");
    ASSERT_TRUE(copy.ok()) << copy.error();
    EXPECT_TRUE(readFile(*copy) == movie);

    // Lying in another track and being cut short must be told apart. The predicate wants the first
    // wording and not the second.
    const auto otherTrack = [](const disc::Result<std::string>& r) {
        return !r.ok() && r.errorKind() == disc::ErrorKind::Unreadable
            && r.error().find("another track") != std::string::npos
            && r.error().find("cut short") == std::string::npos;
    };
    EXPECT_PRED1(otherTrack, d->readWhole("track3.dat", 1 << 20)); // audio

    // The movie's track in a file of its own, named by a .cue.
    put(dir / "track1.bin", tracks[0].bytes);
    // Track 2 is a file of its own behind the cue, so the movie is reported as lying in another
    // track, not read.
    put(dir / "track2.bin", tracks[1].bytes);
    const auto cue = disc::Disc::openImage(put(dir / "vcd.cue",
        "FILE \"track1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
        "FILE \"track2.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:02:00\n").string());
    ASSERT_TRUE(cue.ok()) << cue.error();
    EXPECT_EQ(*cue->readWhole("info.vcd", 1 << 20), info);
    EXPECT_PRED1(otherTrack, cue->readWhole("avseq01.dat", 1 << 20));

    // One track alone, cut before the movie: that is an image cut short.
    const auto cut = disc::Disc::openImage(put(dir / "cut.bin", tracks[0].bytes).string());
    ASSERT_TRUE(cut.ok()) << cut.error();
    // Alone, track 1 ends at sector 24 with nothing after it, so sector 174 counts as cut short.
    const auto cutRead = cut->readWhole("avseq01.dat", 1 << 20);
    ASSERT_FALSE(cutRead.ok());
    EXPECT_NE(cutRead.error().find("cut short"), std::string::npos) << cutRead.error();
}

// The same disc as a folder and as images of any layout is one disc by its
// content; another disc, or the same one with an index changed, is another.
TEST_F(ImageTest, contentIdentityIsTheSameForTheFolderAndItsImages)
{
    NEED_IMAGE();
    // The source folder itself, for comparing its content identity with the images.
    const auto folder = disc::Disc::openFolder((scratch / "src").string());
    ASSERT_TRUE(folder.ok());
    const std::string id = disc::contentIdentity(*folder);
    ASSERT_FALSE(id.empty());
    const fs::path dir = scratch / "identity";
    // A plain image and raw mode 2 frames with a pregap must give the folder's content identity.
    // Their identity() still differs, since it names what was opened.
    for (const fs::path& image : { put(dir / "plain.iso", iso), put(dir / "raw.bin", frames(iso, Frame::Mode2Form1, 150)) }) {
        const auto d = disc::Disc::openImage(image.string());
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_EQ(disc::contentIdentity(*d), id) << image;
        EXPECT_NE(d->identity(), folder->identity());
    }
    fs::copy(scratch / "src", dir / "changed", fs::copy_options::recursive);
    // One byte appended to the index changes the content identity.
    std::string index = readFile(dir / "changed" / "Data" / "2002" / "2002.znt");
    writeFile(dir / "changed" / "Data" / "2002" / "2002.znt", index + "x");
    EXPECT_NE(disc::contentIdentity(*disc::Disc::openFolder((dir / "changed").string())), id);
    fs::create_directories(dir / "empty");
    // An empty folder gives an empty content identity.
    EXPECT_EQ(disc::contentIdentity(*disc::Disc::openFolder((dir / "empty").string())), "");
}
