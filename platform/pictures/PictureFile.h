#pragma once

#include "JpegDecoder.h"
#include "gfx/Bitmap.h"
#include "disc/Disc.h"
#include "disc/Result.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads a JPEG (our decoder), BMP or PNG file of a disc (as disc::Disc finds
// it) into a 24-bit bitmap. Error texts name the file. Files beyond
// disc::limits::PictureFileBytes and pictures beyond pictureSizeAllowed are
// refused before they are decoded.
disc::Result<gfx::Bitmap> loadPicture(const disc::Disc& disc, std::string_view relative);
// A picture file's bytes decoded; errors name it as `shown`.
disc::Result<gfx::Bitmap> decodePicture(const std::string& bytes, const std::string& shown);

// Reads a file that must be a JPEG, whatever its content turns out to be.
disc::Result<gfx::Bitmap> loadJpeg(const disc::Disc& disc, std::string_view relative);

// Starts reading and decoding the JPEGs at `relatives` on the disc, in turn,
// on a thread of their own, so that a screen's pictures are ready when the
// screen asks for them: the next loadPicture() or loadJpeg() of one of them
// takes its result instead of reading the file, if the file is as it was
// then. Needs no application object; a file that is not a JPEG is left to
// the load itself.
void prefetchPictures(const disc::Disc& disc, const std::vector<std::string>& relatives);

// Writes a 24-bit RGB PNG; false when the file cannot be written.
bool savePng(const gfx::Bitmap& bitmap, const QString& path);

} // namespace platform
