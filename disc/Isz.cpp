/*
 * Opens an .isz file and serves reads of the image it encodes. openIsz checks the 48-byte header
 * and builds a list of Chunk records, each holding a file offset, a stored length and a kind. The
 * list comes from the XOR-masked chunk table or, when there is no table, from cutting the raw data
 * into IszChunkBytes pieces. IszBytes::read finds a chunk by dividing the offset by the chunk
 * size. It fills Zeros chunks, copies Stored ones straight from the file, and decodes compressed
 * ones whole through decode, which shares its last few results among threads through a
 * mutex-guarded list.
 */
#include "Isz.h"

#include "Limits.h"

#include <algorithm>
#include <bzlib.h>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>
#include <zlib.h>

namespace disc::image {

namespace {

namespace caps = limits::image;

// Kinds as the top two bits of a table entry give them, so the four values cover every possible
// pattern.
enum : uint8_t { Zeros = 0, Stored = 1, Zlib = 2, Bzip2 = 3 };

// The table of chunks is kept XOR-ed with this key, repeated.
constexpr uint8_t TableKey[4] = { 0xb6, 0x8c, 0xa5, 0xde };
constexpr size_t HeaderBytes = 48;

// Little-endian: bytes are taken from the last down, so p = {0x34, 0x12} with bytes 2 gives
// 0x1234. Callers pass at most 8.
uint64_t le(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// One chunk's place in the file; for Zeros chunks stored is 0 and nothing is read at `at`.
struct Chunk {
    uint64_t at; // where its stored bytes start in the file
    uint32_t stored;
    uint8_t kind;
};

class IszBytes final : public ImageBytes {
public:
    IszBytes(int fd, std::vector<Chunk> chunks, uint32_t chunkBytes, uint64_t size)
        : m_fd(fd)
        , m_chunks(std::move(chunks))
        , m_chunkBytes(chunkBytes)
        , m_size(size)
    { }

    uint64_t size() const override { return m_size; }

    // Clips length to the image's end, then walks chunk by chunk. With 65536-byte chunks, offset
    // 65000 and length 1000 take 536 bytes from the end of chunk 0, then 464 from the start of
    // chunk 1. Returns the bytes read, 0 at or past the end, or a negative errno.
    int64_t read(char* into, size_t length, uint64_t offset) const override
    {
        if (offset >= m_size)
            return 0;
        length = size_t(std::min<uint64_t>(length, m_size - offset));
        size_t done = 0;
        while (done < length) {
            const uint64_t at = offset + done;
            const uint64_t index = at / m_chunkBytes;
            const size_t within = size_t(at % m_chunkBytes);
            // bytesOf rather than m_chunkBytes, so a read never runs past the shorter last chunk.
            const size_t want = std::min<size_t>(length - done, size_t(bytesOf(index)) - within);
            const Chunk& chunk = m_chunks[size_t(index)];
            if (chunk.kind == Zeros) {
                std::memset(into + done, 0, want);
            } else if (chunk.kind == Stored) {
                const int64_t got = readFully(m_fd, into + done, want, chunk.at + within);
                if (got < 0)
                    return got;
                if (size_t(got) != want)
                    return -EIO;
            } else {
                const auto decoded = decode(index);
                if (!decoded)
                    return -EIO;
                std::memcpy(into + done, decoded->data() + within, want);
            }
            done += want;
        }
        return int64_t(done);
    }

private:
    using Block = std::shared_ptr<const std::vector<char>>;

    // Decoded length of a chunk: m_chunkBytes, except the last, which holds what remains. Size
    // 100000 in 65536-byte chunks gives 34464 for chunk 1.
    uint64_t bytesOf(uint64_t index) const
    {
        return std::min<uint64_t>(m_chunkBytes, m_size - index * m_chunkBytes);
    }

    // Chunk `index`, decoded; null when it is damaged.
    Block decode(uint64_t index) const
    {
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
                if (it->first == index) {
                    // A hit moves to the front, keeping the list most-recently-used first, so
                    // pop_back below drops the least recently used.
                    m_kept.splice(m_kept.begin(), m_kept, it);
                    return it->second;
                }
        }
        // Decoding runs outside the lock, so two threads missing the same chunk may both decode
        // and insert it.
        const Chunk& chunk = m_chunks[size_t(index)];
        std::vector<char> packed(chunk.stored);
        if (readFully(m_fd, packed.data(), packed.size(), chunk.at) != int64_t(packed.size()))
            return nullptr;
        auto out = std::make_shared<std::vector<char>>(size_t(bytesOf(index)));
        bool ok = false;
        if (chunk.kind == Zlib) {
            uLongf outBytes = uLongf(out->size());
            uLong inBytes = uLong(packed.size());
            // A chunk is damaged unless the decoder succeeds and fills out exactly, to
            // bytesOf(index).
            ok = ::uncompress2(reinterpret_cast<Bytef*>(out->data()), &outBytes,
                     reinterpret_cast<const Bytef*>(packed.data()), &inBytes)
                    == Z_OK
                && outBytes == out->size();
        } else {
            // Stored with its first three bytes ("BZh") changed.
            if (packed.size() >= 3)
                std::memcpy(packed.data(), "BZh", 3);
            // Same exact-length rule as zlib; the two zero arguments ask for bzip2's normal, quiet
            // decoder.
            unsigned int outBytes = unsigned(out->size());
            ok = ::BZ2_bzBuffToBuffDecompress(
                     out->data(), &outBytes, packed.data(), unsigned(packed.size()), 0, 0)
                    == BZ_OK
                && outBytes == out->size();
        }
        if (!ok)
            return nullptr;
        const std::lock_guard lock(m_mutex);
        m_kept.emplace_front(index, out);
        if (m_kept.size() > KeptChunks)
            m_kept.pop_back();
        return out;
    }

    // Enough for two threads reading on where each stopped.
    static constexpr size_t KeptChunks = 4;

    int m_fd;
    std::vector<Chunk> m_chunks;
    uint32_t m_chunkBytes;
    uint64_t m_size;
    mutable std::mutex m_mutex;
    mutable std::list<std::pair<uint64_t, Block>> m_kept;
};

// found defaults to Isz; the password case passes IszPassword so callers can tell it apart.
Error refused(const std::string& path, const std::string& why, Found found = Found::Isz)
{
    Error e { ErrorKind::Malformed,
        "%1 is an UltraISO compressed image (ISZ) that cannot be read: " + why, path };
    e.found = found;
    return e;
}

} // namespace

// Every count and offset from the header or table is checked against fileBytes or a limit before
// use. Those checks subtract from fileBytes rather than add to offsets, so none can wrap.
Result<std::shared_ptr<const ImageBytes>> openIsz(
    int fd, uint64_t fileBytes, const std::string& path)
{
    unsigned char h[HeaderBytes];
    if (readFully(fd, reinterpret_cast<char*>(h), sizeof h, 0) != int64_t(sizeof h)
        || std::memcmp(h, "IsZ!", 4) != 0)
        return refused(path, "its header is cut short");
    if (h[16] != 0)
        return refused(path, "it is protected by a password", Found::IszPassword);
    // size cannot overflow: sectorBytes fits in 16 bits and sectors in 32.
    const uint64_t sectorBytes = le(h + 10, 2), sectors = le(h + 12, 4);
    const uint64_t count = le(h + 25, 4), chunkBytes = le(h + 29, 4);
    const int pointerBytes = h[33];
    const uint64_t tableAt = le(h + 35, 4), segmentsAt = le(h + 39, 4), dataAt = le(h + 43, 4);
    if (segmentsAt != 0)
        return refused(
            path, "it is split into several files (.isz, .i01...); join them in UltraISO");
    const uint64_t size = sectorBytes * sectors;
    if (sectorBytes < 512 || sectorBytes > 4096 || size > caps::DecodedBytes || dataAt > fileBytes)
        return refused(path, "its header is damaged");

    std::vector<Chunk> chunks;
    if (tableAt == 0) {
        // No table: the image is stored as it is.
        if (size > fileBytes - dataAt)
            return refused(path, "it is cut short");
        // Raw data becomes Stored chunks of IszChunkBytes, so 20 MiB of data gives pieces of 16
        // MiB and 4 MiB.
        const uint64_t piece = caps::IszChunkBytes;
        for (uint64_t at = 0; at < size; at += piece)
            chunks.push_back({ dataAt + at, uint32_t(std::min(piece, size - at)), Stored });
        return std::shared_ptr<const ImageBytes>(
            std::make_shared<IszBytes>(fd, std::move(chunks), uint32_t(piece), size));
    }
    // count must be exactly enough chunks for size. With size 100000 and chunks of 65536, only
    // count 2 passes; with size 0, the added 1 lets a single chunk pass.
    if (pointerBytes < 1 || pointerBytes > 8 || chunkBytes < 2048
        || chunkBytes > caps::IszChunkBytes || count > caps::IszChunks || count * chunkBytes < size
        || (count - 1) * chunkBytes >= size + (size == 0))
        return refused(path, "its header is damaged");
    const uint64_t tableBytes = count * uint64_t(pointerBytes);
    if (tableAt > fileBytes || tableBytes > fileBytes - tableAt)
        return refused(path, "its table of chunks is cut short");
    std::vector<unsigned char> table(static_cast<size_t>(tableBytes), 0);
    if (readFully(fd, reinterpret_cast<char*>(table.data()), table.size(), tableAt)
        != int64_t(table.size()))
        return refused(path, "its table of chunks cannot be read");
    for (size_t i = 0; i < table.size(); ++i)
        table[i] ^= TableKey[i % 4];
    chunks.reserve(size_t(count));
    // Chunks lie back to back from dataAt in table order, so each one's offset is the sum of the
    // stored lengths before it.
    uint64_t at = dataAt;
    // With 3-byte entries kindShift is 22: entry 0x400010 is kind 1 (Stored) with 16 stored bytes.
    const int kindShift = pointerBytes * 8 - 2;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = le(table.data() + i * pointerBytes, pointerBytes);
        const uint8_t kind = uint8_t(entry >> kindShift & 3);
        const uint64_t stored = entry & ((uint64_t(1) << kindShift) - 1);
        const uint64_t decoded = std::min<uint64_t>(chunkBytes, size - i * chunkBytes);
        if (kind == Zeros) {
            // Zeros chunks take no room in the file, so at does not move.
            chunks.push_back({ at, 0, Zeros });
            continue;
        }
        // Stored chunks hold exactly what they decode to; a compressed one is
        // never much larger.
        if ((kind == Stored && stored != decoded) || stored > 2 * chunkBytes + 4096
            || stored > fileBytes - std::min(at, fileBytes))
            return refused(path, "its table of chunks is damaged, or it is cut short");
        chunks.push_back({ at, uint32_t(stored), kind });
        at += stored;
    }
    return std::shared_ptr<const ImageBytes>(
        std::make_shared<IszBytes>(fd, std::move(chunks), uint32_t(chunkBytes), size));
}

} // namespace disc::image
