#pragma once

#include "disc/Disc.h"

#include <QString>

#include <string_view>

namespace platform {

// Runs a Windows program of the disc (a game, an installer) with Wine,
// started by discfront itself, in a Wine prefix of discfront's own where
// drive D: is the disc: a CD-ROM drive with the disc's volume label and
// serial number, holding the disc's files (an image's are taken out once
// into the cache). The program starts as from the CD, by its path on D: and
// in its own folder there. The user's own Wine prefix is never used.
//
// The first launch makes the prefix, behind a progress dialog that can be
// cancelled. Whatever keeps the program from running (no Wine, no 32-bit
// Wine for a 32-bit program, an MS-DOS program, a program that ends at once
// with an error) is said in a message: nothing fails silently.
void runWindowsProgram(const disc::Disc& disc, std::string_view relative);

// Where discfront keeps its Wine prefix and the drive folders that make
// each disc its D: ($XDG_DATA_HOME/discfront/wine).
QString wineFolder();

} // namespace platform
