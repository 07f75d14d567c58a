#pragma once

#include <QApplication>

#include <functional>

namespace platform {
class MediaPlayer;
}

// The application object. Its notify() is the general error handler: an
// error that leaves an event handler is shown in a modal box, and nothing
// crosses Qt's event loop.
class DiscApplication : public QApplication {
    Q_OBJECT
public:
    DiscApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error's text the way the general handler does.
    static void showError(const QString& text);
    // Runs code outside any event handler under the same handler; false when
    // it failed.
    static bool guarded(const std::function<void()>& code);

    // The program's music: the main menu's player, while the menu is open.
    // M on every screen reaches it here, turning it off or on; the choice is
    // kept for the next start. False when there is no music to turn.
    static void setMusic(platform::MediaPlayer* player);
    static bool toggleMute();
};
