// What authoring tools put in images beyond plain files: files compressed by
// the zisofs filter, device nodes, fifos and sockets. Each image is made here
// by xorriso from a small folder and read back against that folder.

#include "support/TestFiles.h"
#include "disc/Disc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using testfiles::have;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

struct Source {
    std::string path;
    std::string bytes;
};

// Text that compresses as text does: words from a small set.
std::string words(size_t size, uint32_t seed)
{
    static const char* const Words[]
        = { "disc ", "image ", "magazine ", "article\n", "2002 ", "the " };
    std::mt19937 random(seed);
    std::string out;
    while (out.size() < size)
        out += Words[random() % 6];
    out.resize(size);
    return out;
}

class ImageFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have("xorriso"))
            GTEST_SKIP() << "xorriso is not installed";
        char name[] = "/tmp/image-format-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        scratch = name;
    }
    // Copies taken out go into one folder for the whole run, as the
    // process makes its private folder once.
    static void SetUpTestSuite()
    {
        char name[] = "/tmp/image-format-runtime-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        runtime = name;
        ::setenv("XDG_RUNTIME_DIR", name, 1);
    }
    static void TearDownTestSuite() { fs::remove_all(runtime); }
    static inline fs::path runtime;
    void TearDown() override
    {
        if (!scratch.empty())
            fs::remove_all(scratch);
    }

    // Runs xorriso writing `image` from `folder` with `options` after the
    // folder is mapped; the image's bytes (empty when xorriso failed).
    std::string xorriso(const fs::path& image, const fs::path& folder, const std::string& options)
    {
        const std::string command = "xorriso -outdev '" + image.string() + "' -map '"
            + folder.string() + "' / " + options + " -- >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return readFile(image);
    }

    fs::path scratch;
};

// Every file compressed by xorriso's zisofs filter reads back as it was
// written, through Rock Ridge's names and through Joliet's over the same
// files, whole and in pieces across its blocks, and copied out.
TEST_F(ImageFormatTest, zisofsFilesReadInflated)
{
    const std::vector<Source> files = {
        { "big.txt", words(92000, 1) },
        { "Zeros.bin", std::string(200000, '\0') },
        { "sub/three blocks.txt", words(3 * 32768 + 17, 2) },
        { "sub/tiny.txt", "tiny" }, // too small to be worth compressing
        { "exact.txt", words(65536, 3) },
    };
    for (const Source& f : files)
        writeFile(scratch / "src" / f.path, f.bytes);

    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        { "Rock Ridge", "" },
        { "Joliet over Rock Ridge", "-joliet on" },
        { "64 KiB blocks", "-zisofs block_size=64k" },
        { "128 KiB blocks, Joliet", "-zisofs block_size=128k -joliet on" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path image = scratch / (std::string(c.name) + ".iso");
        const std::string bytes
            = xorriso(image, scratch / "src", std::string(c.options) + " -set_filter_r --zisofs /");
        ASSERT_FALSE(bytes.empty());
        // The filter was applied: the text is not in the image as it is.
        ASSERT_EQ(bytes.find(files[0].bytes.substr(0, 4000)), std::string::npos);

        const auto d = disc::Disc::openImage(image.string());
        ASSERT_TRUE(d.ok()) << d.error();
        for (const Source& f : files) {
            SCOPED_TRACE(f.path);
            const auto entry = d->find(f.path);
            ASSERT_TRUE(entry.ok()) << entry.error();
            EXPECT_EQ(entry->size, f.bytes.size());
            const auto whole = d->readWhole(f.path, 1 << 20);
            ASSERT_TRUE(whole.ok()) << whole.error();
            EXPECT_TRUE(*whole == f.bytes);
            // Pieces across a block's end, from a file opened once.
            const auto file = d->open(f.path, 1 << 20);
            ASSERT_TRUE(file.ok());
            for (const uint64_t at :
                { uint64_t(0), uint64_t(32760), uint64_t(65530), f.bytes.size() - 1 }) {
                if (at >= f.bytes.size())
                    continue;
                char piece[20] = {};
                const auto got = (*file)->readAt(at, piece, sizeof piece);
                ASSERT_TRUE(got.ok()) << got.error();
                EXPECT_EQ(std::string(piece, *got), f.bytes.substr(at, 20));
            }
        }
        const auto listed = d->list("sub", 10);
        ASSERT_TRUE(listed.ok());
        for (const disc::Entry& e : *listed)
            EXPECT_EQ(e.size, e.path == "tiny.txt" ? 4u : files[2].bytes.size());
        const auto copy = d->localPath("sub/three blocks.txt", true);
        ASSERT_TRUE(copy.ok()) << copy.error();
        EXPECT_TRUE(readFile(*copy) == files[2].bytes);
    }
}

// A compressed file that cannot be read as it should is Unreadable, naming
// the file: never its stored bytes.
TEST_F(ImageFormatTest, compressedFilesThatCannotBeReadAreRefusedByName)
{
    const std::string text = words(92000, 4);
    writeFile(scratch / "src" / "big.txt", text);
    writeFile(scratch / "src" / "plain.txt", "plain");

    // zisofs version 2, which this reader does not know, both as "ZF" and "Z2".
    for (const char* options :
        { "-zisofs version_2=on:susp_z2=off", "-zisofs version_2=on:susp_z2=on" }) {
        SCOPED_TRACE(options);
        const fs::path image = scratch / "v2.iso";
        fs::remove(image);
        xorriso(image, scratch / "src", std::string(options) + " -set_filter_r --zisofs /");
        const auto d = disc::Disc::openImage(image.string());
        ASSERT_TRUE(d.ok()) << d.error();
        const auto read = d->readWhole("big.txt", 1 << 20);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.errorKind(), disc::ErrorKind::Unreadable);
        EXPECT_EQ(read.failureDetails().path, image.string() + "/big.txt");
        EXPECT_TRUE(d->readWhole("plain.txt", 100).ok());
    }

    const fs::path image = scratch / "v1.iso";
    const std::string good = xorriso(image, scratch / "src", "-set_filter_r --zisofs /");
    // Where the file's header lies, and its "ZF" entry.
    std::string head = std::string("\x37\xE4\x53\x96\xC9\xDB\xD6\x07", 8);
    const uint32_t size = uint32_t(text.size());
    head.append(reinterpret_cast<const char*>(&size), 4); // little-endian machine
    const size_t header = good.find(head);
    ASSERT_NE(header, std::string::npos);
    const size_t entry = good.find(std::string("ZF\x10\x01pz", 6));
    ASSERT_NE(entry, std::string::npos);

    const struct {
        const char* name;
        size_t at;
        char value;
    } damage[] = {
        { "a block's data", header + 16 + 4 * 4 + 40, '\x55' },
        { "the stated size", entry + 8, '\x01' },
        { "the block table", header + 16 + 4, '\x7F' },
        { "the header's block size", header + 13, '\x0C' },
    };
    for (const auto& c : damage) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        bytes[c.at] = c.value;
        const fs::path damaged = scratch / "damaged.iso";
        writeFile(damaged, bytes);
        const auto d = disc::Disc::openImage(damaged.string());
        ASSERT_TRUE(d.ok()) << d.error();
        const auto read = d->readWhole("big.txt", 1 << 20);
        ASSERT_FALSE(read.ok()) << "read " << read->size() << " bytes";
        EXPECT_EQ(read.errorKind(), disc::ErrorKind::Unreadable);
        EXPECT_EQ(read.failureDetails().path, damaged.string() + "/big.txt");
    }
}

// Device nodes, fifos and sockets are listed, as a folder lists them, but
// never opened or copied out.
TEST_F(ImageFormatTest, devicesFifosAndSocketsAreListedButNotOpened)
{
    writeFile(scratch / "src" / "dev" / "file.txt", "a file");
    ASSERT_EQ(::mkfifo((scratch / "src" / "dev" / "fifo").c_str(), 0600), 0);
    const fs::path image = scratch / "devices.iso";
    xorriso(image, scratch / "src", "-map /dev/null /dev/null -map /dev/zero /dev/zero");
    const auto d = disc::Disc::openImage(image.string());
    ASSERT_TRUE(d.ok()) << d.error();
    const auto listed = d->list("dev", 10);
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::vector<std::string> names;
    for (const disc::Entry& e : *listed) {
        names.push_back(e.path);
        EXPECT_FALSE(e.isFolder);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "fifo", "file.txt", "null", "zero" }));
    for (const char* special : { "dev/null", "dev/zero", "DEV/FIFO" }) {
        SCOPED_TRACE(special);
        const auto opened = d->open(special, 1 << 20);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.errorKind(), disc::ErrorKind::Unreadable);
        EXPECT_FALSE(d->localPath(special).ok());
    }
    const auto copy = d->localPath("dev/file.txt", true);
    ASSERT_TRUE(copy.ok()) << copy.error();
    const fs::path folder = fs::path(*copy).parent_path();
    EXPECT_TRUE(fs::exists(folder / "file.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "null")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "fifo")));
}

// Files taken for disc images that are none the readers take: each refused
// naming the file and what it was found to be.
TEST_F(ImageFormatTest, filesThatAreNoReadableImageAreNamedForWhatTheyAre)
{
    const auto be = [](uint64_t v, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
            out += char(v >> (8 * i));
        return out;
    };
    const std::string audioFrames(20 * 2352, '\x33');
    const struct {
        const char* name;
        const char* file;
        std::function<void(const fs::path& dir)> make;
        disc::Found found;
    } cases[] = {
        { "UDF only", "dvd.iso",
            [](const fs::path& dir) {
                // mkudffs when it is there; else the volume recognition sectors alone.
                const fs::path image = dir / "dvd.iso";
                std::string bytes(40 * 2048, '\0');
                for (const auto& [sector, id] :
                    { std::pair { 16, "BEA01" }, { 17, "NSR03" }, { 18, "TEA01" } })
                    bytes.replace(sector * 2048 + 1, 5, id);
                writeFile(image, bytes);
                if (have("mkudffs")) {
                    fs::resize_file(image, 2 << 20);
                    std::system(
                        ("mkudffs --media-type=cdr '" + image.string() + "' >/dev/null 2>&1")
                            .c_str());
                }
            },
            disc::Found::UdfDisc },
        { "CHD", "game.chd",
            [&](const fs::path& dir) {
                // chdman (mame-tools) when it is there; else its header alone.
                writeFile(
                    dir / "game.chd", "MComprHD" + be(124, 4) + be(5, 4) + std::string(200, '\1'));
                if (have("chdman")) {
                    fs::remove(dir / "game.chd");
                    writeFile(dir / "src" / "a.txt", "text");
                    const std::string iso = (dir / "game.iso").string();
                    std::system(("xorriso -as mkisofs -quiet -o '" + iso + "' '"
                        + (dir / "src").string() + "' 2>/dev/null && chdman createcd -i '" + iso
                        + "' -o '" + (dir / "game.chd").string() + "' >/dev/null 2>&1")
                                    .c_str());
                }
            },
            disc::Found::Chd },
        { "ISZ with a password", "locked.isz",
            [](const fs::path& dir) {
                std::string head = "IsZ!" + std::string(44, '\0');
                head[4] = 48;
                head[5] = 1;
                head[16] = 2; // AES
                writeFile(dir / "locked.isz", head + std::string(4096, '\x5A'));
            },
            disc::Found::IszPassword },
        { "ECM that cannot be decoded", "broken.ecm",
            [](const fs::path& dir) {
                writeFile(dir / "broken.ecm", std::string("ECM\0", 4) + std::string(64, '\xFF'));
            },
            disc::Found::Ecm },
        { "B6T without its data", "disc.b6t",
            [](const fs::path& dir) {
                writeFile(dir / "disc.b6t", "BWT5 STREAM SIGN" + std::string(300, '\0'));
            },
            disc::Found::BlindWrite },
        { "RAR", "disc.rar",
            [](const fs::path& dir) {
                writeFile(dir / "disc.rar",
                    std::string("Rar!\x1A\x07\x00", 7) + std::string(100, '\x07'));
            },
            disc::Found::Rar },
        { "DAA", "disc.daa",
            [](const fs::path& dir) {
                writeFile(
                    dir / "disc.daa", std::string("DAA\0\0\0\0\0", 8) + std::string(300, '\1'));
            },
            disc::Found::Daa },
        { "audio CD as .cue", "music.cue",
            [&](const fs::path& dir) {
                writeFile(dir / "music.bin", audioFrames);
                writeFile(dir / "music.cue",
                    "FILE \"music.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n");
            },
            disc::Found::AudioDisc },
        { "audio CD as .nrg", "music.nrg",
            [&](const fs::path& dir) {
                std::string track(42, '\0');
                track[12] = char(2352 >> 8);
                track[13] = char(2352 & 0xFF);
                track.replace(18, 8, be(0, 8));
                track.replace(26, 8, be(0, 8));
                track.replace(34, 8, be(audioFrames.size(), 8));
                std::string body(22, '\0');
                body[20] = body[21] = 1;
                body += track;
                writeFile(dir / "music.nrg",
                    audioFrames + "DAOX" + be(body.size(), 4) + body + "END!" + be(0, 4) + "NER5"
                        + be(audioFrames.size(), 8));
            },
            disc::Found::AudioDisc },
        { "DiscJuggler image of audio", "music.cdi",
            [&](const fs::path& dir) {
                // Its track list, then its version (3.5) and the list's distance from the end.
                writeFile(dir / "music.cdi",
                    audioFrames + std::string(300, '\2') + std::string("\x06\0\0\x80", 4)
                        + std::string("\x34\x01\0\0", 4));
            },
            disc::Found::Cdi },
        { "something else", "notes.bin",
            [](const fs::path& dir) { writeFile(dir / "notes.bin", std::string(100000, 'n')); },
            disc::Found::Nothing },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = scratch / c.name;
        fs::create_directories(dir);
        c.make(dir);
        const std::string path = (dir / c.file).string();
        const auto opened = disc::Disc::open(path);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.failureDetails().found, c.found) << opened.error();
        EXPECT_EQ(opened.failureDetails().path, path);
        EXPECT_EQ(opened.errorKind(), disc::ErrorKind::Malformed);
    }
    // With its data beside it, a BlindWrite sheet is read.
    const fs::path blind = scratch / "B6T without its data";
    writeFile(scratch / "src" / "file.txt", "on the disc");
    xorriso(blind / "disc.b6i", scratch / "src", "");
    EXPECT_TRUE(disc::Disc::open((blind / "disc.b6t").string()).ok());
}

} // namespace
