/*
 * Serves an ECM file as the raw image it encodes, decoding only the bytes each read asks for.
 * openEcm checks the magic, then one Scanner pass over the record headers builds a list of Records
 * in output order, each tying an output offset to its stored bytes, skipping the sector data
 * itself. EcmBytes answers reads by a binary search of that list. Raw runs, and ranges that lie
 * wholly in user data, are copied straight from the file; any other range rebuilds its whole
 * sector (sync, header, EDC, ECC) from the shared Tables. readData adds a scattered-read path for
 * runs of Mode 1 frames.
 */
#include "Ecm.h"

#include "Limits.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/uio.h>
#include <vector>

namespace disc::image {

namespace {

namespace caps = limits::image;

// Record types, and what a sector of each is stored as and decodes to.
enum : uint8_t { Raw = 0, Mode1 = 1, Mode2Form1 = 2, Mode2Form2 = 3 };
// Indexed by record type: Mode 1 keeps 3 address bytes plus its data, Mode 2 keeps its 4 subheader
// bytes plus its data, and Raw counts single bytes, so a Raw record of count 10 is 10 stored and
// 10 output bytes.
constexpr uint32_t StoredBytes[] = { 1, 3 + 2048, 4 + 2048, 4 + 2324 };
// A Mode 2 output sector starts at its subheader, so it is 16 bytes shorter than the 2352-byte
// Mode 1 frame.
constexpr uint32_t OutputBytes[] = { 1, 2352, 2336, 2336 };

// The checks of a CD sector (ECMA-130): EDC, a 32-bit CRC; ECC, Reed-Solomon
// product codes P and Q over GF(2^8).
struct Tables {
    // eccF[i] is i multiplied by 2 in GF(2^8); eccB[i ^ 2i] = i undoes a multiplication by 3,
    // since i ^ 2i is i times 3 in that field.
    std::array<uint8_t, 256> eccF {}, eccB {};
    std::array<uint32_t, 256> edc {};
    Tables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            // Shift left and reduce by the field polynomial when the top bit falls out.
            const uint32_t j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            eccF[i] = uint8_t(j);
            eccB[i ^ j] = uint8_t(i);
            uint32_t e = i;
            // Eight bit-steps give the reflected CRC of one byte value, so edcOf can take a whole
            // byte per step.
            for (int k = 0; k < 8; ++k)
                e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
            edc[i] = e;
        }
    }
};
// Built once on first use; a function-local static is initialised safely even when reads run on
// several threads.
const Tables& tables()
{
    static const Tables t;
    return t;
}

uint32_t edcOf(const uint8_t* p, size_t n)
{
    const auto& t = tables().edc;
    uint32_t e = 0;
    while (n--)
        e = (e >> 8) ^ t[(e ^ *p++) & 0xFF];
    return e;
}

void putEdc(uint8_t* at, uint32_t e)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(e >> (8 * i));
}

// Computes one parity set: for each of majorCount lines it walks minorCount bytes, stepping by
// minorInc and wrapping within majorCount * minorCount bytes. It writes two parity bytes per line,
// at dest[major] and dest[major + majorCount].
void eccBlock(const uint8_t* src, uint32_t majorCount, uint32_t minorCount, uint32_t majorMult,
    uint32_t minorInc, uint8_t* dest)
{
    const auto& t = tables();
    const uint32_t size = majorCount * minorCount;
    for (uint32_t major = 0; major < majorCount; ++major) {
        uint32_t index = (major >> 1) * majorMult + (major & 1);
        uint8_t a = 0, b = 0;
        for (uint32_t minor = 0; minor < minorCount; ++minor) {
            const uint8_t v = src[index];
            index += minorInc;
            if (index >= size)
                index -= size;
            a ^= v;
            b ^= v;
            a = t.eccF[a];
        }
        // Solves for the first parity byte from the two running sums; the second is that byte XOR
        // the plain sum.
        a = t.eccB[t.eccF[a] ^ b];
        dest[major] = a;
        dest[major + majorCount] = a ^ b;
    }
}

// P and Q over a whole 2352-byte sector; a Mode 2 sector's are computed with
// its header taken as zeros.
void eccOf(uint8_t* sector, bool zeroHeader)
{
    uint8_t header[4];
    if (zeroHeader) {
        std::memcpy(header, sector + 12, 4);
        std::memset(sector + 12, 0, 4);
    }
    // P over 86 columns of 24 bytes (2064 bytes from offset 12, up to 2076); its 172 bytes fill
    // 2076 to 2248.
    eccBlock(sector + 12, 86, 24, 2, 86, sector + 0x81C);
    // Q over 52 diagonals of 43 bytes (2236 bytes, P included); its 104 bytes fill 2248 to 2352.
    eccBlock(sector + 12, 52, 43, 86, 88, sector + 0x8C8);
    if (zeroHeader)
        std::memcpy(sector + 12, header, 4);
}

// One run of sectors of one type, or of raw bytes.
struct Record {
    // Records are kept in rising `out` order, each one starting where the one before it ends; read
    // and readData rely on this for their binary search.
    uint64_t out; // where its output starts
    uint64_t in; // where its stored bytes start in the file
    uint32_t count;
    uint8_t type;
    uint64_t outBytes() const { return uint64_t(count) * OutputBytes[type]; }
};

// Reads the file front to back through a buffer.
class Scanner {
public:
    Scanner(int fd, uint64_t size)
        : m_fd(fd)
        , m_size(size)
        , m_buffer(256 * 1024)
    { }
    // Refills its 256 KiB window only when the position has left it; false at the end of the file
    // or on a failed read.
    bool byte(uint8_t& out)
    {
        if (m_at < m_from || m_at >= m_from + m_have) {
            if (m_at >= m_size)
                return false;
            const int64_t got = readFully(m_fd, m_buffer.data(), m_buffer.size(), m_at);
            if (got <= 0)
                return false;
            m_from = m_at;
            m_have = uint64_t(got);
        }
        out = uint8_t(m_buffer[size_t(m_at - m_from)]);
        ++m_at;
        return true;
    }
    bool skip(uint64_t n)
    {
        // Written so that m_at + n cannot wrap: it compares n against the bytes still left in the
        // file.
        if (n > m_size - std::min(m_at, m_size))
            return false;
        m_at += n;
        return true;
    }
    uint64_t at() const { return m_at; }

private:
    int m_fd;
    uint64_t m_size;
    std::vector<char> m_buffer;
    // Starts at 4, after the magic that openEcm has already checked.
    uint64_t m_at = 4, m_from = 0, m_have = 0;
};

class EcmBytes final : public ImageBytes {
public:
    EcmBytes(int fd, std::vector<Record> records, uint64_t size)
        : m_fd(fd)
        , m_records(std::move(records))
        , m_size(size)
    { }

    uint64_t size() const override { return m_size; }

    int64_t read(char* into, size_t length, uint64_t offset) const override
    {
        if (offset >= m_size)
            return 0;
        // Clamped to the image, so the loop below stops only on a short read or an error.
        length = size_t(std::min<uint64_t>(length, m_size - offset));
        // The record holding `offset`: the last that starts at or before it.
        auto r = std::upper_bound(m_records.begin(), m_records.end(), offset,
                     [](uint64_t at, const Record& rec) { return at < rec.out; })
            - 1;
        // The first record starts at 0 and offset < m_size, so upper_bound never returns begin()
        // and r is valid.
        size_t done = 0;
        while (done < length && r != m_records.end()) {
            const uint64_t at = offset + done;
            const uint64_t within = at - r->out;
            const uint64_t left = r->outBytes() - within;
            const size_t want = size_t(std::min<uint64_t>(length - done, left));
            const int64_t got = r->type == Raw ? readStored(into + done, want, r->in + within)
                                               : readSectors(*r, within, into + done, want);
            if (got < 0)
                return got;
            done += size_t(got);
            // A short read from the file has already become -EIO in readStored, so this stops only
            // at the end of the records.
            if (size_t(got) < want)
                break;
            ++r;
        }
        return int64_t(done);
    }

    // Runs of Mode 1 sectors read as 2352-byte frames: their data is stored
    // 2051 bytes apart, taken in one read for many sectors.
    int64_t readData(uint64_t start, uint32_t frameBytes, uint32_t dataOffset, uint64_t position,
        char* into, size_t length) const override
    {
        size_t done = 0;
        while (done < length) {
            const uint64_t at = position + done;
            // `position` counts user-data bytes: position 5000 is sector 2, byte 904 within it.
            const uint64_t sector = at / 2048;
            const size_t within = size_t(at % 2048);
            const uint64_t frameAt = start + sector * frameBytes;
            auto r = std::upper_bound(m_records.begin(), m_records.end(), frameAt,
                         [](uint64_t a, const Record& rec) { return a < rec.out; })
                - 1;
            // The direct path needs 2352-byte frames with data at 16, and a frame that falls on a
            // sector boundary of a Mode 1 record; anything else goes through the general
            // ImageBytes path, one sector at a time.
            const bool run = frameBytes == 2352 && dataOffset == 16 && r->type == Mode1
                && frameAt - r->out < r->outBytes() && (frameAt - r->out) % 2352 == 0;
            if (!run) {
                const int64_t got = ImageBytes::readData(start, frameBytes, dataOffset, at,
                    into + done, std::min(length - done, size_t(2048) - within));
                if (got <= 0)
                    return done > 0 ? int64_t(done) : got;
                done += size_t(got);
                continue;
            }
            // A part of a sector: read as it is stored.
            const uint64_t first = (frameAt - r->out) / 2352;
            // A sector that starts partway, or a request shorter than one sector, is copied from
            // its stored data alone, past the sector's 3 address bytes.
            if (within != 0 || length - done < 2048) {
                const size_t n = std::min(length - done, size_t(2048) - within);
                const int64_t got = readStored(into + done, n, r->in + first * 2051 + 3 + within);
                if (got < 0)
                    return got;
                done += n;
                continue;
            }
            // Whole sectors of this record, straight into place: their data
            // lies 2051 bytes apart, after each one's three address bytes.
            const uint64_t sectors
                = std::min<uint64_t>({ r->count - first, (length - done) / 2048, IOV_MAX / 2 });
            // For each sector, its 3 address bytes land in a scratch buffer and its 2048 data
            // bytes go straight into the caller's buffer.
            struct iovec pieces[IOV_MAX];
            char address[3];
            for (uint64_t k = 0; k < sectors; ++k) {
                pieces[2 * k] = { address, 3 };
                pieces[2 * k + 1] = { into + done + k * 2048, 2048 };
            }
            const int64_t got
                = readScattered(pieces, int(2 * sectors), r->in + first * 2051, sectors * 2051);
            if (got < 0)
                return got;
            done += size_t(sectors * 2048);
        }
        return int64_t(done);
    }

private:
    // preadv until all `total` bytes are in: the count, or -errno.
    int64_t readScattered(struct iovec* pieces, int count, uint64_t at, uint64_t total) const
    {
        uint64_t done = 0;
        while (done < total) {
            const ssize_t n = ::preadv(m_fd, pieces, count, off_t(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -errno;
            if (n == 0)
                return -EIO; // the index said the bytes are there
            done += uint64_t(n);
            // Past what was read: on from the piece it stopped in.
            size_t left = size_t(n);
            // Drops the pieces already filled and trims the one it stopped in: with pieces {3,
            // 2048, 3, 2048} and 2050 bytes read, the 3 is dropped and the next piece keeps 1 of
            // its 2048.
            while (count > 0 && left >= pieces[0].iov_len) {
                left -= pieces[0].iov_len;
                ++pieces;
                --count;
            }
            if (count > 0) {
                pieces[0].iov_base = static_cast<char*>(pieces[0].iov_base) + left;
                pieces[0].iov_len -= left;
            }
        }
        return int64_t(done);
    }

    int64_t readStored(char* into, size_t length, uint64_t at) const
    {
        const int64_t got = readFully(m_fd, into, length, at);
        // Every offset comes from the index, so fewer bytes than asked means the file changed or
        // is damaged.
        return got >= 0 && size_t(got) < length ? -EIO : got; // the index said the bytes are there
    }

    // `length` output bytes from `within` a run of sectors.
    int64_t readSectors(const Record& r, uint64_t within, char* into, size_t length) const
    {
        const uint32_t outBytes = OutputBytes[r.type], stored = StoredBytes[r.type];
        // Where the stored data lies in an output sector, and the stored
        // bytes before it (address or subheader).
        const uint32_t dataAt = r.type == Mode1 ? 16 : 8;
        const uint32_t dataBytes = r.type == Mode2Form2 ? 2324 : 2048;
        const uint32_t lead = r.type == Mode1 ? 3 : 4;
        size_t done = 0;
        while (done < length) {
            const uint64_t sector = (within + done) / outBytes;
            const uint32_t from = uint32_t((within + done) % outBytes);
            const size_t want = std::min<size_t>(length - done, outBytes - from);
            const uint64_t storedAt = r.in + sector * stored;
            // Only user data is wanted: for Mode 1, from=100 and want=50 read 50 bytes at storedAt
            // + 3 + 84, with nothing rebuilt.
            if (from >= dataAt && from + want <= dataAt + dataBytes) {
                // User data alone: stored as it is.
                const int64_t got
                    = readStored(into + done, want, storedAt + lead + (from - dataAt));
                if (got < 0)
                    return got;
            } else {
                uint8_t s[2352] = {}; // the sector decoded whole
                // Sized for the largest stored sector, Mode 2 Form 2: 4 + 2324 = 2328 bytes.
                uint8_t packed[2328];
                const int64_t got = readStored(reinterpret_cast<char*>(packed), stored, storedAt);
                if (got < 0)
                    return got;
                if (r.type == Mode1) {
                    // Sync pattern: bytes 1 to 10 are 0xFF, and bytes 0 and 11 stay zero.
                    std::memset(s + 1, 0xFF, 10);
                    std::memcpy(s + 12, packed, 3);
                    s[15] = 1;
                    std::memcpy(s + 16, packed + 3, 2048);
                    // The EDC covers sync, header and data (0x810 bytes) and is written right
                    // after them; ECC then covers the header, the data and the EDC.
                    putEdc(s + 0x810, edcOf(s, 0x810));
                    eccOf(s, false);
                    std::memcpy(into + done, s + from, want);
                } else {
                    // The subheader is stored once and appears twice in the sector.
                    std::memcpy(s + 16, packed, 4);
                    std::memcpy(s + 20, packed, 4);
                    std::memcpy(s + 24, packed + 4, dataBytes);
                    if (r.type == Mode2Form1) {
                        // The Form 1 EDC runs from the subheader over 0x808 bytes; Form 2 has no
                        // ECC, only an EDC after its 2324 data bytes.
                        putEdc(s + 0x818, edcOf(s + 16, 0x808));
                        eccOf(s, true);
                    } else {
                        putEdc(s + 0x92C, edcOf(s + 16, 0x91C));
                    }
                    std::memcpy(into + done, s + 16 + from, want); // output starts at the subheader
                }
            }
            done += want;
        }
        return int64_t(done);
    }

    int m_fd;
    std::vector<Record> m_records;
    uint64_t m_size;
};

Error damaged(const std::string& path, const std::string& why)
{
    Error e { ErrorKind::Malformed, "%1 is an ECM-encoded disc image that cannot be read: " + why,
        path };
    e.found = Found::Ecm;
    return e;
}

} // namespace

// A short or missing magic is reported as damaged, the same as a wrong one.
Result<std::shared_ptr<const ImageBytes>> openEcm(
    int fd, uint64_t fileBytes, const std::string& path)
{
    char magic[4];
    if (readFully(fd, magic, 4, 0) != 4 || std::memcmp(magic, "ECM\0", 4) != 0)
        return damaged(path, "it does not start as one");
    Scanner scan(fd, fileBytes);
    std::vector<Record> records;
    uint64_t out = 0;
    for (;;) {
        uint8_t c;
        if (!scan.byte(c))
            return damaged(path, "it ends before its last record");
        // A header byte holds the type in bits 0 and 1 and the low 5 bits of the count in bits 2
        // to 6; bit 7 means another byte adds 7 more bits.
        const uint8_t type = c & 3;
        uint64_t value = (c >> 2) & 0x1F;
        int bits = 5;
        while (c & 0x80) {
            // At most four extra bytes are read (5 + 4 * 7 = 33 bits), enough for 0xFFFFFFFF and
            // at most one bit more.
            if (bits > 31 || !scan.byte(c))
                return damaged(path, "a record's count is damaged");
            value |= uint64_t(c & 0x7F) << bits;
            bits += 7;
        }
        if (value == 0xFFFFFFFFu)
            break; // the end; the check of the whole output follows
        if (value > 0xFFFFFFFFu)
            return damaged(path, "a record's count is damaged");
        // Stored counts are one less than the number of sectors: header byte 0x05 is type 1 (Mode
        // 1), value 1, count 2, so 4102 bytes are skipped and 4704 bytes of output are added.
        const uint32_t count = uint32_t(value + 1);
        if (records.size() >= caps::EcmRecords)
            return damaged(
                path, "it holds more than " + std::to_string(caps::EcmRecords) + " records");
        // The stored bytes start right after the header, at the scanner's current position.
        const Record record { out, scan.at(), count, type };
        if (!scan.skip(uint64_t(count) * StoredBytes[type]))
            return damaged(path, "it is cut short");
        out += record.outBytes();
        // Caps the decoded size, so a damaged count cannot claim more output than a disc holds.
        if (out > caps::DecodedBytes)
            return damaged(path, "it decodes to more than a disc holds");
        records.push_back(record);
    }
    if (records.empty())
        return damaged(path, "it holds nothing");
    return std::shared_ptr<const ImageBytes>(
        std::make_shared<EcmBytes>(fd, std::move(records), out));
}

} // namespace disc::image
