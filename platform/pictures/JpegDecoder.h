#pragma once

#include "gfx/Bitmap.h"
#include "disc/Result.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Decodes a JPEG straight to 24-bit BGR. Every libjpeg warning counts as an
// error, so a truncated or damaged file is refused rather than shown grey.
// `name` is the file the bytes came from, as the file system names it: the
// error's path.
disc::Result<gfx::Bitmap> decodeJpeg(std::span<const uint8_t> data, const std::string& name);

// Whether a picture of this size may be read for a screen
// (disc::limits::ScreenPictureSide and ScreenPicturePixels).
bool pictureSizeAllowed(int64_t width, int64_t height);

bool looksLikeJpeg(std::span<const uint8_t> data);

} // namespace platform
