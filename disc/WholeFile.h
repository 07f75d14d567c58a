#pragma once

#include "Result.h"

#include <cstdint>
#include <string>

namespace disc {

// Reads a whole file into memory, refusing one larger than `cap` bytes before
// reading it. Errors name the file (%1, with `path` as given): "Cannot open
// file %1" (Missing or Unreadable), "Cannot read file %1: reason"
// (Unreadable), or "%1 is too large (N bytes, at most M)" (TooLarge).
Result<std::string> readWholeFile(const std::string& path, uint64_t cap);

} // namespace disc
