#include "DiscLocation.h"

#include "DiscPath.h"
#include "disc/Layout.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform {

QStringList missingDiscFiles(const QString& folder)
{
    QStringList missing;
    for (const char* relative : { disc::layout::MainPicture, disc::layout::MainButtonMap })
        if (const auto found = findOnDisc(folder, QString::fromLatin1(relative)); !found || !QFileInfo(*found).isFile())
            missing << QString::fromLatin1(relative).replace('\\', '/');
    return missing;
}

QStringList mediaRoots()
{
    const QString user = qEnvironmentVariable("USER");
    QStringList roots;
    if (!user.isEmpty())
        roots << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    roots << QStringLiteral("/media") << QStringLiteral("/mnt");
    return roots;
}

QString findDisc(const QStringList& roots)
{
    for (const QString& root : roots) {
        const QDir dir(root);
        if (!dir.exists())
            continue;
        if (holdsDisc(root))
            return dir.absolutePath();
        // Only one level down: a mount point is a folder of the root, and a
        // deep search could wander into a large drive.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (holdsDisc(entry.absoluteFilePath()))
                return entry.absoluteFilePath();
    }
    return {};
}

QString folderFromArgument(const QString& argument)
{
    const QUrl url(argument);
    QString path = argument;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        return {}; // another kind of address; one letter would be a drive
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : QString();
}

} // namespace platform
