#pragma once

#include "disc/Disc.h"
#include "disc/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace menu {

// One button of a button map file. Fields not yet read when loading stopped
// stay 0 or empty.
struct ButtonBlock {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string cmdLine; // at most 21 bytes, as stored in the button entry
    std::string hint;    // code page 936 bytes
    size_t cmdLineBytes = 0; // the command line's length in the file, before the cut
};

// A button map file as the menu reads it.
struct ButtonMap {
    // Why loading stopped, if it did: Missing (the menu's own message),
    // Malformed (no header: nothing read), BadValue (a line is not a number:
    // the blocks before it are kept), or Unreadable / TooLarge.
    std::optional<disc::Error> error;
    bool stoppedBy(disc::ErrorKind kind) const { return error && error->kind == kind; }
    int32_t count = 0;  // the count line as read; 0 when loading stopped before it
    // The menu's ButtonCount: the count, a negative one taken as 0.
    int32_t buttonCount() const { return count < 0 ? 0 : count; }
    std::vector<ButtonBlock> blocks; // the buttons built, in file order
    bool capped = false; // the count asked for more than disc::limits::MaxButtons
    int64_t blocksInFile = 0; // blocks in the file with at least their Left line, built or not
    int32_t errorLine = 0;    // the 1-based line where loading stopped, if it stopped at one

    static constexpr size_t CmdLineSize = 21;
    static const char* const MissingMessage;
    static const char* const BadHeaderMessage;
};

// Reads the bytes of a button map file. Blocks are read until the end of the
// file (or byte 26); blocks past the count, or past disc::limits::MaxButtons, are
// checked but not built.
ButtonMap readButtonMap(std::span<const uint8_t> bytes);
// The same from a file of a disc; a missing file and a read error (also a
// file beyond disc::limits::ButtonMapBytes) are reported as such.
ButtonMap readButtonMapFile(const disc::Disc& disc, std::string_view relative);

// Integer syntax of the file: leading blanks, a sign, decimal or "$"/"0x"
// hexadecimal, nothing after the number, 32-bit.
std::optional<int32_t> parseInteger(std::string_view text);

} // namespace menu
