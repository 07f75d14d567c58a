#pragma once

#include "JpegDecoder.h"
#include "gfx/Bitmap.h"
#include "gfx/Result.h"

#include <QString>

namespace platform {

// Reads a JPEG (our decoder), BMP or PNG file into a 24-bit bitmap. Error
// texts name the file. Files beyond limits::PictureFileBytes and pictures
// beyond pictureSizeAllowed are refused before they are decoded.
gfx::Result<gfx::Bitmap> loadPicture(const QString& path);

// Reads a file that must be a JPEG, whatever its content turns out to be.
gfx::Result<gfx::Bitmap> loadJpeg(const QString& path);

// Writes a 24-bit RGB PNG; false when the file cannot be written.
bool savePng(const gfx::Bitmap& bitmap, const QString& path);

} // namespace platform
