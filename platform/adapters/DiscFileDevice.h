#pragma once

#include "disc/Disc.h"

#include <QIODevice>

#include <memory>

namespace platform {

// A file of a disc as a seekable, read-only QIODevice: what Qt's readers
// (the web view's replies, the music) take. Reads go to the disc in blocks,
// so a reader that asks for a few hundred bytes at a time (a media decoder)
// does not reach the disc, or an image, each time.
class DiscFileDevice : public QIODevice {
public:
    explicit DiscFileDevice(std::shared_ptr<const disc::File> file, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const disc::File> m_file;
    QByteArray m_block;        // the bytes last read from the file
    qint64 m_blockStart = -1;  // their place in the file
};

} // namespace platform
