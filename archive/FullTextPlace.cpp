// Where a disc's full-text index lives: shipped on the disc, beside an
// image, or in the user's cache; and the one a search uses.
#include "FullText.h"

#include "FullTextFormat.h"
#include "disc/Cache.h"
#include "disc/CacheFolder.h"
#include "disc/Disc.h"
#include "disc/Layout.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace archive {

using namespace format;

disc::Result<std::string> shippedIndexDir(const disc::Disc& disc)
{
    // An image's index is read from a copy taken out of it, folder and all.
    if (disc.isImage()) {
        auto copied = disc.localPath(std::string(disc::layout::ShippedFullText) + "/" + StampFile, true);
        if (!copied)
            return copied.failureDetails();
        return copied->substr(0, copied->size() - std::strlen(StampFile) - 1);
    }
    // Not there yet is where one would be made; a link leaving the disc is
    // no place for it.
    const auto found = disc.find(disc::layout::ShippedFullText);
    if (found)
        return disc.root() + found->path;
    if (found.errorKind() == disc::ErrorKind::Missing)
        return disc.shownPath(disc::layout::ShippedFullText);
    return found.failureDetails();
}

namespace {

// A shipped index is a dozen files; a folder of thousands is no index of ours.
constexpr size_t MaxShippedIndexFiles = 1000;

// The user's cache folder for an archive already identified.
std::string cacheFor(const std::string& id)
{
    return disc::cacheFolder() + '/' + id;
}

// Whether nothing in a shipped index's folder is a link. buildFullTextIndex
// makes none; one would hand Xapian a file from outside the disc to read.
bool holdsNoLinks(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    size_t files = 0;
    for (fs::recursive_directory_iterator it(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_symlink(ec) || ++files > MaxShippedIndexFiles)
            return false;
    return !ec;
}

} // namespace

std::string besideImageDir(const disc::Disc& disc)
{
    return disc.root() + ".fulltext";
}

std::string cachedIndexDir(const disc::Disc& disc)
{
    return cacheFor(archiveId(disc));
}

disc::Result<std::shared_ptr<FullTextIndex>> openFullTextIndex(const disc::Disc& disc, bool build,
                                                              const BuildProgress& progress)
{
    const std::string id = archiveId(disc);
    if (const auto dir = shippedIndexDir(disc); dir && holdsNoLinks(*dir))
        if (auto shipped = FullTextIndex::open(*dir, id, &disc))
            return shipped;
    // An image's index made by disctool lies beside it.
    if (disc.isImage())
        if (auto beside = FullTextIndex::open(besideImageDir(disc), id, &disc))
            return beside;
    const std::string cache = cacheFor(id); // the disc is listed once, for the id
    disc::cache::markUsed(cache); // the cache keeps what was used last
    auto cached = FullTextIndex::open(cache, id, &disc);
    if (cached || !build)
        return cached;
    // Damaged, unfinished or missing: never trusted, made again.
    if (auto built = buildFullTextIndex(disc, cache, progress); !built)
        return built.failureDetails();
    return FullTextIndex::open(cache, id, &disc);
}

} // namespace archive
