#include "DiscPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

namespace platform {

QString resolvePath(const QString& folder, const QString& relative)
{
    QString path = folder;
    if (path.endsWith('\\'))
        path.chop(1);
    if (!path.endsWith('/'))
        path += '/';
    QString rel = relative;
    rel.replace('\\', '/');
    const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
    bool found = true;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString name = part;
        if (found && !QFileInfo::exists(path + part)) {
            found = false;
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries)
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    name = entry;
                    found = true;
                    break;
                }
        }
        path += name;
        if (i + 1 < parts.size() || rel.endsWith('/'))
            path += '/';
    }
    return path;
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
