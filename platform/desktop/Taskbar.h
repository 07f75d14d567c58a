#pragma once

#include <QList>
#include <QProcess>

#include <memory>

namespace platform {

// The desktop's panels (X11 dock windows) stand in for the Windows taskbar.
// Found by walking the window tree from the root, which works with or
// without a window manager. On Wayland, or with no dock, nothing happens.
class Taskbar {
public:
    Taskbar();
    ~Taskbar();

    // Hides every dock window. A guard process shows them again if this
    // program dies before it does so itself.
    void hide();
    // Shows every dock window.
    void show();

    static QList<unsigned long> findDocks();
    static void setDocksVisible(const QList<unsigned long>& docks, bool visible);

    // Body of the guard process: waits for the end of its standard input (the
    // program ended, however it ended), then maps the given windows again.
    static int runGuard(const QList<unsigned long>& docks);

private:
    std::unique_ptr<QProcess> m_guard;
};

} // namespace platform
