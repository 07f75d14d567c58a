#pragma once

#include "disc/Disc.h"
#include "gfx/Bitmap.h"

#include <QByteArray>
#include <QString>

#include <string_view>

// The disc the program shows: the folder of the running program unless the
// command line named another folder or a disc image. Every screen reads its
// files through it, by the paths of disc::layout.
const disc::Disc& applicationDisc();
void setApplicationDisc(const disc::Disc& disc);
// The disc at `path`, a folder or a disc image. An image packed in an
// archive is unpacked first, with its progress shown when the application
// has windows.
disc::Result<disc::Disc> openDisc(const QString& path);
// Opens the folder as the application disc (an empty or missing folder is
// one with no files: every screen then says what it misses).
void setApplicationFolder(const QString& folder);

namespace appdisc {

// A disc path given as the screens hold it (a layout name, a game's name).
inline std::string path(const QString& relative) { return relative.toLocal8Bit().toStdString(); }

// How messages name a file of the disc.
QString shownPath(std::string_view relative);

// A file's bytes, at most `cap`; throws a DiscError saying why not.
QByteArray read(std::string_view relative, uint64_t cap);

// A picture file (JPEG by its contents, or BMP); throws a DiscError saying
// why it cannot be shown.
gfx::Bitmap picture(std::string_view relative);

// Hands a file of the disc to the desktop's opener (Launcher::shellOpen):
// a missing one is named in a message; one that leads outside the disc, or
// cannot be taken out of an image, throws a DiscError. `withFolder` takes
// its folder along, as a program that needs the files beside it does. A
// Windows program (.exe) runs with Wine instead, from the disc as drive D:
// (platform::runWindowsProgram), which says itself what goes wrong.
void open(std::string_view relative, bool withFolder = false);
// The same for a program run by its path (Launcher::runCommandLine).
void run(std::string_view relative);

} // namespace appdisc
