#include "PictureFile.h"

#include "JpegDecoder.h"
#include "QtAdapters.h"

#include "disc/Limits.h"
#include "disc/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace platform {

namespace {

// The whole file, or the error text naming it.
disc::Result<std::string> readFile(const QString& path)
{
    return disc::readWholeFile(QFile::encodeName(path).toStdString(), disc::limits::PictureFileBytes);
}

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
    int64_t modified = 0; // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { true, static_cast<int64_t>(st.st_size),
             static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec };
}

using Picture = std::optional<disc::Result<gfx::Bitmap>>; // empty: not a JPEG, or not prefetched

struct Decoded {
    FileStamp stamp;
    Picture picture;
};

struct Prefetched {
    QString path;
    std::future<Decoded> decoded;
};

std::mutex prefetchLock;
std::vector<Prefetched> prefetched;
std::vector<std::future<void>> prefetchers; // the running ones, waited for at exit

Decoded decodeIfJpeg(const QString& path)
{
    Decoded d;
    d.stamp = stampOf(path); // before reading: a change while reading shows
    auto bytes = readFile(path);
    if (!bytes)
        d.picture = disc::Result<gfx::Bitmap>(bytes.failureDetails());
    else if (looksLikeJpeg(asBytes(*bytes)))
        d.picture = decodeJpeg(asBytes(*bytes), QFile::encodeName(path).toStdString());
    return d;
}

// The prefetched picture of `path`, if one was started, it is a JPEG and
// the file is as it was read.
Picture takePrefetched(const QString& path)
{
    std::future<Decoded> decoded;
    {
        std::lock_guard lock(prefetchLock);
        const auto it = std::find_if(prefetched.begin(), prefetched.end(),
                                     [&](const Prefetched& p) { return p.path == path; });
        if (it == prefetched.end())
            return std::nullopt;
        decoded = std::move(it->decoded);
        prefetched.erase(it);
    }
    Decoded d = decoded.get();
    if (d.stamp != stampOf(path))
        return std::nullopt;
    return std::move(d.picture);
}

} // namespace

void prefetchPictures(const QStringList& paths)
{
    std::lock_guard lock(prefetchLock);
    auto promises = std::make_shared<std::vector<std::pair<QString, std::promise<Decoded>>>>();
    for (const QString& path : paths) {
        if (std::any_of(prefetched.begin(), prefetched.end(), [&](const Prefetched& p) { return p.path == path; }))
            continue;
        if (prefetched.size() >= MostPrefetched)
            prefetched.erase(prefetched.begin());
        std::promise<Decoded> promise;
        prefetched.push_back({ path, promise.get_future() });
        promises->emplace_back(path, std::move(promise));
    }
    if (promises->empty())
        return;
    std::erase_if(prefetchers, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    prefetchers.push_back(std::async(std::launch::async, [promises] {
        for (auto& [path, promise] : *promises)
            promise.set_value(decodeIfJpeg(path));
    }));
}

disc::Result<gfx::Bitmap> loadJpeg(const QString& path)
{
    if (Picture picture = takePrefetched(path))
        return std::move(*picture);
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.failureDetails();
    return decodeJpeg(asBytes(*bytes), QFile::encodeName(path).toStdString());
}

disc::Result<gfx::Bitmap> loadPicture(const QString& path)
{
    using R = disc::Result<gfx::Bitmap>;
    if (Picture picture = takePrefetched(path))
        return std::move(*picture);
    auto file = readFile(path);
    if (!file)
        return file.failureDetails();
    const std::string& bytes = *file;
    if (looksLikeJpeg(asBytes(bytes)))
        return decodeJpeg(asBytes(bytes), QFile::encodeName(path).toStdString());

    QBuffer buffer;
    buffer.setData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !pictureSizeAllowed(size.width(), size.height()))
        return R::failure("%1: picture is too large", disc::ErrorKind::TooLarge, QFile::encodeName(path).toStdString());
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return R::failure("%1 is not a picture that can be read (" + reader.errorString().toStdString() + ")",
                          disc::ErrorKind::Malformed, QFile::encodeName(path).toStdString());
    if (!pictureSizeAllowed(image.width(), image.height()))
        return R::failure("%1: picture is too large", disc::ErrorKind::TooLarge, QFile::encodeName(path).toStdString());
    return fromQImage(image);
}

bool savePng(const gfx::Bitmap& bitmap, const QString& path)
{
    return toQImage(bitmap).convertToFormat(QImage::Format_RGB888).save(path, "PNG");
}

} // namespace platform
