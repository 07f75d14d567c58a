#pragma once

#include "Disc.h"

#include <string>

namespace disc {

// A name for the disc taken from what it holds, not where it is: the same
// disc as a folder, as an image of any kind, on any drive, has the same one
// (for what is kept about the reader's use of it). Made from the disc's key
// files (the archive's indexes and the menus' button maps): their sizes and
// their first and last 64 KiB. Empty when the disc holds none of them.
std::string contentIdentity(const Disc& disc);

} // namespace disc
