#include "PictureFile.h"

#include "JpegDecoder.h"
#include "QtAdapters.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace platform {

gfx::Result<gfx::Bitmap> loadPicture(const QString& path)
{
    using R = gfx::Result<gfx::Bitmap>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return R::failure("Cannot open file " + path.toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return R::failure("Cannot read file " + path.toStdString());
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                        static_cast<size_t>(bytes.size()));
    if (looksLikeJpeg(data))
        return decodeJpeg(data, path.toStdString());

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
