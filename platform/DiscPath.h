#pragma once

#include <QString>

namespace platform {

// Joins a Windows-style relative path ("BGPIC\main.jpg") to a folder and
// finds it without regard to letter case, one component at a time, so a disc
// mounted as bgpic/MAIN.JPG works. A component that cannot be found is kept
// as written, so the result still names the file in error messages.
QString resolvePath(const QString& folder, const QString& relative);

// A path given as bytes (a command-line argument), usable by every file
// function: bytes that are not valid UTF-8 cannot pass through a QString, so
// the file or folder they name is opened once and reached through its
// /proc/self/fd link for the rest of the run. Valid text is used as it is.
QString pathFromArgument(const char* bytes);

} // namespace platform
