/*
 * Wraps disc::resolvePath for Qt strings, converting with the local file-name encoding in both
 * directions. It also handles argument paths whose bytes cannot survive as text: they are opened
 * and reached through a /proc/self/fd link, which pathForChild turns back into the real path for
 * another program.
 */
#include "DiscPath.h"

#include "DiscError.h"
#include "ErrorText.h"
#include "disc/Path.h"

#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <memory>

namespace platform {

disc::Result<QString> findOnDisc(const QString& folder, const QString& relative)
{
    const auto found = disc::resolvePath(QFile::encodeName(folder).toStdString(), QFile::encodeName(relative).toStdString());
    if (!found)
        return found.failureDetails();
    return QFile::decodeName(QByteArray::fromStdString(*found));
}

QString resolvePath(const QString& folder, const QString& relative)
{
    const auto found = disc::resolvePath(QFile::encodeName(folder).toStdString(), QFile::encodeName(relative).toStdString());
    if (found)
        return QFile::decodeName(QByteArray::fromStdString(*found));
    // Only a path leading outside the disc throws. Any other failure hands on the path from the
    // failure details, so the reader's own message names it.
    if (found.errorKind() == disc::ErrorKind::OutsideDisc)
        throw DiscError(errorText(found));
    return QFile::decodeName(QByteArray::fromStdString(found.failureDetails().path));
}

QString pathFromArgument(const char* bytes)
{
    const QByteArray raw(bytes);
    const QString text = QFile::decodeName(raw);
    // The decoded text encodes back to the same bytes only when decoding lost nothing.
    if (QFile::encodeName(text) == raw)
        return text;
    // O_PATH opens without reading, and the descriptor is never closed here, since the link
    // depends on it.
    const int fd = ::open(bytes, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return text; // names nothing: the caller's message says so
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

QByteArray pathForChild(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (!bytes.startsWith("/proc/self/fd/"))
        return bytes;
    // realpath allocates with malloc, hence std::free. If it fails, the link bytes are returned as
    // they are.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(bytes.constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : bytes;
}

} // namespace platform
