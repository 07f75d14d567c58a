/*
 * Keeps the folder the disc's files are read from: a folder that has been set, made absolute, wins
 * over the running program's folder, and every answer ends with a slash.
 */
#include "AppFolder.h"

#include "platform/DiscPath.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overridden()
{
    static QString folder;
    return folder;
}
} // namespace

QString applicationFolder()
{
    QString folder = overridden().isEmpty() ? QCoreApplication::applicationDirPath() : overridden();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

void setApplicationFolder(const QString& folder)
{
    overridden() = QDir(folder).absolutePath();
}

QString discFile(const QString& folder, const QString& relative)
{
    return platform::resolvePath(folder, relative);
}
