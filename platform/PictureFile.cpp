#include "PictureFile.h"

#include "JpegDecoder.h"
#include "QtAdapters.h"

#include "gfx/Limits.h"
#include "gfx/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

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

// Pictures being decoded ahead of their use, one after another on one
// thread. A screen asks for one or two; the list is bounded all the same.
constexpr size_t MostPrefetched = 4;

using Decoded = std::optional<gfx::Result<gfx::Bitmap>>; // empty: not a JPEG

struct Prefetched {
    QString path;
    std::future<Decoded> picture;
};

std::mutex prefetchLock;
std::vector<Prefetched> prefetched;
std::vector<std::future<void>> prefetchers; // waited for at exit

Decoded decodeIfJpeg(const QString& path)
{
    auto bytes = gfx::readWholeFile(QFile::encodeName(path).toStdString(), limits::PictureFileBytes);
    if (!bytes)
        return gfx::Result<gfx::Bitmap>(bytes.failureDetails());
    if (!looksLikeJpeg(asBytes(*bytes)))
        return std::nullopt;
    return decodeJpeg(asBytes(*bytes), path.toStdString());
}

// The prefetched picture of `path`, if one was started and it is a JPEG.
Decoded takePrefetched(const QString& path)
{
    std::future<Decoded> picture;
    {
        std::lock_guard lock(prefetchLock);
        const auto it = std::find_if(prefetched.begin(), prefetched.end(),
                                     [&](const Prefetched& p) { return p.path == path; });
        if (it == prefetched.end())
            return std::nullopt;
        picture = std::move(it->picture);
        prefetched.erase(it);
    }
    return picture.get();
}

} // namespace

void prefetchPictures(const QStringList& paths)
{
    std::lock_guard lock(prefetchLock);
    auto promises = std::make_shared<std::vector<std::pair<QString, std::promise<Decoded>>>>();
    for (const QString& path : paths) {
        if (prefetched.size() >= MostPrefetched
            || std::any_of(prefetched.begin(), prefetched.end(), [&](const Prefetched& p) { return p.path == path; }))
            continue;
        std::promise<Decoded> promise;
        prefetched.push_back({ path, promise.get_future() });
        promises->emplace_back(path, std::move(promise));
    }
    if (promises->empty())
        return;
    prefetchers.push_back(std::async(std::launch::async, [promises] {
        for (auto& [path, promise] : *promises)
            promise.set_value(decodeIfJpeg(path));
    }));
}

gfx::Result<gfx::Bitmap> loadJpeg(const QString& path)
{
    if (Decoded picture = takePrefetched(path))
        return std::move(*picture);
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.failureDetails();
    return decodeJpeg(asBytes(*bytes), path.toStdString());
}

gfx::Result<gfx::Bitmap> loadPicture(const QString& path)
{
    using R = gfx::Result<gfx::Bitmap>;
    if (Decoded picture = takePrefetched(path))
        return std::move(*picture);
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
