#include "PictureFile.h"

#include "JpegDecoder.h"
#include "QtAdapters.h"

#include "gfx/Limits.h"
#include "gfx/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace platform {

namespace {

// The whole file, or the error text naming it.
gfx::Result<std::string> readFile(const QString& path)
{
    return gfx::readWholeFile(QFile::encodeName(path).toStdString(), limits::PictureFileBytes);
}

std::span<const uint8_t> asBytes(const std::string& bytes)
{
    return { reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() };
}

} // namespace


gfx::Result<gfx::Bitmap> loadJpeg(const QString& path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.failureDetails();
    return decodeJpeg(asBytes(*bytes), path.toStdString());
}

gfx::Result<gfx::Bitmap> loadPicture(const QString& path)
{
    using R = gfx::Result<gfx::Bitmap>;
    auto file = readFile(path);
    if (!file)
        return file.failureDetails();
    const std::string& bytes = *file;
    if (looksLikeJpeg(asBytes(bytes)))
        return decodeJpeg(asBytes(bytes), path.toStdString());

    QBuffer buffer;
    buffer.setData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !pictureSizeAllowed(size.width(), size.height()))
        return R::failure(path.toStdString() + ": picture is too large", gfx::ErrorKind::TooLarge);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return R::failure(path.toStdString() + " is not a picture that can be read ("
                          + reader.errorString().toStdString() + ")");
    if (!pictureSizeAllowed(image.width(), image.height()))
        return R::failure(path.toStdString() + ": picture is too large", gfx::ErrorKind::TooLarge);
    return fromQImage(image);
}

bool savePng(const gfx::Bitmap& bitmap, const QString& path)
{
    return toQImage(bitmap).convertToFormat(QImage::Format_RGB888).save(path, "PNG");
}

} // namespace platform
