/*
 * Decides whether a folder or opened disc holds a disc by looking for the main picture and button
 * map, and looks for one under the usual mount roots or in a command-line argument. holdsDisc()
 * and findDisc() build on missingDiscFiles(folder), which opens the folder as a disc::Disc.
 * discFromArgument() only checks that the path names an existing folder or file.
 */
#include "DiscLocation.h"

#include "disc/Layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace platform {

QStringList missingDiscFiles(const disc::Disc& disc)
{
    QStringList missing;
    for (const char* relative : { disc::layout::MainPicture, disc::layout::MainButtonMap })
        if (const auto found = disc.find(relative); !found || found->isFolder)
            missing << QString::fromLatin1(relative).replace('\\', '/');
    return missing;
}

QStringList missingDiscFiles(const QString& folder)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    const auto opened = disc::Disc::openFolder(path);
    // A folder that cannot be opened is checked through disc::Disc::absent(path) instead of
    // failing.
    return missingDiscFiles(opened ? *opened : disc::Disc::absent(path));
}

QStringList mediaRoots()
{
    const QString user = qEnvironmentVariable("USER");
    QStringList roots;
    // When USER is unset or empty, the user's own roots are skipped and only /media and /mnt are
    // searched.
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

QString discFromArgument(const QString& argument)
{
    const QUrl url(argument);
    QString path = argument;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        return {}; // another kind of address; one letter would be a drive
    const QFileInfo info(path);
    // A name that is neither a folder nor a file gives an empty result; otherwise the path is made
    // absolute.
    return info.isDir() || info.isFile() ? info.absoluteFilePath() : QString();
}

} // namespace platform
