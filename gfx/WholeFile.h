#pragma once

#include "Result.h"

#include <cstdint>
#include <string>

namespace gfx {

// Reads a whole file into memory, refusing one larger than `cap` bytes before
// reading it. Errors name the file: "Cannot open file P", "Cannot read file P:
// reason", or "P is too large (N bytes, at most M)".
Result<std::string> readWholeFile(const std::string& path, uint64_t cap);

// Whether a failure of readWholeFile was the size cap.
bool isTooLarge(const std::string& error);

} // namespace gfx
