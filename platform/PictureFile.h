#pragma once

#include "JpegDecoder.h"
#include "gfx/Bitmap.h"
#include "disc/Result.h"

#include <QString>
#include <QStringList>

namespace platform {

// Reads a JPEG (our decoder), BMP or PNG file into a 24-bit bitmap. Error
// texts name the file. Files beyond disc::limits::PictureFileBytes and pictures
// beyond pictureSizeAllowed are refused before they are decoded.
disc::Result<gfx::Bitmap> loadPicture(const QString& path);

// Reads a file that must be a JPEG, whatever its content turns out to be.
disc::Result<gfx::Bitmap> loadJpeg(const QString& path);

// Starts reading and decoding the JPEGs at `paths`, in turn, on a thread of
// their own, so that a screen's pictures are ready when the screen asks for
// them: the next loadPicture() or loadJpeg() of one of the paths takes its
// result instead of reading the file, if the file is as it was then. Needs no application object; a file
// that is not a JPEG is left to the load itself.
void prefetchPictures(const QStringList& paths);

// Writes a 24-bit RGB PNG; false when the file cannot be written.
bool savePng(const gfx::Bitmap& bitmap, const QString& path);

} // namespace platform
