#pragma once

#include "disc/Result.h"

#include <QString>

namespace platform {

// disc::resolvePath for Qt's strings: the file a disc path names, found
// without regard to letter case and never outside the disc's folder.
disc::Result<QString> findOnDisc(const QString& folder, const QString& relative);

// The path to hand a reader for a file of the disc: the file found, or, when
// there is none, the path as written, so that the reader's own message names
// it. A path that leads outside the disc is never handed on: it throws a
// DiscError saying so.
QString resolvePath(const QString& folder, const QString& relative);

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
