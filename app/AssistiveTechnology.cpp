#include "AssistiveTechnology.h"

#include <QAccessible>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace assistive {

namespace {

const char* const RendererAccessibility = "--force-renderer-accessibility";

// The AT-SPI bus's own status, as the desktop's accessibility switch and
// the screen readers set it.
bool busSaysEnabled()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QStringLiteral("org.a11y.Bus");
    if (!bus.interface()->isServiceRegistered(service))
        return false;
    for (const char* property : { "ScreenReaderEnabled", "IsEnabled" }) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.a11y.Status") << QString::fromLatin1(property);
        // A bus that does not answer at once counts as no one listening.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool())
            return true;
    }
    return false;
}

} // namespace

bool listening()
{
    // Qt's own switch for desktops whose tools do not set the bus's status.
    return QAccessible::isActive() || qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
        || busSaysEnabled();
}

void prepareWebEngine()
{
    if (!listening())
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(RendererAccessibility))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += RendererAccessibility;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace assistive
