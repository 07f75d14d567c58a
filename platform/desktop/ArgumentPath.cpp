/*
 * Keeps command-line paths usable when their bytes are not valid text, by opening them with O_PATH
 * and working through the /proc/self/fd link. For child processes, such links are turned back into
 * real paths.
 */
#include "ArgumentPath.h"

#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <memory>

namespace platform {

QString pathFromArgument(const char* bytes)
{
    const QByteArray raw(bytes);
    const QString text = QFile::decodeName(raw);
    // If the decoded text encodes back to the same bytes, nothing was lost and the text is used
    // directly.
    if (QFile::encodeName(text) == raw)
        return text;
    // The descriptor is kept for the rest of the run so the link stays valid; O_CLOEXEC keeps
    // children from inheriting it.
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
    // When realpath() fails, the link's bytes are passed on unchanged.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(bytes.constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : bytes;
}

} // namespace platform
