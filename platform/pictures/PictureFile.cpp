#include "PictureFile.h"

#include "JpegDecoder.h"
#include "QtAdapters.h"

#include "disc/Disc.h"
#include "disc/Limits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace {

// A picture file of a disc.
struct Where {
    disc::Disc disc;
    std::string name; // the disc path

    bool operator==(const Where& other) const { return name == other.name && disc.identity() == other.disc.identity(); }
    // How messages name it.
    std::string shown() const { return disc.shownPath(name); }
    // The whole file, or the error naming it.
    disc::Result<std::string> read() const { return disc.readWhole(name, disc::limits::PictureFileBytes); }
};

std::span<const uint8_t> asBytes(const std::string& bytes)
{
    return { reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() };
}

// Pictures being decoded ahead of their use, one after another on one
// thread. A screen asks for one or two; beyond these the oldest is dropped.
constexpr size_t MostPrefetched = 4;

// What a file was when it was read: a picture decoded ahead stands for the
// file only while it is unchanged (a screen that failed may leave one
// behind, and the disc's files may be replaced meanwhile).
struct FileStamp {
    bool exists = false;
    int64_t size = 0;
    int64_t modified = 0; // as the disc tells it (disc::Entry)
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const Where& where)
{
    const auto found = where.disc.find(where.name);
    if (!found)
        return {};
    return { true, static_cast<int64_t>(found->size), found->modified };
}

using Picture = std::optional<disc::Result<gfx::Bitmap>>; // empty: not a JPEG, or not prefetched

struct Decoded {
    FileStamp stamp;
    Picture picture;
};

struct Prefetched {
    Where where;
    std::future<Decoded> decoded;
};

std::mutex prefetchLock;
std::vector<Prefetched> prefetched;
std::vector<std::future<void>> prefetchers; // the running ones, waited for at exit

Decoded decodeIfJpeg(const Where& where)
{
    Decoded d;
    d.stamp = stampOf(where); // before reading: a change while reading shows
    auto bytes = where.read();
    if (!bytes)
        d.picture = disc::Result<gfx::Bitmap>(bytes.failureDetails());
    else if (looksLikeJpeg(asBytes(*bytes)))
        d.picture = decodeJpeg(asBytes(*bytes), where.shown());
    return d;
}

// The prefetched picture of `where`, if one was started, it is a JPEG and
// the file is as it was read.
Picture takePrefetched(const Where& where)
{
    std::future<Decoded> decoded;
    {
        std::lock_guard lock(prefetchLock);
        const auto it = std::find_if(prefetched.begin(), prefetched.end(),
                                     [&](const Prefetched& p) { return p.where == where; });
        if (it == prefetched.end())
            return std::nullopt;
        decoded = std::move(it->decoded);
        prefetched.erase(it);
    }
    Decoded d = decoded.get();
    if (d.stamp != stampOf(where))
        return std::nullopt;
    return std::move(d.picture);
}

void prefetch(const std::vector<Where>& wheres)
{
    std::lock_guard lock(prefetchLock);
    auto promises = std::make_shared<std::vector<std::pair<Where, std::promise<Decoded>>>>();
    for (const Where& where : wheres) {
        if (std::any_of(prefetched.begin(), prefetched.end(), [&](const Prefetched& p) { return p.where == where; }))
            continue;
        if (prefetched.size() >= MostPrefetched)
            prefetched.erase(prefetched.begin());
        std::promise<Decoded> promise;
        prefetched.push_back({ where, promise.get_future() });
        promises->emplace_back(where, std::move(promise));
    }
    if (promises->empty())
        return;
    std::erase_if(prefetchers, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    prefetchers.push_back(std::async(std::launch::async, [promises] {
        for (auto& [where, promise] : *promises)
            promise.set_value(decodeIfJpeg(where));
    }));
}

// The picture decoded ahead, if it stands; else the file read and decoded
// now, as a JPEG whatever it holds when `jpegOnly`.
disc::Result<gfx::Bitmap> load(const Where& where, bool jpegOnly)
{
    if (Picture picture = takePrefetched(where))
        return std::move(*picture);
    auto bytes = where.read();
    if (!bytes)
        return bytes.failureDetails();
    return jpegOnly ? decodeJpeg(asBytes(*bytes), where.shown()) : decodePicture(*bytes, where.shown());
}

} // namespace

void prefetchPictures(const disc::Disc& disc, const std::vector<std::string>& relatives)
{
    std::vector<Where> wheres;
    for (const std::string& relative : relatives)
        wheres.push_back({ disc, relative });
    prefetch(wheres);
}

disc::Result<gfx::Bitmap> loadJpeg(const disc::Disc& disc, std::string_view relative)
{
    return load(Where { disc, std::string(relative) }, true);
}
disc::Result<gfx::Bitmap> loadPicture(const disc::Disc& disc, std::string_view relative)
{
    return load(Where { disc, std::string(relative) }, false);
}

disc::Result<gfx::Bitmap> decodePicture(const std::string& bytes, const std::string& shown)
{
    using R = disc::Result<gfx::Bitmap>;
    if (looksLikeJpeg(asBytes(bytes)))
        return decodeJpeg(asBytes(bytes), shown);

    QBuffer buffer;
    buffer.setData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !pictureSizeAllowed(size.width(), size.height()))
        return R::failure("%1: picture is too large", disc::ErrorKind::TooLarge, shown);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return R::failure("%1 is not a picture that can be read (" + reader.errorString().toStdString() + ")",
                          disc::ErrorKind::Malformed, shown);
    if (!pictureSizeAllowed(image.width(), image.height()))
        return R::failure("%1: picture is too large", disc::ErrorKind::TooLarge, shown);
    return fromQImage(image);
}

bool savePng(const gfx::Bitmap& bitmap, const QString& path)
{
    return toQImage(bitmap).convertToFormat(QImage::Format_RGB888).save(path, "PNG");
}

} // namespace platform
