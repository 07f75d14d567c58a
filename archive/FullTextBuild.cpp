// Building a disc's full-text index: the pages its index files list, read,
// turned into terms and written as shards that are merged into one Xapian
// database, in a new folder that takes the old one's place only when done.
#include "FullText.h"

#include "ArchiveIndex.h"
#include "FullTextFormat.h"
#include "FullTextLimits.h"
#include "PageText.h"
#include "SearchTerms.h"
#include "Sha256.h"
#include "disc/Disc.h"
#include "disc/Layout.h"
#include "disc/Limits.h"
#include "disc/Path.h"
#include "disc/Text936.h"

#include <xapian.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace archive {

using namespace format;
using namespace terms;

namespace {

// The postings of one shard of a build (some 35 pages of 4 KB; see
// buildFullTextIndex). Xapian holds a shard's changes in memory, in maps that
// grow slower to update the larger they are; more shards make a longer merge.
// For 10,000 pages: 47 s at 150,000, 54 s at 300,000, 59 s at 1,000,000.
constexpr size_t PostingsPerShard = 150'000;
// Where the shards are made, inside the new index's folder; removed once merged.
constexpr const char* ShardsFolder = "shards";
// A shard, or the merged index: not synced as it is written (the merged
// files are synced once, before the stamp that makes them an index), and
// with no term lists, as nothing here asks a document for its terms.
constexpr int NewDatabase = Xapian::DB_CREATE | Xapian::DB_NO_SYNC | Xapian::DB_NO_TERMLIST;
// Positions of the title and of the text are kept this far apart, so that
// no phrase runs from one into the other.
constexpr Xapian::termpos TitleGap = 100;

// What an older build left while it was writing; a folder holding it was ours.
constexpr const char* LeftoverFolder = "xapian.new";
// The archive id's length: 128 bits of SHA-256, beyond finding two discs that share one.
constexpr size_t IdHexDigits = 32;
// A year's folder of pages listed for case-insensitive lookups; past this many
// names a page not found as written is looked for on its own.
constexpr size_t MaxListedNames = 1 << 20;

// The pages of a year's folder (DATA\1999\htm), found as the disc finds
// them but with the folder listed once: a year of 2,000 pages copied in upper
// case ("99RJ001.HTM", as a plain ISO 9660 disc shows them) would otherwise
// cost 2,000 scans of 2,000 names.
class PageFolder {
public:
    PageFolder(const disc::Disc& disc, const disc::layout::Year& year)
        : m_disc(disc)
        , m_written(year.pageFolder)
    {
        const auto entries = disc.list(m_written, MaxListedNames);
        m_tooMany = !entries && entries.errorKind() == disc::ErrorKind::TooLarge;
        if (!entries)
            return;
        const auto folder = disc.find(m_written);
        const std::string prefix = folder ? folder->path + '/' : std::string();
        for (const disc::Entry& entry : *entries)
            if (!entry.isFolder)
                m_pages.try_emplace(text936::caseKey(entry.path),
                                    disc::Entry { prefix + entry.path, false, entry.size, entry.modified });
    }

    // The page a line of the index names ("99rj001;..": DATA\1999\htm\99rj001.htm),
    // if it is found on the disc: the first name in the folder equal to it
    // but for the case of ASCII letters, as the disc's own lookup would take it.
    std::optional<disc::Entry> find(std::string_view line) const
    {
        const std::string name = ArchiveIndex::pageFileOf(line);
        // A name with folders in it ("..\..\x") is rare: found on its own, as
        // is each page of a folder of more names than are listed.
        if (name.find_first_of("/\\") != std::string::npos || m_tooMany) {
            auto found = m_disc.find(m_written + name);
            if (!found || found->isFolder)
                return std::nullopt;
            return std::move(*found);
        }
        const auto it = m_pages.find(text936::caseKey(name));
        if (it == m_pages.end())
            return std::nullopt;
        return it->second;
    }

private:
    disc::Disc m_disc;
    std::string m_written;
    bool m_tooMany = false;
    std::unordered_map<std::string, disc::Entry> m_pages; // case key: the first page with it
};

// A page an index file lists: its year and title, and where it was found.
struct ListedPage {
    int year = 0;
    std::string title;    // code page 936, as the row holds it
    std::string relative; // the path below the disc, names as found; empty: missing, or it leads outside the disc
};

// What an index is made from, and the archive id that names it.
struct Listing {
    std::vector<ListedPage> pages;
    std::string id;
};

// The id hashes the five index files' bytes and, for each page they list,
// its name as found, its size and its modification time: two discs with the
// same index files but other pages are two archives, and a page changed
// since its index was made makes that index outdated. A page's text is not
// read (a stat each keeps this quick for 10,000 pages). Times are in whole
// seconds, as a CD-ROM keeps them, so that an index made before a disc was
// burned still matches its pages afterwards.
Listing listPages(const disc::Disc& disc)
{
    Listing listing;
    Sha256 hash;
    // Each field is preceded by its length: no two listings hash alike.
    auto field = [&hash](std::string_view bytes) {
        hash.add(std::to_string(bytes.size()));
        hash.add(":");
        hash.add(bytes);
    };
    for (const disc::layout::Year& year : disc::layout::Years) {
        field(std::to_string(year.year));
        const auto bytes = disc.readWhole(year.index, disc::limits::IndexFileBytes);
        if (!bytes) {
            field("none"); // a year without its index has no pages to find
            continue;
        }
        field("index");
        field(*bytes);
        ArchiveIndex index;
        index.loadBytes(*bytes);
        const PageFolder folder(disc, year);
        for (const std::string& line : index.lines()) {
            const std::string_view page = ArchiveIndex::pageNameOf(line);
            if (page.empty())
                continue;
            ListedPage listed { year.year, std::string(ArchiveIndex::titleOf(line)), {} };
            if (const auto found = folder.find(line)) {
                listed.relative = found->path;
                field(listed.relative);
                field(std::to_string(found->size));
                field(std::to_string(found->modified));
            } else {
                field(""); // no page is found under an empty name
            }
            listing.pages.push_back(std::move(listed));
        }
    }
    listing.id = hash.hex().substr(0, IdHexDigits);
    return listing;
}

disc::Error writeFailure(const std::string& dir, const std::string& why)
{
    return disc::Error { disc::ErrorKind::Unreadable, "cannot write the full-text index in %1: " + why, dir };
}

// A folder of the build that could not be made: told by the inner failure's
// kind and path, in the build's own words.
disc::Error folderFailure(const disc::Error& inner)
{
    return disc::Error { inner.kind, "cannot make the folder %1 for the full-text index", inner.path };
}

// Whether an existing folder may be replaced by a new index: it holds nothing
// but what buildFullTextIndex makes (or what an older, unfinished build
// left), and none of it is a link. Anything else is somebody's, and stays.
bool holdsOnlyAnIndex(const std::string& dir)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool ours = true;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if ((name != StampFile && name != DatabaseFolder && name != LeftoverFolder)
            || ::lstat((dir + '/' + entry->d_name).c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
            ours = false;
            break;
        }
    }
    ::closedir(d);
    return ours;
}

// A new folder, `prefix` and six random letters, made as mkdtemp makes one
// (never one that was there) but with the permissions the umask gives: an
// index shipped on a disc is read by every user.
disc::Result<std::string> freshFolder(const std::string& prefix)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix;
        for (int i = 0; i < 6; ++i)
            path += Letters[random() % (sizeof Letters - 1)];
        if (::mkdir(path.c_str(), 0777) == 0)
            return path;
        if (errno != EEXIST)
            return disc::Error { disc::ErrorKind::Unreadable, std::strerror(errno), path };
    }
    return disc::Error { disc::ErrorKind::Unreadable, "no free name beside it", prefix };
}

// Moves the finished index in `fresh` to `target`, in the same folder; the
// index that was there is removed only once the new one is in place. On
// Linux the two trade names in one step, so the target is never missing.
disc::Result<bool> putInPlace(const std::string& fresh, const std::string& target)
{
    const auto failed = [&](int error) { return writeFailure(target, std::strerror(error)); };
    std::error_code ec;
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (::rename(fresh.c_str(), target.c_str()) != 0)
            return failed(errno);
        return true;
    }
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        std::filesystem::remove_all(fresh, ec); // the old index, under the new one's former name
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed(errno);
    // A file system that cannot trade names: the old index is moved aside first.
    const auto aside = freshFolder(target + ".old-");
    if (!aside)
        return folderFailure(aside.failureDetails());
    if (::rename(target.c_str(), aside->c_str()) != 0) {
        const int error = errno;
        ::rmdir(aside->c_str());
        return failed(error);
    }
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::rename(aside->c_str(), target.c_str());
        return failed(error);
    }
    std::filesystem::remove_all(*aside, ec);
    return true;
}

// How many shards of a build may be merged at once: each open shard holds
// some files open, and a process may have only so many (1,024 on many
// desktops; some are the program's own).
size_t shardsAtOnce()
{
    constexpr rlim_t FilesPerShard = 4, OtherFiles = 128;
    constexpr size_t Most = 1000, Fewest = 2;
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        limit.rlim_cur = 1024;
    if (limit.rlim_cur == RLIM_INFINITY)
        return Most;
    const rlim_t spare = limit.rlim_cur > OtherFiles ? limit.rlim_cur - OtherFiles : 0;
    return std::clamp<size_t>(static_cast<size_t>(spare / FilesPerShard), Fewest, Most);
}

// Merges the shards into one database at `into`, in their order (the
// documents keep the order of the listing), and leaves that one as the only
// shard. Throws as Xapian does.
void mergeShards(std::vector<std::string>& made, const std::string& into)
{
    {
        Xapian::Database all;
        for (const std::string& path : made)
            all.add_database(Xapian::Database(path));
        all.compact(into, Xapian::DBCOMPACT_MULTIPASS);
    }
    std::error_code ignored; // the shards' folder is removed whole at the end
    for (const std::string& path : made)
        std::filesystem::remove_all(path, ignored);
    made.assign(1, into);
}

// Writes the files of a folder (not below it) and the folder itself to the
// disk; false, errno set, if that fails.
bool syncFolder(const std::string& dir)
{
    const auto sync = [](const std::string& path, int flags) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        errno = error;
        return synced;
    };
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool ok = true;
    while (const dirent* entry = ::readdir(d)) {
        struct stat info {};
        const std::string path = dir + '/' + entry->d_name;
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !sync(path, 0)) {
            ok = false;
            break;
        }
    }
    const int error = errno;
    ::closedir(d);
    errno = error;
    return ok && sync(dir, O_DIRECTORY);
}

} // namespace

std::string archiveId(const disc::Disc& disc)
{
    return listPages(disc).id;
}

disc::Result<IndexStats> buildFullTextIndex(const disc::Disc& disc, const std::string& indexDir,
                                           const BuildProgress& progress)
{
    using R = disc::Result<IndexStats>;
    std::string target = indexDir;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (name.empty() || name == "." || name == "..")
        return writeFailure(indexDir, "it names no folder of its own");
    // Only the target is ever replaced, and only when it is an index: a link
    // there would have the old index's removal reach a folder elsewhere.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            return writeFailure(target, "it is a symbolic link");
        if (!S_ISDIR(info.st_mode))
            return writeFailure(target, "it is not a folder");
        if (!holdsOnlyAnIndex(target))
            return writeFailure(target, "it holds files that are not a full-text index, and is left as it is");
    }
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec)
        return writeFailure(target, ec.message());

    // Listed before any page is read: a page changed while the index is made
    // leaves it outdated rather than stamped as current.
    const Listing listing = listPages(disc);
    // Made beside the target and renamed into its place when finished: an
    // unfinished or failed build leaves the old index as it was, and nothing
    // beside it.
    const auto fresh = freshFolder(target + ".new-");
    if (!fresh)
        return folderFailure(fresh.failureDetails());
    struct Cleanup {
        std::string path;
        ~Cleanup()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } cleanup { *fresh };

    const size_t total = listing.pages.size();
    IndexStats stats;
    // Written as small databases of some tens of pages each, merged into one
    // at the end: Xapian adds a batch of pages to a large database block by
    // block (2 GB of changes held for 10,000 pages at once, or many passes
    // over the whole tree in small batches), while a small database is
    // written straight through and the merge reads each shard once.
    const std::string shards = *fresh + '/' + ShardsFolder;
    const size_t atOnce = shardsAtOnce();
    try {
        std::vector<std::string> made;
        size_t merges = 0;
        std::optional<Xapian::WritableDatabase> shard;
        Terms terms;
        size_t held = 0;
        const auto finishShard = [&] {
            if (shard) {
                shard->commit();
                shard->close();
                shard.reset();
            }
            held = 0;
        };
        for (size_t i = 0; i < total; ++i) {
            if (progress && !progress(i, total))
                return R::failure("the index was not finished");
            const ListedPage& page = listing.pages[i];
            // A row naming a page outside the disc names no page of it.
            const auto html = page.relative.empty() ? disc::Result<std::string>::failure("", disc::ErrorKind::Missing)
                                                    : disc.readWhole(page.relative, disc::limits::PageFileBytes);
            if (!html) {
                ++stats.skipped;
                continue;
            }
            const std::string title = gbkToUtf8(page.title);
            std::string text = pageText(*html);
            Xapian::Document doc;
            Xapian::termpos position = 1;
            held += terms.add(doc, title, position, TitleWeight);
            position += TitleGap;
            held += terms.add(doc, text, position, 1);
            // What a result shows: its year, the page as found on the disc, its title.
            doc.set_data(std::to_string(page.year) + '\n' + page.relative + '\n' + title);
            doc.add_value(SnippetSlot, std::move(text));
            if (!shard) {
                if (made.empty() && ::mkdir(shards.c_str(), 0777) != 0)
                    return writeFailure(target, std::strerror(errno));
                made.push_back(shards + '/' + std::to_string(made.size()));
                shard.emplace(made.back(), NewDatabase);
            }
            shard->add_document(doc);
            ++stats.indexed;
            if (held >= PostingsPerShard) {
                finishShard();
                if (made.size() >= atOnce)
                    mergeShards(made, shards + "/merged" + std::to_string(merges++));
            }
        }
        finishShard();
        if (made.empty())
            Xapian::WritableDatabase(*fresh + '/' + DatabaseFolder, NewDatabase).close();
        else
            mergeShards(made, *fresh + '/' + DatabaseFolder);
    } catch (const Xapian::Error& error) {
        return writeFailure(target, error.get_description());
    }
    std::error_code removed;
    std::filesystem::remove_all(shards, removed);
    if (removed)
        return writeFailure(target, removed.message());
    if (!syncFolder(*fresh + '/' + DatabaseFolder))
        return writeFailure(target, std::strerror(errno));
    if (progress)
        progress(total, total);
    {
        // Written last: a folder with a stamp holds a finished index.
        std::ofstream stamp(*fresh + '/' + StampFile, std::ios::trunc);
        stamp << StampFormat << '\n' << listing.id << '\n';
        if (!stamp.flush())
            return writeFailure(target, "the stamp cannot be written");
    }
    if (!syncFolder(*fresh))
        return writeFailure(target, std::strerror(errno));
    if (auto placed = putInPlace(*fresh, target); !placed)
        return placed.failureDetails();
    cleanup.path.clear();
    return stats;
}

} // namespace archive
