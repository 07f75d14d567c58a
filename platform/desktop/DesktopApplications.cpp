/*
 * Answers whether any application is registered for the given MIME types by reading XDG files. It
 * checks mimeapps.list in each configuration folder, then, in each data folder's applications
 * directory, the mimeapps.list, defaults.list and mimeinfo.cache lists and each .desktop entry's
 * MimeType line. The first match ends the search, and a file that cannot be opened counts as no
 * match.
 */
#include "DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace platform {

namespace {

QStringList split(const QByteArray& value, const QString& fallback)
{
    // An unset or empty variable gives the XDG default; folders are colon-separated, and empty
    // entries are dropped.
    const QString v = qEnvironmentVariableIsEmpty(value) ? fallback : qEnvironmentVariable(value);
    return v.split(':', Qt::SkipEmptyParts);
}

QString home() { return QDir::homePath(); }

// A mimeapps.list or mimeinfo.cache line "type=a.desktop;..." for one of
// the types that names at least one application.
bool lists(const QString& file, const QStringList& types)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString section;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // A section header line sets the current section; only lines under [Removed Associations]
        // are ignored, since those take associations away.
        if (line.startsWith('[')) {
            section = line;
            continue;
        }
        if (section == QLatin1String("[Removed Associations]"))
            continue;
        const qsizetype equals = line.indexOf('=');
        // For example, "application/pdf=reader.desktop;" matches the type application/pdf, but
        // "application/pdf=" with no application after it does not. Types compare exactly, after
        // trimming.
        if (equals > 0 && types.contains(line.left(equals))
            && !line.mid(equals + 1).split(';', Qt::SkipEmptyParts).isEmpty())
            return true;
    }
    return false;
}

bool desktopEntryHandles(const QString& file, const QStringList& types)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("MimeType=")))
            continue;
        // mid(9) skips the nine characters of "MimeType=".
        for (const QString& type : line.mid(9).split(';', Qt::SkipEmptyParts))
            if (types.contains(type))
                return true;
    }
    return false;
}

} // namespace

bool hasApplicationFor(const QStringList& types)
{
    // The home folder's entries come first, then the system folders, following XDG precedence.
    QStringList configDirs = split("XDG_CONFIG_HOME", home() + "/.config");
    configDirs += split("XDG_CONFIG_DIRS", "/etc/xdg");
    QStringList dataDirs = split("XDG_DATA_HOME", home() + "/.local/share");
    dataDirs += split("XDG_DATA_DIRS", "/usr/local/share:/usr/share");

    for (const QString& dir : configDirs)
        if (lists(dir + "/mimeapps.list", types))
            return true;
    for (const QString& dir : dataDirs) {
        const QString apps = dir + "/applications";
        if (lists(apps + "/mimeapps.list", types) || lists(apps + "/defaults.list", types)
            || lists(apps + "/mimeinfo.cache", types))
            return true;
        // Only desktop entries lying directly in the applications folder are read, not those in
        // subfolders.
        const QStringList entries = QDir(apps).entryList({ "*.desktop" }, QDir::Files);
        for (const QString& entry : entries)
            if (desktopEntryHandles(apps + '/' + entry, types))
                return true;
    }
    return false;
}

} // namespace platform
