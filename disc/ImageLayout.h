#pragma once

#include "Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

// Where a disc image keeps its data track's sectors. An image is a plain
// 2048-byte copy of the data (.iso), raw CD frames with headers and checks
// around each sector (.bin, .img, .mdf), or either wrapped by a sheet that
// names the file and its layout (.cue, .ccd, .mds) or by Nero's chunk list at
// the end of the file (.nrg). Every layout is told by the data itself (the
// "CD001" of the volume descriptor at sector 16): what a sheet says is only
// tried first.
namespace disc::image {

// A file descriptor closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    { }
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept
        : m_fd(other.release())
    { }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset();

private:
    int m_fd = -1;
};

// Data sectors hold 2048 bytes; a raw CD frame holds one of them among its
// sync, header, subheader and check bytes.
inline constexpr uint32_t SectorBytes = 2048;

// The bytes of an image that is stored compressed or encoded (ISZ, ECM), as
// the plain image file would hold them, decoded as they are read. Reads may
// come from any thread at once.
class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    virtual uint64_t size() const = 0;
    // Up to `length` bytes from `offset`: the count (fewer only at the end),
    // or -errno (EIO for damaged data).
    virtual int64_t read(char* into, size_t length, uint64_t offset) const = 0;
    // The data of sectors in frames of `frameBytes` from `start`, the 2048
    // bytes at `dataOffset` in each: `length` bytes from `position` in that
    // run of data. By default a read a sector; a decoder that stores the data
    // apart from the rest of the frame takes runs at once.
    virtual int64_t readData(uint64_t start, uint32_t frameBytes, uint32_t dataOffset, uint64_t position,
        char* into, size_t length) const;
};

// A track after the data track, whose sectors lie elsewhere in the file
// (a video CD's MPEG files, a mixed-mode disc's audio): sector
// firstSector + n's data at start + n * frameBytes + dataOffset.
struct LaterTrack {
    uint64_t firstSector = 0;
    uint64_t sectors = 0;
    uint64_t start = 0;
    uint32_t frameBytes = SectorBytes;
    uint32_t dataOffset = 0;
    bool audio = false; // no data sectors: a file there cannot be read
};

// Where each sector's 2048 bytes lie in the file: sector n's at
// start + n * frameBytes + dataOffset.
struct SectorLayout {
    uint64_t start = 0;
    uint32_t frameBytes = SectorBytes;
    uint32_t dataOffset = 0;
    // Where the data track ends, in sectors, when the image says (0: at the
    // end of the file); what lies after it is in `later`.
    uint64_t dataSectors = 0;
    std::vector<LaterTrack> later;
    // The image names tracks after the data track that are not mapped here
    // (kept in other files, or laid out in a way not read).
    bool moreTracks = false;
};

// Whether a run of the data track's positions can be read.
enum class Reach {
    Data, // it lies in the data track, or in a later track that holds data
    OtherTrack, // in a track of the disc that the image holds in a way not read here
    BeyondEnd, // past the end of the image file: the image is cut short
};

// The data track's bytes, sector after sector, as one run of bytes
// ("positions"), read with pread so that any thread may read at once.
class SectorReader {
public:
    SectorReader(int fd, uint64_t fileBytes, SectorLayout layout);
    // Over decoded bytes instead of a file.
    SectorReader(std::shared_ptr<const ImageBytes> bytes, SectorLayout layout);

    // How many bytes of data the file holds (its last frame may be cut short).
    // With later tracks that hold data, up to the end of the last.
    uint64_t dataBytes() const;
    const SectorLayout& layout() const { return m_layout; }

    // Up to `length` bytes from `position` into `into`: the count read (fewer
    // only at the end of the data), or -errno.
    int64_t read(uint64_t position, char* into, size_t length) const;

    // Where `length` bytes from `position` lie.
    Reach reach(uint64_t position, uint64_t length) const;

private:
    // Reads from the frames of one track.
    int64_t readFrames(uint64_t start, uint32_t frameBytes, uint32_t dataOffset,
        uint64_t position, char* into, size_t length) const;

    int64_t readRaw(char* into, size_t length, uint64_t offset) const;

    int m_fd = -1;
    std::shared_ptr<const ImageBytes> m_bytes;
    SectorLayout m_layout;
    uint64_t m_dataBytes = 0; // of the data track
    uint64_t m_fileBytes = 0;
};

// pread until `length` bytes or the end of the file: the count, or -errno.
int64_t readFully(int fd, char* into, size_t length, uint64_t offset);

// The data track that an opened image file holds or names.
struct ImageData {
    Fd fd; // the file the sectors are in
    struct stat info { }; // of that file
    std::string dataPath; // its path (the image itself unless a sheet named another)
    SectorLayout layout;
    const char* kind = ""; // for messages and tests: "iso", "raw", "cue", "ccd", "mds", "nrg", "isz", "ecm"
    std::shared_ptr<const ImageBytes> decoded; // the bytes the sectors lie in, when not the file's own
};

// Tells what the opened file `fd` at `path` is and where its sectors lie.
// Errors name `path`: Malformed when it is no disc image (or a damaged one),
// Missing when a sheet names a file that is not beside it.
Result<ImageData> locateImageData(const std::string& path, Fd fd, const struct stat& info);

// The layout under which sector 16 of the file holds a volume descriptor,
// trying the data starting at `start` plainly and after a 150-sector pregap,
// with the frame size `preferredFrame` first (0: no preference). Exposed for
// the tests.
bool sniffLayout(
    int fd, uint64_t fileBytes, uint64_t start, uint32_t preferredFrame, SectorLayout& found);
bool sniffLayout(const ImageBytes& bytes, uint64_t start, uint32_t preferredFrame, SectorLayout& found);

} // namespace disc::image
