#pragma once

#include "Result.h"

#include <cstdint>
#include <string>

namespace gfx {

// Reads a whole file into memory, refusing one larger than `cap` bytes before
// reading it. Errors name the file: "Cannot open file P" (Missing or
// Unreadable), "Cannot read file P: reason" (Unreadable), or "P is too large
// (N bytes, at most M)" (TooLarge).
Result<std::string> readWholeFile(const std::string& path, uint64_t cap);

} // namespace gfx
