/*
 * Presents a zisofs-compressed file as its inflated bytes. open checks the header via readHeader,
 * its size against the directory's and that the block table fits, then wraps the stored file in
 * InflatedFile. Its readAt walks the range block by block, while inflated reads each block's two
 * table pointers, inflates the zlib stream between them and caches the last block under m_mutex.
 */
#include "Zisofs.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>
#include <zlib.h>

namespace disc::zisofs {

namespace {

constexpr unsigned char Magic[8] = { 0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07 };
constexpr uint32_t HeaderBytes = 16;

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

Error damaged(const std::string& shown, const std::string& why)
{
    return Error { ErrorKind::Unreadable,
        "Cannot read file %1: its compressed data is damaged (" + why + ")", shown };
}

class InflatedFile final : public File {
public:
    InflatedFile(std::shared_ptr<const File> stored, Header header, std::string shown)
        : m_stored(std::move(stored))
        , m_header(header)
        , m_shown(std::move(shown))
    { }

    uint64_t size() const override { return m_header.size; }

    Result<size_t> readAt(uint64_t offset, char* into, size_t length) const override
    {
        if (offset >= m_header.size)
            return size_t(0);
        length = static_cast<size_t>(std::min<uint64_t>(length, m_header.size - offset));
        size_t done = 0;
        std::vector<char> block;
        while (done < length) {
            const uint64_t at = offset + done;
            // With 32768-byte blocks, offset 40000 is byte 7232 of block 1, so at most 25536 bytes
            // come from it before block 2 is read from byte 0.
            const uint64_t index = at / m_header.blockBytes;
            const size_t within = static_cast<size_t>(at % m_header.blockBytes);
            const auto got = inflated(index, block);
            if (!got)
                return got.failureDetails();
            if (within >= block.size())
                return damaged(m_shown, "a block is short");
            const size_t n = std::min(length - done, block.size() - within);
            std::memcpy(into + done, block.data() + within, n);
            done += n;
        }
        return done;
    }

private:
    // Block `index`, inflated into `out`: the last one read is kept, as
    // readers often take a block in small pieces.
    Result<bool> inflated(uint64_t index, std::vector<char>& out) const
    {
        {
            const std::lock_guard lock(m_mutex);
            // An empty m_last means nothing is cached, since m_lastIndex starts at 0 and no real
            // block is empty; the lock is not held while inflating, so other readers are not
            // blocked meanwhile.
            if (m_lastIndex == index && !m_last.empty()) {
                out = m_last;
                return true;
            }
        }
        // Only the last block is shorter: 100000 bytes in 32768-byte blocks leave 1696 for block
        // 3.
        const uint64_t expected
            = std::min<uint64_t>(m_header.blockBytes, m_header.size - index * m_header.blockBytes);
        unsigned char pointers[8];
        // Entries index and index + 1 give the block's start and end in the stored bytes.
        const uint64_t pointerAt = m_header.headerBytes + index * 4;
        const auto read = m_stored->readAt(pointerAt, reinterpret_cast<char*>(pointers), 8);
        if (!read)
            return read.failureDetails();
        if (*read != 8)
            return damaged(m_shown, "its block table is cut short");
        const uint32_t from = le32(pointers), to = le32(pointers + 4);
        const uint64_t tableEnd = pointerAt + 8;
        // The start may not point back into the entries just read, and the end must lie within the
        // stored file.
        if (to < from || from < tableEnd || to > m_stored->size())
            return damaged(m_shown, "a block lies outside it");
        out.assign(static_cast<size_t>(expected), '\0');
        if (from != to) { // equal pointers: a block of zeros
            // A zlib stream never takes much more room than what it holds.
            if (uint64_t(to - from) > 2 * uint64_t(m_header.blockBytes) + 1024)
                return damaged(m_shown, "a block is too large");
            std::vector<char> packed(to - from);
            const auto got = m_stored->readAt(from, packed.data(), packed.size());
            if (!got)
                return got.failureDetails();
            if (*got != packed.size())
                return damaged(m_shown, "a block is cut short");
            // Exactly expected bytes must come out; Z_BUF_ERROR, where the output was too small or
            // the input ran out, is reported as a wrong size, and other failures as a stream that
            // does not inflate.
            uLongf outBytes = static_cast<uLongf>(expected);
            uLong inBytes = static_cast<uLong>(packed.size());
            const int status = ::uncompress2(reinterpret_cast<Bytef*>(out.data()), &outBytes,
                reinterpret_cast<const Bytef*>(packed.data()), &inBytes);
            if (status != Z_OK || outBytes != expected)
                return damaged(m_shown,
                    status == Z_OK || status == Z_BUF_ERROR ? "a block inflates to the wrong size"
                                                            : "a block does not inflate");
        }
        // Only a block inflated in full replaces the cache; a failure leaves it as it was.
        const std::lock_guard lock(m_mutex);
        m_last = out;
        m_lastIndex = index;
        return true;
    }

    std::shared_ptr<const File> m_stored;
    Header m_header;
    std::string m_shown;
    mutable std::mutex m_mutex;
    mutable std::vector<char> m_last;
    mutable uint64_t m_lastIndex = 0;
};

} // namespace

bool readHeader(const File& stored, Header& header)
{
    unsigned char head[HeaderBytes];
    const auto read = stored.readAt(0, reinterpret_cast<char*>(head), sizeof head);
    if (!read || *read != sizeof head || std::memcmp(head, Magic, sizeof Magic) != 0)
        return false;
    // The header-size byte must be 4 (times four bytes) and the block-size byte 15 to 17, so 16
    // gives 65536-byte blocks; the size is the 32-bit little-endian value at byte 8.
    if (head[12] * 4u != HeaderBytes || head[13] < 15 || head[13] > 17)
        return false;
    header.size = le32(head + 8);
    header.headerBytes = HeaderBytes;
    header.blockBytes = 1u << head[13];
    return true;
}

Result<std::shared_ptr<const File>> open(
    std::shared_ptr<const File> stored, uint64_t size, const std::string& shown)
{
    Header header;
    if (!readHeader(*stored, header))
        return damaged(shown, "its header is not a compressed file's");
    if (header.size != size)
        return damaged(shown,
            "it says " + std::to_string(header.size) + " bytes, the disc " + std::to_string(size));
    // N blocks need N + 1 pointers: 100000 bytes in 32768-byte blocks are 4 blocks needing 16 + 5
    // * 4 = 36 stored bytes, and an empty file still needs one entry.
    const uint64_t blocks = (size + header.blockBytes - 1) / header.blockBytes;
    if (header.headerBytes + (blocks + 1) * 4 > stored->size())
        return damaged(shown, "its block table is cut short");
    return std::shared_ptr<const File>(
        std::make_shared<InflatedFile>(std::move(stored), header, shown));
}

} // namespace disc::zisofs
