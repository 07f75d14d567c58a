#pragma once

#include "Result.h"

#include <cstdint>
#include <functional>
#include <string>

// Disc images passed around packed in a .zip, .7z or .rar archive. They are
// unpacked once, with libarchive, into the user's cache, and opened from
// there; the archive itself is only read.
namespace disc {

// How far unpacking has got, in bytes of the archive read; returning false
// stops it (nothing half-made is left).
using Progress = std::function<bool(uint64_t done, uint64_t total)>;

// Whether the file is a .zip, .7z or .rar archive, told by its first bytes.
bool isPackedImage(const std::string& path);

// The image file inside the archive at `path`, unpacked into
// $XDG_CACHE_HOME/discfront/images/<key>/ unless it is there already from the
// same archive (the same real path, size and modification time). The
// archive's files are taken out by their names alone (never into another
// folder); a .cue, .ccd or .mds among them is the image, else the largest
// file. Errors name the archive.
Result<std::string> unpackImage(const std::string& path, const Progress& progress);

} // namespace disc
