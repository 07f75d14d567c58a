/*
 * Copies a disc's whole tree of folders and plain files onto the file system. walk lists the disc
 * first and checks the file count and byte total against the limits before anything is written.
 * takeOut then creates a working folder named with the process id, makes each folder and has
 * copyFile copy each file through one shared buffer. Only when all of it succeeded does it rename
 * the working folder to its final name; otherwise it removes it. Progress counts bytes copied over
 * all files, against the total walk found.
 */
#include "TakeOut.h"

#include "Extract.h"
#include "Limits.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace disc {

namespace {

namespace caps = limits::image;

// A folder or file found by walk, with its path relative to the disc's top.
struct Item {
    std::string path; // '/' between the names as the disc holds them
    bool isFolder = false;
    uint64_t size = 0;
};

Error failure(ErrorKind kind, const std::string& what, const std::string& shown)
{
    return Error { kind, what, shown };
}

// Every folder and file below the top, each folder before what it holds.
Result<std::vector<Item>> walk(const Disc& disc, uint64_t& totalBytes)
{
    std::vector<Item> items;
    // A stack of folders still to list, with their depth; the top is the empty path at depth 0. An
    // item is added when its parent is listed, before it is itself popped, so takeOut can make
    // folders in list order.
    std::vector<std::pair<std::string, int>> folders { { std::string(), 0 } };
    totalBytes = 0;
    while (!folders.empty()) {
        auto [folder, depth] = folders.back();
        folders.pop_back();
        auto listed = disc.list(folder, caps::TakeOutFiles);
        if (!listed)
            return listed.failureDetails();
        for (const Entry& entry : *listed) {
            if (!image::safeName(entry.path))
                continue;
            Item item { folder.empty() ? entry.path : folder + '/' + entry.path, entry.isFolder, entry.size };
            // Subtracting from the cap instead of adding to the total cannot overflow, as
            // totalBytes never exceeds TakeOutBytes; folders count toward TakeOutFiles as well.
            if (items.size() >= caps::TakeOutFiles || (!entry.isFolder && entry.size > caps::TakeOutBytes - totalBytes))
                return failure(ErrorKind::TooLarge,
                    "Cannot take the files of %1 out: it holds more than " + std::to_string(caps::TakeOutFiles)
                        + " files or " + std::to_string(caps::TakeOutBytes / limits::MiB) + " MiB",
                    disc.root());
            if (entry.isFolder) {
                // A folder at MaxDepth is still made, but not listed, so its contents are left
                // out.
                if (depth + 1 < caps::MaxDepth)
                    folders.emplace_back(item.path, depth + 1);
            } else {
                totalBytes += entry.size;
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

Result<bool> copyFile(const Disc& disc, const Item& item, const std::string& target, std::vector<char>& buffer,
    uint64_t& done, uint64_t total, const Progress& progress)
{
    auto opened = disc.open(item.path, caps::TakeOutBytes);
    if (!opened) {
        // Left out like a link: what the disc cannot give as a plain file
        // (a device node, a file stored in a way that cannot be read). The
        // program then misses it, as it would on a damaged CD.
        if (opened.errorKind() == ErrorKind::Unreadable)
            return true;
        return opened.failureDetails();
    }
    const File& file = **opened;
    // O_EXCL with O_NOFOLLOW makes the open fail when anything, a link included, already has this
    // name; the copy is created read-only.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (fd < 0)
        return failure(ErrorKind::Unreadable, "Cannot take file %1 out: " + std::string(std::strerror(errno)),
            disc.shownPath(item.path));
    uint64_t offset = 0;
    Result<bool> outcome = true;
    while (offset < file.size()) {
        const auto got = file.readAt(offset, buffer.data(), buffer.size());
        if (!got) {
            outcome = got.failureDetails();
            break;
        }
        // A read of zero bytes ends this file's copy with what was read so far.
        if (*got == 0)
            break;
        size_t written = 0;
        while (written < *got) {
            // Partial writes are continued and EINTR retried; a return of 0 counts as a failure,
            // reported with errno's text.
            const ssize_t n = ::write(fd, buffer.data() + written, *got - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                outcome = failure(ErrorKind::Unreadable,
                    "Cannot take file %1 out: " + std::string(std::strerror(errno)), target);
                break;
            }
            written += size_t(n);
        }
        if (!outcome)
            break;
        offset += *got;
        done += *got;
        // Asked after each buffer, so a stop comes within 1 MiB of reading; the "stopped" error
        // makes takeOut remove the partial tree.
        if (progress && !progress(done, total)) {
            outcome = failure(ErrorKind::Unreadable, "stopped", disc.root());
            break;
        }
    }
    ::close(fd);
    return outcome;
}

} // namespace

Result<bool> takeOut(const Disc& disc, const std::string& into, const Progress& progress)
{
    uint64_t total = 0;
    auto items = walk(disc, total);
    if (!items)
        return items.failureDetails();
    // Marked as being made, so the cache's keeper leaves it alone.
    const std::string building = into + ".new-" + std::to_string(::getpid());
    // Clears a leftover of an earlier run under the same pid, so that the mkdir below can succeed.
    image::removeTree(building); // left by a run of this pid that did not end
    if (::mkdir(building.c_str(), 0755) != 0)
        return failure(ErrorKind::Unreadable, "Cannot make folder %1: " + std::string(std::strerror(errno)), building);
    uint64_t done = 0;
    std::vector<char> buffer(1 << 20); // one for every file: a disc holds many small ones
    Result<bool> outcome = true;
    for (const Item& item : *items) {
        const std::string target = building + '/' + item.path;
        if (item.isFolder) {
            if (::mkdir(target.c_str(), 0755) != 0)
                outcome = failure(ErrorKind::Unreadable,
                    "Cannot make folder %1: " + std::string(std::strerror(errno)), target);
        } else {
            outcome = copyFile(disc, item, target, buffer, done, total, progress);
        }
        if (!outcome)
            break;
    }
    // The tree appears under `into` in one step; rename fails if `into` already exists with
    // contents, and the working tree is then removed.
    if (outcome && ::rename(building.c_str(), into.c_str()) != 0)
        outcome = failure(ErrorKind::Unreadable, "Cannot make folder %1: " + std::string(std::strerror(errno)), into);
    if (!outcome)
        image::removeTree(building);
    return outcome;
}

} // namespace disc
