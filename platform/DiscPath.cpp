#include "DiscPath.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace platform
