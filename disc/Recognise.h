#pragma once

#include "Result.h"

#include <cstdint>
#include <string>

// Files people take for disc images that the readers do not take: told by
// their first bytes or their volume recognition sectors, so that the message
// names what the file is instead of only saying what it is not.
namespace disc::image {

// Why the opened file `fd` (`fileBytes` long) at `path` is no disc image the
// readers take: an Error naming `path`, with `found` set when the file was
// recognised.
Error unrecognised(int fd, uint64_t fileBytes, const std::string& path);

// The error for a disc of audio tracks alone, named by the sheet at `path`.
Error audioDisc(const std::string& path);

} // namespace disc::image
