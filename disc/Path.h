#pragma once

#include "disc/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Paths on a disc. A disc is untrusted: every name it gives (an index row, a
// link in a page, a shipped index entry) is resolved here, and nothing it
// names may lead outside the disc's folder, whether by an absolute path, by
// ".." or by a symbolic link.
namespace disc {

// The longest relative path a disc may name; real ones are below 100 bytes.
inline constexpr size_t MaxRelativePathBytes = 4096;

// Finds the file or folder a disc path names below the disc's folder. The
// path is Windows-style or not ("BGPIC\main.jpg", "DATA/2002/htm/x.htm");
// each name is found without regard to the case of ASCII letters, so a disc
// copied as bgpic/MAIN.JPG works. Names are bytes, as the file system holds
// them (a double-byte character is never folded).
//
// On success, the path to open: the folder as given joined with the names as
// found. It exists, and its real location (links followed) lies inside the
// folder's real location. Otherwise an error whose path is the folder joined
// with the path as written, and whose kind is
//   Missing     when nothing has that name ("Cannot open file %1"), or
//   OutsideDisc when the path is absolute, climbs above the folder with "..",
//               or leads outside it through a link ("Cannot open file %1: it
//               leads outside the disc"), or
//   Unreadable  when a link on the way leads round in a loop.
disc::Result<std::string> resolvePath(std::string_view folder, std::string_view relative);

// The names of a disc path, in order: separators '/' or '\\', "." left out,
// ".." taking back the name before it. OutsideDisc (naming `shown`) for an
// absolute path, a drive letter, a NUL or ".." above the top; Missing for a
// path beyond MaxRelativePathBytes. Every kind of disc splits paths so.
disc::Result<std::vector<std::string>> namesOf(std::string_view relative, const std::string& shown);

// The path as written below the folder, separators made '/', for messages
// about a file that is missing or refused.
std::string writtenPath(std::string_view folder, std::string_view relative);

// Whether `path` (an absolute path with no "." or ".." names) lies inside the
// folder whose real location is `realRoot`, once its links are followed.
bool liesInside(const std::string& realRoot, const std::string& path);

} // namespace disc

namespace disc {

// Opens the plain file a disc path names (see resolvePath) for reading, and
// refuses one larger than `cap` bytes: a file descriptor the caller closes.
// A folder, a pipe or a device is Unreadable; too large is TooLarge.
disc::Result<int> openFile(std::string_view folder, std::string_view relative, uint64_t cap);

} // namespace disc
