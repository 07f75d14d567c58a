#pragma once

#include <QString>

namespace platform {

// Hands documents, web addresses and programs to the desktop and forgets
// them: nothing is waited for, examined or reported.
class Launcher {
public:
    // Opens a target (an absolute path or a web address) with the desktop's
    // opener; `verb` is empty or "open" and means the same here.
    static void shellOpen(const QString& target, const QString& verb = {});

    // Starts a program, optionally followed by arguments. Windows programs
    // (.exe) go to the desktop's opener, so Wine runs them where installed.
    static void runCommandLine(const QString& commandLine);
};

} // namespace platform
