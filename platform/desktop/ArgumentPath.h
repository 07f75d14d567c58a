#pragma once

#include <QString>

namespace platform {

// A path given as bytes (a command-line argument), usable by every file
// function: bytes that are not valid UTF-8 cannot pass through a QString, so
// the file or folder they name is opened once and reached through its
// /proc/self/fd link for the rest of the run. Valid text is used as it is.
QString pathFromArgument(const char* bytes);

// The bytes naming a path for another program: a /proc/self/fd link (see
// pathFromArgument) means nothing to a child, so it becomes the real path
// it leads to.
QByteArray pathForChild(const QString& path);

} // namespace platform
