#include "Settings.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace platform::settings {

namespace {
const QString DiscFolderKey = QStringLiteral("disc/folder");
const QString MutedKey = QStringLiteral("music/muted");
const QString FullScreenKey = QStringLiteral("screen/fullScreen");

QSettings open() { return QSettings(file(), QSettings::IniFormat); }

// A disc's key in the file: a hash of what it is known by (a path or bytes
// of its files, which need not make a name QSettings keeps as it is).
QString zoomKey(const std::string& disc)
{
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(disc), QCryptographicHash::Sha256);
    return QStringLiteral("zoom/") + QString::fromLatin1(hash.toHex().left(32));
}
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

double zoom(const std::string& disc)
{
    bool ok = false;
    const double factor = open().value(zoomKey(disc)).toDouble(&ok);
    // A value edited by hand, or made by another version, is kept in bounds.
    return ok && std::isfinite(factor) ? std::clamp(factor, MinZoom, MaxZoom) : 1.0;
}

void setZoom(const std::string& disc, double factor)
{
    QSettings settings = open();
    if (std::abs(factor - 1.0) < 1e-6)
        settings.remove(zoomKey(disc));
    else
        settings.setValue(zoomKey(disc), std::round(std::clamp(factor, MinZoom, MaxZoom) * 1000) / 1000);
}

} // namespace platform::settings
