#include "RegistryValue.h"

#include "platform/adapters/DiscError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

QString RegistryValue::settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/zent.conf");
}

const QString& RegistryValue::zentData()
{
    static const QString data = QStringLiteral("\"asgqb5140\"");
    return data;
}

void RegistryValue::writeZent()
{
    const QString path = settingsFile();
    const QFileInfo file(path);
    // Opening the key: the folder must exist or be made, and the file be writable.
    if (!QDir().mkpath(file.absolutePath()))
        return;
    if (file.exists() ? !file.isWritable() : !QFileInfo(file.absolutePath()).isWritable())
        return;
    QSettings settings(path, QSettings::IniFormat);
    const QString key = QStringLiteral("Software/zent/Zent");
    // Most starts find the value already there: the file is left as it is
    // (writing it costs the start a lock file and a sync).
    if (settings.status() == QSettings::NoError && settings.value(key) == zentData())
        return;
    settings.setValue(key, zentData());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw DiscError(QStringLiteral("Failed to set data for 'Zent'"));
}

} // namespace platform
