#include "PictureFile.h"

#include "JpegDecoder.h"
#include "QtAdapters.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace platform {

namespace {

// The whole file, or the error text naming it.
gfx::Result<QByteArray> readFile(const QString& path)
{
    using R = gfx::Result<QByteArray>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return R::failure("Cannot open file " + path.toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return R::failure("Cannot read file " + path.toStdString());
    return bytes;
}

std::span<const uint8_t> asBytes(const QByteArray& bytes)
{
    return { reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()) };
}

} // namespace

gfx::Result<gfx::Bitmap> loadJpeg(const QString& path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return gfx::Result<gfx::Bitmap>::failure(bytes.error());
    return decodeJpeg(asBytes(*bytes), path.toStdString());
}

gfx::Result<gfx::Bitmap> loadPicture(const QString& path)
{
    using R = gfx::Result<gfx::Bitmap>;
    auto file = readFile(path);
    if (!file)
        return R::failure(file.error());
    const QByteArray& bytes = *file;
    if (looksLikeJpeg(asBytes(bytes)))
        return decodeJpeg(asBytes(bytes), path.toStdString());

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !gfx::Bitmap::sizeAllowed(size.width(), size.height()))
        return R::failure(path.toStdString() + ": picture is too large");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return R::failure(path.toStdString() + " is not a picture that can be read ("
                          + reader.errorString().toStdString() + ")");
    if (!gfx::Bitmap::sizeAllowed(image.width(), image.height()))
        return R::failure(path.toStdString() + ": picture is too large");
    return fromQImage(image);
}

bool savePng(const gfx::Bitmap& bitmap, const QString& path)
{
    return toQImage(bitmap).convertToFormat(QImage::Format_RGB888).save(path, "PNG");
}

} // namespace platform
