/*
 * Sets up the application object: the screens' Windows font faces map to desktop Chinese fonts,
 * every event runs under one catch-all that shows errors in a box, and a shared player pointer
 * lets any screen toggle mute.
 */
#include "DiscApplication.h"

#include "platform/adapters/DiscError.h"
#include "platform/desktop/MediaPlayer.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/Settings.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

DiscApplication::DiscApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The screens name the Windows Chinese faces; on Linux the desktop's
    // Chinese fonts stand in for them.
    const QStringList chinese { QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Droid Sans Fallback"), QStringLiteral("DejaVu Sans") };
    for (const char* face : { "SimSun", "SimHei", "LiSu", "MS Sans Serif" })
        QFont::insertSubstitutions(QString::fromLatin1(face), chinese);
}

void DiscApplication::showError(const QString& text)
{
    platform::MessageBoxes::current().show(QApplication::activeWindow(), text,
                                           QApplication::applicationDisplayName(),
                                           platform::BoxIcon::Error, platform::BoxButtons::Ok);
}

// Returns true only when the code finishes; a DiscError is shown by its own text, other exceptions
// by what() read as UTF-8, and anything else by a fixed text, each giving false.
bool DiscApplication::guarded(const std::function<void()>& code)
{
    try {
        code();
        return true;
    } catch (const platform::DiscError& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("Unknown error"));
    }
    return false;
}

bool DiscApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    // An event whose handler throws is reported as unhandled, since handled keeps its false.
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

namespace {

QPointer<platform::MediaPlayer>& music()
{
    // The QPointer turns null when the player is destroyed, so toggleMute returns false after the
    // menu closes instead of reaching a freed player.
    static QPointer<platform::MediaPlayer> player;
    return player;
}

} // namespace

void DiscApplication::setMusic(platform::MediaPlayer* player)
{
    music() = player;
}

bool DiscApplication::toggleMute()
{
    platform::MediaPlayer* player = music();
    if (!player)
        return false;
    player->setMuted(!player->isMuted());
    // Stores what the player reports after the change.
    platform::settings::setMuted(player->isMuted());
    return true;
}
