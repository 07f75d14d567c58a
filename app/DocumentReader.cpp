/*
 * Reports whether the desktop has any application registered for PDF files. It gathers the XDG
 * configuration and data folders from the environment, with the standard defaults. It returns true
 * at the first association list or desktop entry that names application/pdf. Every file is opened
 * read-only, and one that cannot be opened counts as no match.
 */
#include "DocumentReader.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// An unset or empty variable takes the fallback. For example, with no XDG_DATA_DIRS,
// "/usr/local/share:/usr/share" gives two folders, and doubled colons give no empty entries.
QStringList split(const QByteArray& value, const QString& fallback)
{
    const QString v = qEnvironmentVariableIsEmpty(value) ? fallback : qEnvironmentVariable(value);
    return v.split(':', Qt::SkipEmptyParts);
}

QString home() { return QDir::homePath(); }

// A mimeapps.list or mimeinfo.cache line "application/pdf=a.desktop;..."
// that names at least one application.
bool listsPdf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString section;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith('[')) {
            section = line;
            continue;
        }
        // Entries under [Removed Associations] take an application away, so they must not count as
        // registering one.
        if (section == QLatin1String("[Removed Associations]"))
            continue;
        if (line.startsWith(QLatin1String("application/pdf="))) {
            // Sixteen is the length of "application/pdf=". A line such as "application/pdf=;"
            // names nobody and is passed over.
            const QString apps = line.mid(16);
            if (!apps.split(';', Qt::SkipEmptyParts).isEmpty())
                return true;
        }
    }
    return false;
}

bool desktopEntryHandlesPdf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Nine is the length of "MimeType=".
        if (line.startsWith(QLatin1String("MimeType=")) && line.mid(9).split(';').contains(QLatin1String("application/pdf")))
            return true;
    }
    return false;
}

} // namespace

bool documentReaderInstalled()
{
    // Configuration folders are searched before data folders, and the first match ends the search.
    QStringList configDirs = split("XDG_CONFIG_HOME", home() + "/.config");
    configDirs += split("XDG_CONFIG_DIRS", "/etc/xdg");
    QStringList dataDirs = split("XDG_DATA_HOME", home() + "/.local/share");
    dataDirs += split("XDG_DATA_DIRS", "/usr/local/share:/usr/share");

    for (const QString& dir : configDirs)
        if (listsPdf(dir + "/mimeapps.list"))
            return true;
    for (const QString& dir : dataDirs) {
        const QString apps = dir + "/applications";
        if (listsPdf(apps + "/mimeapps.list") || listsPdf(apps + "/defaults.list")
            || listsPdf(apps + "/mimeinfo.cache"))
            return true;
        const QStringList entries = QDir(apps).entryList({ "*.desktop" }, QDir::Files);
        for (const QString& entry : entries)
            if (desktopEntryHandlesPdf(apps + '/' + entry))
                return true;
    }
    return false;
}
