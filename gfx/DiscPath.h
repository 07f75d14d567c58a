#pragma once

#include <string>
#include <string_view>

namespace gfx {

// Joins a Windows-style relative path ("BGPIC\main.jpg") to a folder and
// finds it without regard to the case of ASCII letters, one component at a
// time, so a disc mounted as bgpic/MAIN.JPG works. Names are bytes, as the
// file system holds them (a double-byte character is never folded). A
// component that cannot be found is kept as written, so the result still
// names the file in error messages.
std::string resolveIgnoringCase(std::string_view folder, std::string_view relative);

} // namespace gfx
