/*
 * Finds, measures, protects and removes the cache's entries, with folder locks shared between
 * processes. entries() scans images/ and trees/ for their sub-folders, and the top folder for
 * full-text indexes and half-made folders; it times each entry by modification time, sizes it by
 * the disc blocks its files take, and probes whether it is held. A Hold keeps a shared flock on an
 * entry's folder. Removal first takes an exclusive flock without waiting, so a held folder is
 * passed over. keepWithin and clear build on entries(); the walk that sizes folders keeps its
 * running total in one thread-local counter.
 */
#include "Cache.h"

#include "CacheFolder.h"
#include "Extract.h"
#include "Limits.h"
#include "WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace disc::cache {

namespace {

// A half-made folder older than this was left by a program that stopped:
// making one (unpacking a DVD image, indexing a year of articles) takes
// minutes.
constexpr int64_t HalfMadeSeconds = 24 * 3600;

// An entry whose folder name contains this is half-made; a top-level folder with this in its name
// counts as a full-text entry even without a stamp.
constexpr char HalfMadeMark[] = ".new-";
// A top-level folder is a full-text index only when its stamp starts with this text.
constexpr char FullTextStamp[] = "discfront-fulltext";

// nftw hands its callback no pointer of the caller's, so the sum is kept here. Being thread-local,
// it lets threads measure folders at the same time; bytesOf zeroes it before each walk.
thread_local uint64_t g_sum = 0;

// Counts the blocks allocated (st_blocks is in 512-byte units), not file lengths. Other types,
// such as FTW_NS and FTW_DNR, add nothing; returning 0 keeps the walk going.
int addBlocks(const char*, const struct stat* info, int type, struct FTW*)
{
    if (type == FTW_F || type == FTW_D || type == FTW_DP || type == FTW_SL)
        g_sum += uint64_t(info->st_blocks) * 512;
    return 0;
}

// FTW_PHYS counts a link itself, not what it leads to. A failed walk gives whatever was summed
// before it failed, which is 0 for a missing folder.
uint64_t bytesOf(const std::string& folder)
{
    g_sum = 0;
    ::nftw(folder.c_str(), addBlocks, 16, FTW_PHYS);
    return g_sum;
}

// With O_NOFOLLOW a link to a folder fails to open, so a lock only ever lands on a real folder;
// O_DIRECTORY refuses a plain file.
int openFolder(const std::string& folder)
{
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

// The exclusive try fails while any Hold's shared lock is on the folder. A folder that cannot be
// opened counts as not held, and closing the descriptor drops the probe's own lock.
bool isHeld(const std::string& folder)
{
    const int fd = openFolder(folder);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// A stamp that readWholeFile cannot give (missing, unreadable) makes this false. rfind at position
// 0 only tests that the stamp starts with FullTextStamp.
bool isFullTextIndex(const std::string& folder)
{
    const auto stamp = readWholeFile(folder + "/stamp", 4096);
    return stamp && stamp->rfind(FullTextStamp, 0) == 0;
}

// The sub-folders of `folder` (no links), by name.
std::vector<std::string> foldersIn(const std::string& folder)
{
    // Entries come in readdir's order. A link to a folder is left out, and a folder that cannot be
    // opened gives no names.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info { };
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(info.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// If lstat fails, lastUse stays 0 and the entry sorts as the oldest. A full-text entry takes the
// later of its folder's and its stamp's times: folder 1000 and stamp 5000 give 5000.
Entry entryOf(Kind kind, const std::string& path, const std::string& name)
{
    Entry entry { kind, path };
    struct stat info { };
    if (::lstat(path.c_str(), &info) == 0)
        entry.lastUse = info.st_mtime;
    // An index is used as its stamp is rewritten, its folder left as it was.
    if (kind == Kind::FullText && ::lstat((path + "/stamp").c_str(), &info) == 0)
        entry.lastUse = std::max<int64_t>(entry.lastUse, info.st_mtime);
    entry.bytes = bytesOf(path);
    entry.held = isHeld(path);
    entry.halfMade = name.find(HalfMadeMark) != std::string::npos;
    return entry;
}

// Removes an entry unless a program holds it (checked under the lock that
// keeps a new Hold from being taken meanwhile).
bool removeEntry(const Entry& entry)
{
    // hold() waits for this exclusive lock. Once the tree is gone and the lock released, it finds
    // the folder unlinked and returns an empty Hold.
    const int fd = openFolder(entry.path);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free)
        image::removeTree(entry.path);
    ::close(fd);
    return free;
}

// A half-made folder may go only when it is more than a day old. At lastUse = now − 90000 it may
// go (90000 > 86400); at now − 3600 it stays, since it may still be being made.
bool mayGo(const Entry& entry, int64_t now)
{
    return !entry.held && (!entry.halfMade || now - entry.lastUse > HalfMadeSeconds);
}

} // namespace

// Only plain decimal digits are accepted: "8G", "-1" or " 512" all give the default. The digit
// loop gives the default before mib can pass ten times the largest count that still fits in bytes,
// and std::min caps the rest. "0" is a zero budget, so keepWithin then removes every entry it may.
uint64_t budget()
{
    const char* text = std::getenv("DISCFRONT_CACHE_MB");
    if (!text || !*text)
        return DefaultBudgetMiB * limits::MiB;
    uint64_t mib = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || mib > (UINT64_MAX / limits::MiB) / 10)
            return DefaultBudgetMiB * limits::MiB;
        mib = mib * 10 + uint64_t(*c - '0');
    }
    return std::min(mib, UINT64_MAX / limits::MiB) * limits::MiB;
}

// Rejecting "." and ".." and every character but the listed ones (so '/' is out) keeps the key to
// one folder level inside its kind's folder; 255 is the limit of a single name.
std::string folderFor(Kind kind, const std::string& key)
{
    if (key.empty() || key == "." || key == ".." || key.size() > 255)
        return {};
    for (const char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                || c == '_' || c == '.'))
            return {};
    switch (kind) {
    case Kind::Image:
        return cacheFolder() + "/images/" + key;
    case Kind::Tree:
        return cacheFolder() + "/trees/" + key;
    case Kind::FullText:
        return cacheFolder() + "/" + key;
    }
    // Reached only for a value outside the three kinds.
    return {};
}

// Closing the descriptor releases the shared lock.
Hold::~Hold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The moved-from Hold is left empty, so only one Hold ever closes the descriptor.
Hold::Hold(Hold&& other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

// The old descriptor is closed first, which releases its lock; assigning {} therefore lets a
// folder go.
Hold& Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

// flock waits while removeEntry holds the exclusive lock, and retries after a signal (EINTR).
// st_nlink == 0 means the folder was removed while the lock was awaited. futimens with null sets
// the folder's times to now, which is how a use is recorded.
Hold hold(const std::string& folder)
{
    Hold held;
    const int fd = openFolder(folder);
    if (fd < 0)
        return held;
    int locked;
    do
        locked = ::flock(fd, LOCK_SH);
    while (locked != 0 && errno == EINTR);
    struct stat info { };
    // Removed while the lock was waited for: nothing to hold.
    if (locked != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
        ::close(fd);
        return held;
    }
    ::futimens(fd, nullptr);
    held.m_fd = fd;
    return held;
}

// Does not follow a link, and a missing folder is ignored.
void markUsed(const std::string& folder)
{
    ::utimensat(AT_FDCWD, folder.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

// Only real folders are taken for images and trees. At the top level a folder counts only when its
// name has the half-made mark or it holds a full-text stamp. The stable sort keeps scan order
// among equal times.
std::vector<Entry> entries()
{
    const std::string top = cacheFolder();
    std::vector<Entry> found;
    for (const auto& [sub, kind] : { std::pair { "images", Kind::Image }, { "trees", Kind::Tree } }) {
        // Only a folder of its own: a link there is not followed.
        struct stat info { };
        if (::lstat((top + "/" + sub).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        for (const std::string& name : foldersIn(top + "/" + sub))
            found.push_back(entryOf(kind, top + "/" + sub + "/" + name, name));
    }
    for (const std::string& name : foldersIn(top)) {
        if (name == "images" || name == "trees")
            continue;
        const std::string path = top + "/" + name;
        if (name.find(HalfMadeMark) != std::string::npos || isFullTextIndex(path))
            found.push_back(entryOf(Kind::FullText, path, name));
    }
    std::stable_sort(found.begin(), found.end(),
        [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    return found;
}

// Sizes are those measured by entries(). Because removable leftovers are moved to the front, they
// all go even when the total is already within budget. Held entries, and entries whose removal
// fails, are passed over. Example: budget 10 GiB, total 12 GiB, oldest entry 3 GiB and free, so it
// is removed, the total becomes 9 GiB and the next entry ends the loop.
uint64_t keepWithin(uint64_t budgetBytes)
{
    std::vector<Entry> all = entries();
    const int64_t now = std::time(nullptr);
    uint64_t total = 0;
    for (const Entry& entry : all)
        total += entry.bytes;
    uint64_t removed = 0;
    // Leftovers first, then the least recently used.
    std::stable_partition(
        all.begin(), all.end(), [&](const Entry& e) { return e.halfMade && mayGo(e, now); });
    for (const Entry& entry : all) {
        if (total <= budgetBytes && !(entry.halfMade && mayGo(entry, now)))
            break;
        if (mayGo(entry, now) && removeEntry(entry)) {
            total -= entry.bytes;
            removed += entry.bytes;
        }
    }
    return removed;
}

// Held entries and half-made folders a day old or newer stay.
uint64_t clear()
{
    const int64_t now = std::time(nullptr);
    uint64_t removed = 0;
    for (const Entry& entry : entries())
        if (mayGo(entry, now) && removeEntry(entry))
            removed += entry.bytes;
    return removed;
}

} // namespace disc::cache
