#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// Hands documents and web addresses to the desktop's opener (xdg-open) and
// forgets them. What is handed over is always one whole argument: a disc
// path is never split into a command line, and a file of the disc is never
// run by the program itself; the desktop decides what opens it. A file that
// is not there, and an opener that fails at once (nothing on the desktop
// opens such a file, no web browser), are said to the user. The disc's
// Windows programs go to Wine instead (see Wine.h).
class Launcher {
public:
    // Opens a target (an absolute path, or an http or https address) with
    // the desktop's opener; `verb` is empty or "open" and means the same here.
    static void shellOpen(const QString& target, const QString& verb = {});

    // A web page in the desktop's browser: a valid http or https address
    // with a host, written anew from its parsed form; anything else is
    // dropped.
    static void openWebAddress(const QUrl& url);

    // The disc's programs are named by their paths alone: the whole text is
    // the program's path, handed to the opener as shellOpen does.
    static void runCommandLine(const QString& commandLine);

    // How a file that is not there is said, by its path.
    static void sayMissing(const QString& path);
};

} // namespace platform
