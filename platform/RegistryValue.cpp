/*
 * Writes one fixed, quoted value under the key Software/zent/Zent in an INI file in the user's
 * configuration folder. writeZent() first makes sure the folder exists and can be written to, and
 * returns quietly when it cannot. It throws a DiscError only when saving the value itself fails.
 */
#include "RegistryValue.h"

#include "DiscError.h"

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
    // An existing file must itself be writable, while a file not yet made needs a writable folder
    // to be created in.
    if (file.exists() ? !file.isWritable() : !QFileInfo(file.absolutePath()).isWritable())
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Software/zent/Zent"), zentData());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw DiscError(QStringLiteral("Failed to set data for 'Zent'"));
}

} // namespace platform
