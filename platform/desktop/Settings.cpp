#include "Settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace platform::settings {

namespace {
const QString DiscFolderKey = QStringLiteral("disc/folder");
const QString MutedKey = QStringLiteral("music/muted");
const QString FullScreenKey = QStringLiteral("screen/fullScreen");

QSettings open() { return QSettings(file(), QSettings::IniFormat); }
} // namespace

QString file()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/discfront/discfront.conf");
}

QString discFolder() { return open().value(DiscFolderKey).toString(); }

void setDiscFolder(const QString& folder) { open().setValue(DiscFolderKey, folder); }

bool muted() { return open().value(MutedKey, false).toBool(); }

void setMuted(bool muted) { open().setValue(MutedKey, muted); }

bool fullScreen() { return open().value(FullScreenKey, false).toBool(); }

void setFullScreen(bool on) { open().setValue(FullScreenKey, on); }

} // namespace platform::settings
