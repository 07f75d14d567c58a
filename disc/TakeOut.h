#pragma once

#include "Disc.h"

#include <string>

namespace disc {

// Takes every folder and plain file of `disc` out into the folder `into`,
// which must not exist yet, for a program that needs the disc's whole tree
// on the file system (a Windows program run from an image). Links, and files
// the disc cannot open as plain files, are left out; a read error stops it.
// While it is written the tree is "<into>.new-<pid>", which the cache's
// keeper takes for one being made. The tree is written beside `into` and renamed into
// place when whole: `into` is complete or absent, never half made, also when
// `progress` stops it (Unreadable, "stopped"). Bounded by
// limits::image::TakeOutBytes and TakeOutFiles (TooLarge).
Result<bool> takeOut(const Disc& disc, const std::string& into, const Progress& progress = {});

} // namespace disc
