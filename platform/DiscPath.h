#pragma once

#include <QString>

namespace platform {

// Joins a Windows-style relative path ("BGPIC\main.jpg") to a folder and
// finds it without regard to letter case, one component at a time, so a disc
// mounted as bgpic/MAIN.JPG works. A component that cannot be found is kept
// as written, so the result still names the file in error messages.
QString resolvePath(const QString& folder, const QString& relative);

} // namespace platform
