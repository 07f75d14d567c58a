#pragma once

#include <QString>

namespace platform {

// Hands documents, web addresses and programs to the desktop and forgets
// them: nothing is waited for, examined or reported. The one exception is a
// Windows program (.exe) on a desktop that cannot run one: the user is told,
// and offered the program's folder.
class Launcher {
public:
    // Opens a target (an absolute path or a web address) with the desktop's
    // opener; `verb` is empty or "open" and means the same here.
    static void shellOpen(const QString& target, const QString& verb = {});

    // Starts a program, optionally followed by arguments. Windows programs
    // (.exe) go to the desktop's opener, so Wine runs them where installed.
    static void runCommandLine(const QString& commandLine);

    // Whether the desktop can run Windows programs: Wine on PATH, or an
    // application registered for their content types.
    static bool canRunWindowsPrograms();
};

} // namespace platform
