/*
 * Serves reads of a disc file through one cached block of at most BlockBytes, starting at a
 * multiple of BlockBytes. readData() refills the block from disc::File::readAt whenever the
 * position falls outside it. It copies from the block in a loop until the request is met, the file
 * ends or a read fails.
 */
#include "DiscFileDevice.h"

#include "ErrorText.h"

#include <algorithm>

namespace platform {

namespace {
// Large enough that a decoder's small reads are served from memory, small
// enough to cost nothing for a page's style sheet.
constexpr qint64 BlockBytes = 64 * 1024;
} // namespace

DiscFileDevice::DiscFileDevice(std::shared_ptr<const disc::File> file, QObject* parent)
    : QIODevice(parent)
    , m_file(std::move(file))
{
    // Opened at construction so readers can use it at once; read-only because writeData() refuses
    // every write.
    open(QIODevice::ReadOnly);
}

qint64 DiscFileDevice::size() const
{
    return static_cast<qint64>(m_file->size());
}

bool DiscFileDevice::seek(qint64 pos)
{
    // Seeking to exactly size() is allowed, leaving the device at its end; negative or larger
    // positions are refused.
    return pos >= 0 && pos <= size() && QIODevice::seek(pos);
}

qint64 DiscFileDevice::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 at = pos() + done;
        if (at >= size())
            break;
        if (m_blockStart < 0 || at < m_blockStart || at >= m_blockStart + m_block.size()) {
            // For example, at = 70000 gives start = 65536, and the block holds up to 65536 bytes,
            // or only what the file has left past that point.
            const qint64 start = at - at % BlockBytes;
            m_block.resize(std::min(BlockBytes, size() - start));
            const auto read = m_file->readAt(static_cast<uint64_t>(start), m_block.data(), static_cast<size_t>(m_block.size()));
            if (!read) {
                m_blockStart = -1;
                setErrorString(errorText(read));
                // Bytes already copied are still returned; -1, with the error text set, comes back
                // only when nothing was read, and m_blockStart = -1 makes the next read fetch
                // again.
                return done ? done : -1;
            }
            m_block.resize(static_cast<qsizetype>(*read));
            m_blockStart = start;
            // readAt may give fewer bytes than asked; an empty block means the file ends before
            // size() says it does.
            if (m_block.isEmpty())
                break; // the file ended early
        }
        const qint64 offset = at - m_blockStart;
        const qint64 n = std::min(maxSize - done, m_block.size() - offset);
        if (n <= 0)
            break;
        std::copy_n(m_block.constData() + offset, n, data + done);
        done += n;
    }
    return done;
}

} // namespace platform
