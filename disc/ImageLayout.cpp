/*
 * Finds where an image's sector data lies and reads it. locateImageData looks at the file's first
 * bytes. For a .mds, .ccd, BlindWrite or cue sheet it opens the data file beside it; otherwise it
 * decodes ISZ or ECM, reads a Nero footer, or sniffs the file itself. Sniffing finds a layout
 * (start offset, frame size, and data offset inside each frame) by looking for an ISO 9660 volume
 * descriptor identifier at sector 16. SectorReader then maps positions in the disc's data sectors
 * to offsets in the file, across the first data track and any later tracks a Nero disc-at-once
 * table maps.
 */
#include "ImageLayout.h"

#include "Ecm.h"
#include "Isz.h"
#include "Limits.h"
#include "Recognise.h"
#include "Text936.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace disc::image {

// Closes only a valid descriptor and then marks it invalid, so a second reset does nothing.
void Fd::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Reads `length` bytes at `offset` with pread, retrying on EINTR and going on after short reads.
// It returns the count read, which is short only at end of file or past the largest offset. A
// failure returns -errno, even when some bytes had already arrived.
int64_t readFully(int fd, char* into, size_t length, uint64_t offset)
{
    size_t done = 0;
    while (done < length) {
        // pread takes a signed off_t, so offsets past INT64_MAX stop the read with what was read
        // so far.
        if (offset + done > uint64_t(INT64_MAX))
            return static_cast<int64_t>(done);
        const ssize_t n
            = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Reads logical data from decoded bytes one sector's piece at a time, each piece taken from inside
// its frame. Example: position 3000, 2352-byte frames and data offset 16 give sector 1, 952 bytes
// in. The read is then from start + 2352 + 16 + 952, and at most 1096 bytes come from that sector
// before moving to the next.
int64_t ImageBytes::readData(uint64_t start, uint32_t frameBytes, uint32_t dataOffset, uint64_t position,
    char* into, size_t length) const
{
    size_t done = 0;
    while (done < length) {
        const uint64_t at = position + done;
        const size_t within = static_cast<size_t>(at % SectorBytes);
        const size_t want = std::min(length - done, size_t(SectorBytes) - within);
        const int64_t got = read(into + done, want, start + at / SectorBytes * frameBytes + dataOffset + within);
        if (got < 0)
            return got;
        done += size_t(got);
        // A short read means the bytes have ended, so what was read is returned.
        if (size_t(got) < want)
            break;
    }
    return static_cast<int64_t>(done);
}

namespace {

// The bytes of data in `sectors` frames (0: as many as there are) from
// `start` of a file of `fileBytes`; its last frame may be cut short.
uint64_t dataBytesOf(
    uint64_t fileBytes, uint64_t start, uint32_t frameBytes, uint32_t dataOffset, uint64_t sectors)
{
    // A start at or past the file's end holds no data.
    if (fileBytes <= start)
        return 0;
    // Example: 3 whole 2352-byte frames plus 100 bytes after `start`, with data offset 16, give 3
    // × 2048 + min(100 − 16, 2048) = 6228 bytes. With `sectors` 2, the result is capped to 4096.
    const uint64_t bytes = fileBytes - start;
    const uint64_t frames = bytes / frameBytes;
    const uint64_t rest = bytes % frameBytes;
    uint64_t data = frames * SectorBytes
        + (rest > dataOffset ? std::min<uint64_t>(rest - dataOffset, SectorBytes) : 0);
    if (sectors > 0)
        data = std::min(data, sectors * SectorBytes);
    return data;
}

} // namespace

// Reads through decoded bytes. It delegates with no descriptor and the decoded size as the file
// size, then sets `m_bytes`, which readRaw uses in place of the descriptor.
SectorReader::SectorReader(std::shared_ptr<const ImageBytes> bytes, SectorLayout layout)
    : SectorReader(-1, bytes->size(), std::move(layout))
{
    m_bytes = std::move(bytes);
}

int64_t SectorReader::readRaw(char* into, size_t length, uint64_t offset) const
{
    return m_bytes ? m_bytes->read(into, length, offset) : readFully(m_fd, into, length, offset);
}

// Works out the first track's data size once. The asserts require each frame to hold a whole data
// sector.
SectorReader::SectorReader(int fd, uint64_t fileBytes, SectorLayout layout)
    : m_fd(fd)
    , m_layout(std::move(layout))
    , m_fileBytes(fileBytes)
{
    assert(m_layout.frameBytes >= SectorBytes
        && m_layout.dataOffset + SectorBytes <= m_layout.frameBytes);
    m_dataBytes = dataBytesOf(
        fileBytes, m_layout.start, m_layout.frameBytes, m_layout.dataOffset, m_layout.dataSectors);
    for (const LaterTrack& track : m_layout.later) {
        assert(track.frameBytes >= SectorBytes && track.dataOffset + SectorBytes <= track.frameBytes);
        (void)track;
    }
}

// The end of all readable data: the first track's end, or further when a later data track's first
// sector plus its data bytes reaches beyond it. Audio tracks add nothing.
uint64_t SectorReader::dataBytes() const
{
    uint64_t end = m_dataBytes;
    for (const LaterTrack& track : m_layout.later)
        if (!track.audio)
            end = std::max(end,
                track.firstSector * SectorBytes
                    + dataBytesOf(m_fileBytes, track.start, track.frameBytes, track.dataOffset,
                        track.sectors));
    return end;
}

// Classifies a run of data bytes. It is Data when every byte is readable, and OtherTrack when some
// byte lies in an audio track, or in no mapped track while the image is known to have more. It is
// BeyondEnd when the file ends first or no further tracks exist.
Reach SectorReader::reach(uint64_t position, uint64_t length) const
{
    // Fast path for a run inside the first track's data, written so that position + length cannot
    // overflow.
    if (position <= m_dataBytes && length <= m_dataBytes - position)
        return Reach::Data;
    // Each sector of the run, from the first past the data track, in a later track.
    const uint64_t last = (position + std::max<uint64_t>(length, 1) - 1) / SectorBytes;
    // Begins at the sector holding the first byte past the first track's data, or at the run's
    // start if that is later.
    uint64_t sector = std::max(position, m_dataBytes) / SectorBytes;
    while (sector <= last) {
        const LaterTrack* in = nullptr;
        // With overlapping tracks, the last one listed wins.
        for (const LaterTrack& track : m_layout.later)
            if (sector >= track.firstSector && sector - track.firstSector < track.sectors)
                in = &track;
        if (!in)
            return m_layout.moreTracks || !m_layout.later.empty() ? Reach::OtherTrack
                                                                   : Reach::BeyondEnd;
        if (in->audio)
            return Reach::OtherTrack;
        // `within` counts this track's sectors from its first up to the run's end or the track's
        // end, and the track's data must cover all of them. Example: a track starting at sector
        // 1000 with 300 sectors and a run ending in sector 1049 give 50, which needs 102400 data
        // bytes.
        const uint64_t within = std::min(last + 1, in->firstSector + in->sectors) - in->firstSector;
        if (dataBytesOf(m_fileBytes, in->start, in->frameBytes, in->dataOffset, in->sectors)
            < within * SectorBytes)
            return Reach::BeyondEnd;
        // Continues at the sector after this track's part of the run.
        sector = in->firstSector + within;
    }
    return Reach::Data;
}

// Reads across tracks: the first track's data by position, and later data tracks by the position
// inside them. It stops at a gap, an audio track or the end of data with a short count, and
// returns a negative errno at once.
int64_t SectorReader::read(uint64_t position, char* into, size_t length) const
{
    size_t done = 0;
    while (done < length) {
        const uint64_t at = position + done;
        int64_t got = 0;
        // Bounded to the first track's data, so the next pass moves on to a later track.
        if (at < m_dataBytes) {
            got = readFrames(m_layout.start, m_layout.frameBytes, m_layout.dataOffset, at, into + done,
                static_cast<size_t>(std::min<uint64_t>(length - done, m_dataBytes - at)));
        } else {
            const uint64_t sector = at / SectorBytes;
            const LaterTrack* in = nullptr;
            for (const LaterTrack& track : m_layout.later)
                if (!track.audio && sector >= track.firstSector
                    && sector - track.firstSector < track.sectors)
                    in = &track;
            if (!in)
                break;
            const uint64_t trackBytes = dataBytesOf(
                m_fileBytes, in->start, in->frameBytes, in->dataOffset, in->sectors);
            // The offset inside the later track's data. For example, a track whose first sector is
            // 1000 and `at` 2048010 give 10.
            const uint64_t within = at - in->firstSector * SectorBytes;
            if (within >= trackBytes)
                break;
            got = readFrames(in->start, in->frameBytes, in->dataOffset, within, into + done,
                static_cast<size_t>(std::min<uint64_t>(length - done, trackBytes - within)));
        }
        if (got < 0)
            return got;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

// Reads one track's data bytes from `position`, which is counted in data bytes, not file bytes.
int64_t SectorReader::readFrames(uint64_t start, uint32_t frameBytes, uint32_t dataOffset,
    uint64_t position, char* into, size_t length) const
{
    // Sectors with no frame overhead lie back to back, so the data is one contiguous read.
    if (frameBytes == SectorBytes)
        return readRaw(into, length, start + position);
    if (m_bytes) // only the sectors' data: what a decoder computes (checks) is never asked for
        return m_bytes->readData(start, frameBytes, dataOffset, position, into, length);

    // Raw frames: a run of them at a time, and each one's data taken out.
    constexpr uint64_t FramesAtOnce = 64;
    const uint64_t frame = frameBytes;
    std::unique_ptr<char[]> buffer;
    size_t done = 0;
    while (done < length) {
        const uint64_t at = position + done;
        const uint64_t sector = at / SectorBytes;
        const size_t within = static_cast<size_t>(at % SectorBytes);
        // The frames needed to cover the rest of the request, at most 64 at a time. Example:
        // position 1000 and length 3000 give sector 0, 1000 bytes in, and (1000 + 3000 + 2047) /
        // 2048 = 2 frames.
        const uint64_t frames = std::min<uint64_t>(
            FramesAtOnce, (within + (length - done) + SectorBytes - 1) / SectorBytes);
        // Allocated on first use and reused for every run, with room for 64 frames.
        if (!buffer)
            buffer.reset(new char[FramesAtOnce * frame]);
        const int64_t got
            = readRaw(buffer.get(), static_cast<size_t>(frames * frame), start + sector * frame);
        if (got < 0)
            return got;
        size_t copiedNow = 0;
        for (uint64_t f = 0; f < frames && done < length; ++f) {
            // Only a run's first frame starts part way into its data; later frames are taken from
            // their data offset. In the example, with 2352-byte frames and offset 16, frame 0
            // gives 1048 bytes from 1016 and frame 1 gives 1952 bytes from 2368.
            const uint64_t from = f * frame + dataOffset + (f == 0 ? within : 0);
            const uint64_t want
                = std::min<uint64_t>(SectorBytes - (f == 0 ? within : 0), length - done);
            // The read ended before this frame's data, so stop.
            if (from >= uint64_t(got))
                break;
            const uint64_t have = std::min<uint64_t>(want, uint64_t(got) - from);
            std::memcpy(into + done, buffer.get() + from, static_cast<size_t>(have));
            done += static_cast<size_t>(have);
            copiedNow += static_cast<size_t>(have);
            if (have < want)
                break;
        }
        if (copiedNow == 0 || uint64_t(got) < frames * frame)
            break; // the file ended (it shrank since it was opened)
    }
    return static_cast<int64_t>(done);
}

namespace {

// Compared with the first 12 bytes of a raw frame to tell whether it carries a data header.
constexpr unsigned char Sync[12]
    = { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 };
// Frame sizes tried when sniffing, in this order after any preferred size.
constexpr uint32_t FrameSizes[] = { 2048, 2352, 2336, 2448 };
// A pregap of two seconds that some dumps keep in front of the data track.
constexpr uint64_t PregapSectors = 150;

Error notAnImage(const std::string& path)
{
    return Error { ErrorKind::Malformed, "%1 is not a disc image", path };
}

// Big-endian field readers for Nero's footer and chunks.
uint32_t be32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t be64(const unsigned char* p)
{
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}
uint16_t be16(const unsigned char* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// The folder a path lies in ("." for a bare name), and its last name.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}
std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string stemOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // A dot at the start is not an extension: ".cue" stays whole, "a.b.cue" gives "a.b", and a
    // name with no dot is kept as it is.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The file named `name` in `folder` (the name as written, else one equal
// but for ASCII letter case), as a path; empty when there is none.
std::string findBeside(const std::string& folder, const std::string& name)
{
    // Names that are empty, ".", ".." or hold '/' could leave `folder`, so they find nothing.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    const std::string exact = folder + "/" + name;
    struct stat info { };
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(exact.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    // The first regular file whose name matches ignoring ASCII case wins, in readdir order.
    while (const dirent* entry = ::readdir(dir)) {
        if (text936::equalsIgnoringAsciiCase(entry->d_name, name)) {
            const std::string candidate = folder + "/" + entry->d_name;
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                found = candidate;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

// A data file named by a sheet: opened read-only, and only a plain file.
Result<ImageData> openDataFile(
    const std::string& sheet, const std::string& dataPath, const char* kind)
{
    // Every failure, whatever its errno, is reported as Missing, naming the sheet.
    const auto missing = [&] {
        return Error { ErrorKind::Missing, "The data file that %1 names is not beside it", sheet };
    };
    if (dataPath.empty())
        return missing();
    // Non-blocking, so a pipe or device named by a sheet does not hang the open. fstat then
    // refuses anything but a regular file.
    Fd fd(::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return missing();
    ImageData data;
    if (::fstat(fd.get(), &data.info) != 0 || !S_ISREG(data.info.st_mode))
        return missing();
    data.fd = std::move(fd);
    data.dataPath = dataPath;
    data.kind = kind;
    return data;
}

// Sniffs the data file for its layout, trying each start in turn.
Result<ImageData> withLayout(ImageData data, const std::string& shown,
    const std::vector<uint64_t>& starts, uint32_t preferredFrame)
{
    // Starts are tried in the order given. The first at which sniffLayout finds a volume
    // descriptor fixes the layout.
    const uint64_t bytes = static_cast<uint64_t>(data.info.st_size);
    for (const uint64_t start : starts)
        if (sniffLayout(data.fd.get(), bytes, start, preferredFrame, data.layout))
            return data;
    // The error from unrecognised is returned as it is when it found something.
    if (Error what = unrecognised(data.fd.get(), bytes, shown); what.found != Found::Nothing)
        return what;
    return Error { ErrorKind::Malformed,
        "%1 is not a disc image: its data track holds no volume descriptor", shown };
}

// --- .cue -----------------------------------------------------------------

struct CueSheet {
    std::string file; // the first FILE's name, as written
    uint32_t frameBytes = 0; // of its first data track, 0 when unknown
    uint64_t indexFrames = 0; // where that track's INDEX 01 starts in the file
    bool otherFiles = false; // tracks follow in files of their own
    bool audioOnly = false; // it names tracks, none of them data
};

// Takes one blank-separated or quoted word off the front of `line`. Example: `  "My Disc.bin"
// BINARY` gives My Disc.bin and leaves ` BINARY`. An unclosed quote takes the rest of the line.
std::string_view nextToken(std::string_view& line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    size_t end = 0;
    if (!line.empty() && line.front() == '"') {
        end = line.find('"', 1);
        const std::string_view token
            = line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
        return token;
    }
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    const std::string_view token = line.substr(0, end);
    line.remove_prefix(end);
    return token;
}

bool sameWord(std::string_view a, std::string_view b)
{
    return text936::equalsIgnoringAsciiCase(a, b);
}

// Case-insensitive. AUDIO or any unknown mode gives 0, which parseCue treats as a track without
// data.
uint32_t frameOfMode(std::string_view mode)
{
    const std::string m = text936::raiseAscii(mode);
    if (m == "MODE1/2048" || m == "MODE2/2048")
        return 2048;
    if (m == "MODE1/2352" || m == "MODE2/2352")
        return 2352;
    if (m == "MODE2/2336")
        return 2336;
    if (m == "MODE1/2448" || m == "MODE2/2448" || m == "CDG")
        return 2448;
    return 0;
}

// Parses mm:ss:ff into frames at 75 per second. There must be exactly three fields of 1 to 6
// digits each. Example: "00:02:00" gives (0 × 60 + 2) × 75 + 0 = 150.
bool parseMsf(std::string_view text, uint64_t& frames)
{
    unsigned field[3] = {};
    int which = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c == ':') {
            if (++which > 2 || digits == 0)
                return false;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 6) {
            field[which] = field[which] * 10 + unsigned(c - '0');
            ++digits;
        } else {
            return false;
        }
    }
    if (which != 2 || digits == 0)
        return false;
    frames = (uint64_t(field[0]) * 60 + field[1]) * 75 + field[2];
    return true;
}

// The first FILE of a sheet and its first data track. Only the first file
// matters: a disc's data is its first track.
std::optional<CueSheet> parseCue(std::string_view text)
{
    CueSheet cue;
    bool inTrack = false, dataTrack = false, haveIndex = false;
    size_t tracks = 0;
    bool known = false; // the first data track is read: the rest only looked through for files
    // Goes line by line, splitting at CR or LF. A blank line gives an empty first word, which
    // matches nothing.
    while (!text.empty()) {
        const size_t eol = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const std::string_view word = nextToken(line);
        if (sameWord(word, "FILE")) {
            // A second FILE means the later tracks are in other files, so reading stops here.
            if (!cue.file.empty()) {
                cue.otherFiles = true;
                break;
            }
            // The name, quoted or not: an unquoted one may hold spaces, with
            // the file's type as the last word.
            std::string_view rest = line;
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
                rest.remove_prefix(1);
            if (!rest.empty() && rest.front() == '"') {
                cue.file = std::string(nextToken(rest));
            } else {
                // Unquoted: trailing blanks are trimmed, then the last word, the file type, is
                // dropped. Example: `FILE My Disc.bin BINARY` gives My Disc.bin, while `FILE
                // disc.bin` with no type keeps disc.bin.
                while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
                    rest.remove_suffix(1);
                const size_t space = rest.find_last_of(" \t");
                cue.file
                    = std::string(space == std::string_view::npos ? rest : rest.substr(0, space));
                while (!cue.file.empty() && (cue.file.back() == ' ' || cue.file.back() == '\t'))
                    cue.file.pop_back();
            }
            if (cue.file.empty())
                return std::nullopt;
        } else if (sameWord(word, "TRACK") && !cue.file.empty()) {
            // TRACK lines before any FILE are ignored. Once a data track has been seen, no later
            // track changes frameBytes or the index.
            if (dataTrack) {
                // The first data track is known; only another FILE matters now.
                known = true;
                continue;
            }
            // Skips the track number; the next word is the mode.
            nextToken(line);
            ++tracks;
            cue.frameBytes = frameOfMode(nextToken(line));
            inTrack = true;
            // Tracks keep being read until one is data, so the sheet's first data track is
            // described even when audio tracks come before it.
            dataTrack = cue.frameBytes != 0;
        } else if (sameWord(word, "INDEX") && inTrack && dataTrack && !haveIndex && !known) {
            // Only the first INDEX 01 of that data track is kept.
            if (nextToken(line) == "01" && parseMsf(nextToken(line), cue.indexFrames))
                haveIndex = true;
        }
    }
    if (cue.file.empty())
        return std::nullopt;
    // Tracks were named but none of them, up to a second FILE, held data.
    cue.audioOnly = tracks > 0 && !dataTrack;
    return cue;
}

// The name a sheet gives for its data, kept only as a name beside the sheet:
// any folders before it are dropped, and ".." is no name.
std::string besideName(const std::string& written)
{
    // Either kind of slash separates folders, so a sheet written on another system still names its
    // file: C:\dumps\disc.bin gives disc.bin.
    const size_t cut = written.find_last_of("/\\");
    std::string name = cut == std::string::npos ? written : written.substr(cut + 1);
    if (name == "." || name == "..")
        return {};
    return name;
}

Result<ImageData> openCue(const std::string& path, std::string_view text)
{
    const auto cue = parseCue(text);
    if (!cue)
        return notAnImage(path);
    // A sheet of audio tracks only is reported by audioDisc rather than sniffed.
    if (cue->audioOnly)
        return audioDisc(path);
    const std::string folder = folderOf(path);
    std::string data = findBeside(folder, besideName(cue->file));
    // When the named file is not found, the sheet's stem with .bin is tried, so disc.cue gives
    // disc.bin.
    if (data.empty())
        data = findBeside(folder, stemOf(nameOf(path)) + ".bin");
    auto opened = openDataFile(path, data, "cue");
    if (!opened)
        return opened;
    std::vector<uint64_t> starts;
    // The data track's INDEX 01, as a byte offset, is tried first; for example, 150 frames of 2352
    // bytes is 352800. Offset 0 is tried after it.
    if (cue->indexFrames > 0 && cue->frameBytes > 0)
        starts.push_back(cue->indexFrames * cue->frameBytes);
    starts.push_back(0);
    auto located = withLayout(std::move(*opened), path, starts, cue->frameBytes);
    // Tracks in other files exist, so reads past this data are reported as lying in another track.
    if (located && cue->otherFiles)
        located->layout.moreTracks = true;
    return located;
}

// --- .ccd and .mds: their data file has the sheet's stem ---------------------

Result<ImageData> openBesideStem(const std::string& path, const char* extension, const char* kind)
{
    // Finds the data file by the sheet's stem plus `extension` and sniffs it from offset 0, trying
    // 2352-byte frames first.
    auto opened
        = openDataFile(path, findBeside(folderOf(path), stemOf(nameOf(path)) + extension), kind);
    if (!opened)
        return opened;
    return withLayout(std::move(*opened), path, { 0 }, 2352);
}

// --- .nrg --------------------------------------------------------------------

// Where Nero's chunk list says tracks start, first track first, with the
// frame size it gives for the first.
struct NeroTracks {
    std::vector<uint64_t> starts;
    uint32_t frameBytes = 0;
    // The tracks of a disc-at-once image, as the file lays them out.
    struct Track {
        uint32_t frameBytes;
        uint64_t index0, index1, end;
    };
    std::vector<Track> dao;
    bool more = false; // it names more than one track
};

std::optional<NeroTracks> parseNero(int fd, uint64_t fileBytes)
{
    // The footer is the file's last 12 bytes. "NER5" at its start comes with a 64-bit chunk-list
    // offset, and "NERO" 4 bytes in comes with a 32-bit one; anything else is not Nero.
    unsigned char tail[12];
    if (fileBytes < sizeof tail
        || readFully(fd, reinterpret_cast<char*>(tail), sizeof tail, fileBytes - sizeof tail) != 12)
        return std::nullopt;
    uint64_t chunks = 0;
    bool wide = false;
    if (std::memcmp(tail, "NER5", 4) == 0) {
        chunks = be64(tail + 4);
        wide = true;
    } else if (std::memcmp(tail + 4, "NERO", 4) == 0) {
        chunks = be32(tail + 8);
    } else {
        return std::nullopt;
    }
    NeroTracks tracks;
    const uint64_t footer = wide ? 12 : 8;
    if (chunks >= fileBytes - footer)
        return tracks; // a footer pointing nowhere: the data is still sniffed
    // The list runs from its offset up to the footer, capped at NeroChunkBytes. A list that cannot
    // be read whole yields no tracks, but the file still counts as Nero.
    const size_t length
        = static_cast<size_t>(std::min(fileBytes - footer - chunks, limits::image::NeroChunkBytes));
    std::vector<unsigned char> list(length);
    if (readFully(fd, reinterpret_cast<char*>(list.data()), length, chunks) != int64_t(length))
        return tracks;

    // Records a start, up to MaxNeroStarts of them, and the first frame size given.
    const auto track = [&](uint64_t start, uint32_t frame) {
        if (tracks.starts.size() < limits::image::MaxNeroStarts)
            tracks.starts.push_back(start);
        if (tracks.frameBytes == 0)
            tracks.frameBytes = frame;
    };
    size_t at = 0;
    // Each chunk is a 4-byte id and a 4-byte big-endian body size. The walk stops at END!, at a
    // size running past the list, after MaxNeroChunks chunks, or when fewer than 8 bytes remain.
    for (int n = 0; n < limits::image::MaxNeroChunks && length - at >= 8; ++n) {
        const unsigned char* head = list.data() + at;
        const uint64_t size = be32(head + 4);
        if (std::memcmp(head, "END!", 4) == 0 || size > length - at - 8)
            break;
        const unsigned char* body = head + 8;
        const bool daox = std::memcmp(head, "DAOX", 4) == 0,
                   daoi = std::memcmp(head, "DAOI", 4) == 0;
        if (daox || daoi) {
            // A 22-byte header, then per track: ISRC (12), sector size (2),
            // mode (1), 3 unused, then pregap, start and end offsets.
            const size_t block = daox ? 42 : 30, offsets = daox ? 8 : 4;
            // Per-track blocks after the 22-byte header, read only while a whole block fits in the
            // chunk.
            for (size_t b = 22; b + block <= size; b += block) {
                const unsigned char* t = body + b;
                const uint32_t frame = be16(t + 12);
                const uint64_t index1 = daox ? be64(t + 18 + offsets) : be32(t + 18 + offsets);
                const uint64_t index0 = daox ? be64(t + 18) : be32(t + 18);
                // The start after the pregap (index 1) is recorded before index 0, so it is
                // sniffed first.
                track(index1, frame);
                track(index0, frame);
                const uint64_t end = daox ? be64(t + 18 + 2 * offsets) : be32(t + 18 + 2 * offsets);
                if (tracks.dao.size() < limits::image::MaxNeroStarts)
                    tracks.dao.push_back({ frame, index0, index1, end });
            }
        } else if (std::memcmp(head, "ETNF", 4) == 0 || std::memcmp(head, "ETN2", 4) == 0) {
            const bool wideTrack = head[3] == '2';
            const size_t block = wideTrack ? 32 : 20;
            // Each block's first field is a track start, given with no frame size.
            for (size_t b = 0; b + block <= size; b += block)
                track(wideTrack ? be64(body + b) : be32(body + b), 0);
            // Two or more blocks mean more than one track.
            tracks.more = tracks.more || size >= 2 * block;
        }
        // `size` is at most length − at − 8, so `at` never passes `length`.
        at += 8 + static_cast<size_t>(size);
    }
    return tracks;
}

// Where a raw frame of a later track keeps its 2048 data bytes: told by its
// sync and mode byte; no sync is an audio frame.
bool frameData(int fd, uint64_t at, uint32_t frameBytes, uint32_t& dataOffset)
{
    // Frames of these sizes need no header check: the data is at 0 for SectorBytes and at 8 for
    // 2336.
    if (frameBytes == SectorBytes || frameBytes == 2336) {
        dataOffset = frameBytes == SectorBytes ? 0 : 8;
        return true;
    }
    // Any other size is treated as holding no data.
    if (frameBytes != 2352 && frameBytes != 2448)
        return false;
    unsigned char header[16];
    if (readFully(fd, reinterpret_cast<char*>(header), sizeof header, at) != int64_t(sizeof header)
        || std::memcmp(header, Sync, sizeof Sync) != 0 || (header[15] != 1 && header[15] != 2))
        return false;
    // Mode 1 data starts after the 16-byte header, and mode 2 data 8 bytes further on.
    dataOffset = header[15] == 1 ? 16 : 24;
    return true;
}

// The tracks after the data track of a disc-at-once image: each track's
// first sector follows the one before it, its pregap (index 0 to 1) counted.
void mapLaterTracks(ImageData& data, const NeroTracks& tracks)
{
    SectorLayout& layout = data.layout;
    const uint64_t fileBytes = static_cast<uint64_t>(data.info.st_size);
    size_t first = 0;
    // The data track is the table entry whose index 1 equals the sniffed start.
    while (first < tracks.dao.size() && tracks.dao[first].index1 != layout.start)
        ++first;
    // The sniffed start matches no table entry, so nothing is mapped beyond noting whether other
    // tracks exist.
    if (first == tracks.dao.size()) {
        layout.moreTracks = tracks.more || tracks.dao.size() > 1;
        return;
    }
    // Counts whole frames between two offsets. An empty or reversed range, or a frame size of 0,
    // gives 0.
    const auto sectorsOf = [](uint64_t from, uint64_t to, uint32_t frame) {
        return to > from && frame > 0 ? (to - from) / frame : 0;
    };
    const NeroTracks::Track& data0 = tracks.dao[first];
    // The track's length is taken from the table only when its frame size agrees with the sniffed
    // one. Otherwise dataSectors keeps its value, and when that is 0 the loop below maps nothing.
    if (data0.frameBytes == layout.frameBytes)
        layout.dataSectors = sectorsOf(data0.index1, data0.end, data0.frameBytes);
    uint64_t next = layout.dataSectors; // the sector after the track before
    for (size_t i = first + 1; i < tracks.dao.size() && layout.dataSectors > 0; ++i) {
        const NeroTracks::Track& t = tracks.dao[i];
        // An entry out of order, or one ending past the file, stops the mapping, and reads beyond
        // it are then OtherTrack.
        if (t.frameBytes < SectorBytes || t.index0 > t.index1 || t.index1 > t.end
            || t.end > fileBytes) {
            layout.moreTracks = true;
            break;
        }
        LaterTrack later;
        // Later tracks are numbered on from the data track, pregap included. Example: a data track
        // of 1000 sectors followed by a track of 300 frames from index 0 to its end gives sectors
        // 1000 to 1299, and `next` becomes 1300.
        later.firstSector = next;
        later.start = t.index0;
        later.frameBytes = t.frameBytes;
        later.sectors = sectorsOf(t.index0, t.end, t.frameBytes);
        // A track whose index-1 frame shows no data layout is marked audio.
        later.audio = !frameData(data.fd.get(), t.index1, t.frameBytes, later.dataOffset);
        next += later.sectors;
        layout.later.push_back(later);
    }
}

Result<ImageData> openNero(const std::string& path, ImageData data, NeroTracks tracks)
{
    // After what the chunks say, where Nero puts a first track: at the very
    // start, or after a two-second pregap of 2048-byte sectors (300 KiB).
    tracks.starts.push_back(0);
    // These fallbacks come after the chunk starts, so what the chunks say is tried first.
    tracks.starts.push_back(PregapSectors * SectorBytes);
    data.kind = "nrg";
    // Taken before `data` is moved into withLayout, for the audio check below.
    const int fd = data.fd.get();
    auto located = withLayout(std::move(data), path, tracks.starts, tracks.frameBytes);
    // Later tracks are mapped only once the data track's layout is known.
    if (located) {
        mapLaterTracks(*located, tracks);
    } else if (!tracks.dao.empty()
        && std::none_of(tracks.dao.begin(), tracks.dao.end(), [&](const NeroTracks::Track& t) {
               uint32_t offset = 0;
               return frameData(fd, t.index1, t.frameBytes, offset);
           })) {
        // Reached when no layout was found and no track in the table has a data frame at its index
        // 1.
        return audioDisc(path);
    }
    return located;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // A case-insensitive prefix test.
    return text.size() >= prefix.size() && sameWord(text.substr(0, prefix.size()), prefix);
}

} // namespace

namespace {

// sniffLayout over any way of reading the image's bytes.
template<typename Read>
bool sniffWith(const Read& read, uint64_t fileBytes, uint64_t start, uint32_t preferredFrame,
    SectorLayout& found)
{
    // True when the six bytes at `at` hold the identifier "CD001" after a volume descriptor's type
    // byte.
    const auto holds = [&](uint64_t at) {
        char id[6];
        return at <= fileBytes && fileBytes - at >= sizeof id && read(id, sizeof id, at) == int64_t(sizeof id)
            && std::memcmp(id + 1, "CD001", 5) == 0;
    };
    // The preferred size comes first when it is one of FrameSizes, then the rest. That makes at
    // most four sizes, so five slots are enough.
    uint32_t order[5] = {};
    size_t count = 0;
    if (std::find(std::begin(FrameSizes), std::end(FrameSizes), preferredFrame)
        != std::end(FrameSizes))
        order[count++] = preferredFrame;
    for (const uint32_t frame : FrameSizes)
        if (frame != preferredFrame)
            order[count++] = frame;

    if (start >= fileBytes)
        return false;
    // Each frame size is tried with the data at `start`, then after a 150-sector pregap of that
    // frame size.
    for (const uint64_t pregap : { uint64_t(0), PregapSectors }) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t frame = order[i];
            const uint64_t first = start + pregap * frame;
            // Sector 16 of the track, where the first volume descriptor lies.
            const uint64_t at = first + 16 * uint64_t(frame); // never overflows: start < file size
            if (at >= fileBytes)
                continue;
            uint32_t offsets[2] = { 0, 0 };
            size_t tries = 0;
            if (frame == 2048) {
                offsets[tries++] = 0;
            } else if (frame == 2336) {
                offsets[tries++] = 8; // the subheader twice, then the data
            } else {
                // A raw frame: its header's mode byte tells where the data
                // starts; without a sync pattern both places are tried.
                unsigned char header[16];
                if (read(reinterpret_cast<char*>(header), sizeof header, at)
                    != int64_t(sizeof header))
                    continue;
                // A sync pattern with mode 1 or 2 puts the data at 16 or 24; without one, both
                // places are tried.
                if (std::memcmp(header, Sync, sizeof Sync) == 0
                    && (header[15] == 1 || header[15] == 2)) {
                    offsets[tries++] = header[15] == 1 ? 16 : 24;
                } else {
                    offsets[tries++] = 16;
                    offsets[tries++] = 24;
                }
            }
            for (size_t t = 0; t < tries; ++t) {
                if (holds(at + offsets[t])) {
                    // The first frame size, pregap and offset that show the identifier win.
                    // Example: raw 2352-byte mode-1 frames from 0 put sector 16 at 37632 and its
                    // data at 37648, and the identifier is checked at 37649.
                    found = SectorLayout { first, frame, offsets[t] };
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

bool sniffLayout(
    int fd, uint64_t fileBytes, uint64_t start, uint32_t preferredFrame, SectorLayout& found)
{
    // The same sniff, reading through a file descriptor.
    return sniffWith([fd](char* into, size_t length, uint64_t at) { return readFully(fd, into, length, at); },
        fileBytes, start, preferredFrame, found);
}

// The same sniff over decoded bytes, with their size as the file size.
bool sniffLayout(const ImageBytes& bytes, uint64_t start, uint32_t preferredFrame, SectorLayout& found)
{
    return sniffWith([&bytes](char* into, size_t length, uint64_t at) { return bytes.read(into, length, at); },
        bytes.size(), start, preferredFrame, found);
}

namespace {

// An image whose sectors lie in `decoded` bytes.
Result<ImageData> withDecoded(ImageData data, std::shared_ptr<const ImageBytes> decoded, const char* kind,
    const std::string& path)
{
    // Decoded bytes are sniffed from 0 with no preferred frame size. On failure, the encoded file
    // is identified and the message replaced.
    if (!sniffLayout(*decoded, 0, 0, data.layout)) {
        Error e = unrecognised(data.fd.get(), uint64_t(data.info.st_size), path);
        e.message = "%1 is not a disc image: what it decodes to holds no volume descriptor";
        return e;
    }
    data.decoded = std::move(decoded);
    data.kind = kind;
    return data;
}

} // namespace

Result<ImageData> locateImageData(const std::string& path, Fd fd, const struct stat& info)
{
    const uint64_t bytes = static_cast<uint64_t>(info.st_size);
    // Up to 64 bytes are read; a shorter file gives a shorter head, and only that is compared.
    char headBytes[64] = {};
    const int64_t got = readFully(fd.get(), headBytes, sizeof headBytes, 0);
    if (got < 0)
        return Error { ErrorKind::Unreadable,
            std::string("Cannot read file %1: ") + std::strerror(int(-got)), path };
    std::string_view head(headBytes, static_cast<size_t>(got));

    // Sheets that name a data file beside them, told by their first bytes.
    if (head.substr(0, 16) == "MEDIA DESCRIPTOR")
        return openBesideStem(path, ".mdf", "mds");
    std::string_view text = head;
    // An optional three-byte prefix and any leading blanks are skipped before the text signatures
    // are compared.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    while (!text.empty()
        && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'
            || text.front() == '\n'))
        text.remove_prefix(1);
    if (startsWith(text, "[CloneCD]"))
        return openBesideStem(path, ".img", "ccd");
    // BlindWrite's sheets: the data beside them, of the same name.
    if (head.substr(0, 16) == "BWT5 STREAM SIGN") {
        // Tries .b6i, then .b5i, going on only when the data file is missing. Any other result,
        // good or bad, is returned.
        for (const char* extension : { ".b6i", ".b5i" }) {
            auto opened = openBesideStem(path, extension, "bwt");
            if (opened || opened.errorKind() != ErrorKind::Missing)
                return opened;
        }
        // Neither data file was found.
        return unrecognised(fd.get(), bytes, path);
    }
    // Taken as a cue sheet when the file is small, has no NUL in its first bytes and starts with a
    // cue keyword. The whole file is then read and parsed.
    if (bytes <= limits::image::SheetBytes && head.find('\0') == std::string_view::npos
        && (startsWith(text, "FILE") || startsWith(text, "REM") || startsWith(text, "TITLE")
            || startsWith(text, "PERFORMER") || startsWith(text, "CATALOG")
            || startsWith(text, "CDTEXTFILE"))) {
        std::string sheet(static_cast<size_t>(bytes), '\0');
        const int64_t read = readFully(fd.get(), sheet.data(), sheet.size(), 0);
        if (read < 0)
            return Error { ErrorKind::Unreadable,
                std::string("Cannot read file %1: ") + std::strerror(int(-read)), path };
        // Keeps only what was read, in case the file is shorter than stat said.
        sheet.resize(static_cast<size_t>(read));
        return openCue(path, sheet);
    }

    // From here on, the file itself holds the image data.
    ImageData data;
    data.fd = std::move(fd);
    data.info = info;
    data.dataPath = path;
    // Encoded images, read as the image they decode to.
    if (head.substr(0, 4) == "IsZ!") {
        auto decoded = openIsz(data.fd.get(), bytes, path);
        if (!decoded)
            return decoded.failureDetails();
        return withDecoded(std::move(data), std::move(*decoded), "isz", path);
    }
    if (head.substr(0, 4) == std::string_view("ECM\0", 4)) {
        auto decoded = openEcm(data.fd.get(), bytes, path);
        if (!decoded)
            return decoded.failureDetails();
        return withDecoded(std::move(data), std::move(*decoded), "ecm", path);
    }
    // A Nero footer at the file's end is checked before plain sniffing.
    if (auto nero = parseNero(data.fd.get(), bytes))
        return openNero(path, std::move(data), std::move(*nero));
    if (sniffLayout(data.fd.get(), bytes, 0, 0, data.layout)) {
        // "iso" only for SectorBytes frames starting at 0; a pregap or raw frames make it "raw".
        data.kind = data.layout.frameBytes == SectorBytes && data.layout.start == 0 ? "iso" : "raw";
        return data;
    }
    // Nothing matched, so the error comes from unrecognised.
    return unrecognised(data.fd.get(), bytes, path);
}

} // namespace disc::image
