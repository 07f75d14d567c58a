#pragma once

#include <QFunctionPointer>
#include <QString>

namespace platform {

// The program's modules are libraries it opens when they are first needed
// (the web engine, the music player), so that starting it does not load
// everything they link. Returns the entry point `entry` of the module file
// `fileName`, searched beside the program, where the package installs it and
// in the build tree; null when no copy can be loaded, with the reasons in
// `why`.
QFunctionPointer resolveModuleEntry(const QString& fileName, const char* entry, QString* why);

} // namespace platform
