#include "DiscPath.h"

#include "gfx/DiscPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

namespace platform {

QString resolvePath(const QString& folder, const QString& relative)
{
    return QFile::decodeName(QByteArray::fromStdString(
        gfx::resolveIgnoringCase(QFile::encodeName(folder).toStdString(), QFile::encodeName(relative).toStdString())));
}

QString pathFromArgument(const char* bytes)
{
    const QByteArray raw(bytes);
    const QString text = QFile::decodeName(raw);
    if (QFile::encodeName(text) == raw)
        return text;
    const int fd = ::open(bytes, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return text; // names nothing: the caller's message says so
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace platform
