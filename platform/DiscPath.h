#pragma once

#include <QString>

namespace platform {

// gfx::resolveIgnoringCase for Qt's strings: a disc path found without
// regard to letter case.
QString resolvePath(const QString& folder, const QString& relative);

// A path given as bytes (a command-line argument), usable by every file
// function: bytes that are not valid UTF-8 cannot pass through a QString, so
// the file or folder they name is opened once and reached through its
// /proc/self/fd link for the rest of the run. Valid text is used as it is.
QString pathFromArgument(const char* bytes);

} // namespace platform
