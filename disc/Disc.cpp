/*
 * Opens a disc from a folder, a packed image or an image file, and serves its files through a
 * shared Disc::Source. A folder disc finds, lists and opens files under its root, reading them
 * through FdFile with pread. A packed image is unpacked into the cache and wrapped in a
 * HeldSource. The HeldSource's cache Hold lasts as long as any copy of the Disc keeps that source,
 * and the cache is trimmed after each unpacking. readWhole reads a whole file, refusing one over a
 * cap before it allocates.
 */
#include "Disc.h"

#include "Cache.h"
#include "Extract.h"
#include "Path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace disc {

namespace {

// A plain file of a folder disc, read with pread so that threads may share it.
class FdFile final : public File {
public:
    // Takes ownership of the descriptor, which the destructor closes; copying is deleted so the
    // descriptor is closed exactly once. The size is fixed when the file is opened.
    FdFile(int fd, uint64_t size, std::string path)
        : m_fd(fd)
        , m_size(size)
        , m_path(std::move(path))
    {
    }
    ~FdFile() override { ::close(m_fd); }
    FdFile(const FdFile&) = delete;
    FdFile& operator=(const FdFile&) = delete;

    uint64_t size() const override { return m_size; }

    // Short reads resume at the next byte, and EINTR is retried. End of file ends the loop early,
    // so the count can fall short: reading 20 bytes at offset 90 of a 100-byte file gives 10.
    Result<size_t> readAt(uint64_t offset, char* into, size_t length) const override
    {
        size_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_fd, into + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Error { ErrorKind::Unreadable, std::string("Cannot read file %1: ") + std::strerror(errno), m_path };
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

private:
    int m_fd;
    uint64_t m_size;
    std::string m_path;
};

// The size is st_size for a regular file and 0 for a folder or anything else.
Entry entryOf(std::string path, const struct stat& info)
{
    return Entry { std::move(path), S_ISDIR(info.st_mode), S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0,
                   static_cast<int64_t>(info.st_mtime) };
}

// A disc that is a folder: its files are the folder's, found by resolvePath.
class FolderSource final : public Disc::Source {
public:
    // realRoot is the root with its links resolved, used to test where a link leads; identity is
    // what Disc::openFolder builds from it.
    FolderSource(std::string root, std::string realRoot, std::string identity)
        : m_root(std::move(root))
        , m_realRoot(std::move(realRoot))
        , m_identity(std::move(identity))
    {
    }

    const std::string& root() const override { return m_root; }
    bool isImage() const override { return false; }
    const std::string& identity() const override { return m_identity; }

    // The entry's path is the resolved path with the root's length cut off (std::min guards a
    // shorter result). stat follows links here, unlike list's first lookup.
    Result<Entry> find(std::string_view relative) const override
    {
        const auto found = resolvePath(m_root, relative);
        if (!found)
            return found.failureDetails();
        struct stat info {};
        if (::stat(found->c_str(), &info) != 0)
            return Error { ErrorKind::Unreadable, std::string("Cannot open file %1: ") + std::strerror(errno), *found };
        return entryOf(found->substr(std::min(found->size(), m_root.size())), info);
    }

    // The FdFile takes the descriptor, and the path as written is kept for its error messages.
    Result<std::shared_ptr<const File>> open(std::string_view relative, uint64_t cap) const override
    {
        const auto opened = openFile(m_root, relative, cap);
        if (!opened)
            return opened.failureDetails();
        struct stat info {};
        ::fstat(*opened, &info); // done once by openFile already
        return std::shared_ptr<const File>(
            std::make_shared<FdFile>(*opened, static_cast<uint64_t>(info.st_size), writtenPath(m_root, relative)));
    }

    // The limit is checked before each name is added: with maxNames 2, a third name makes the
    // whole listing TooLarge. Names whose fstatat fails are skipped.
    Result<std::vector<Entry>> list(std::string_view relativeFolder, size_t maxNames) const override
    {
        const auto found = resolvePath(m_root, relativeFolder);
        if (!found)
            return found.failureDetails();
        DIR* dir = ::opendir(found->c_str());
        if (!dir)
            return Error { errno == ENOENT ? ErrorKind::Missing : ErrorKind::Unreadable, "Cannot open folder %1",
                           *found };
        // Ends the folder with exactly one '/', so a name can be appended to it.
        const std::string folder = *found + (found->back() == '/' ? "" : "/");
        std::vector<Entry> entries;
        bool tooMany = false;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (entries.size() >= maxNames) {
                tooMany = true;
                break;
            }
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // A link counts as what it leads to, and only where that is on the disc.
            if (S_ISLNK(info.st_mode)
                && (!liesInside(m_realRoot, folder + entry->d_name) || ::stat((folder + entry->d_name).c_str(), &info) != 0))
                continue;
            entries.push_back(entryOf(std::string(name), info));
        }
        ::closedir(dir);
        if (tooMany)
            return Error { ErrorKind::TooLarge, "%1 holds more than " + std::to_string(maxNames) + " names", *found };
        return entries;
    }

    // A folder disc's files are already local, so the flag changes nothing.
    Result<std::string> localPath(std::string_view relative, bool) const override
    {
        return resolvePath(m_root, relative);
    }

private:
    std::string m_root, m_realRoot, m_identity;
};

// A disc whose files lie in the cache, held there while it is open.
class HeldSource final : public Disc::Source {
public:
    // Forwards every call unchanged; what it adds is m_hold, released when the last shared pointer
    // to this source is gone.
    HeldSource(std::shared_ptr<const Disc::Source> source, cache::Hold hold)
        : m_source(std::move(source))
        , m_hold(std::move(hold))
    {
    }
    const std::string& root() const override { return m_source->root(); }
    bool isImage() const override { return m_source->isImage(); }
    const std::string& identity() const override { return m_source->identity(); }
    Result<Entry> find(std::string_view relative) const override { return m_source->find(relative); }
    Result<std::shared_ptr<const File>> open(std::string_view relative, uint64_t cap) const override
    {
        return m_source->open(relative, cap);
    }
    Result<std::vector<Entry>> list(std::string_view relativeFolder, size_t maxNames) const override
    {
        return m_source->list(relativeFolder, maxNames);
    }
    Result<std::string> localPath(std::string_view relative, bool withFolder) const override
    {
        return m_source->localPath(relative, withFolder);
    }

private:
    std::shared_ptr<const Disc::Source> m_source;
    cache::Hold m_hold;
};

} // namespace

// A folder is tried first, then a packed image; anything else goes to openImage.
Result<Disc> Disc::open(std::string_view path, const Progress& progress)
{
    const std::string file(path);
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return openFolder(path);
    if (isPackedImage(file)) {
        // A .rar that cannot be read is said to be one (libarchive reads
        // some of their compression methods, not all).
        const auto said = [&](Error e) {
            // O_NONBLOCK and O_NOCTTY keep the probe from waiting on a FIFO or taking a terminal.
            // Only the first four bytes are compared.
            char head[4] = {};
            if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); fd >= 0) {
                if (::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) && std::memcmp(head, "Rar!", 4) == 0)
                    e.found = Found::Rar;
                ::close(fd);
            }
            return e;
        };
        const auto unpacked = unpackImage(file, progress);
        if (!unpacked)
            return said(unpacked.failureDetails());
        // Held in the cache while the disc is open; one that holds no disc
        // is not kept.
        const std::string folder = unpacked->substr(0, unpacked->rfind('/'));
        cache::Hold hold = cache::hold(folder);
        auto opened = openImage(*unpacked);
        if (!opened) {
            // The hold is dropped before its folder is removed.
            hold = {};
            image::removeTree(folder);
            return said(Error { opened.errorKind(), "%1 holds no disc image that can be read", file });
        }
        // Runs while the new image is held, so trimming removes only older entries.
        cache::keepWithin(cache::budget());
        return Disc(std::make_shared<HeldSource>(opened->m_source, std::move(hold)));
    }
    return openImage(path);
}

Result<Disc> Disc::openFolder(std::string_view folder)
{
    // The written root is what is shown. realpath resolves links and ".." for the folder test and
    // the identity.
    const std::string root = writtenPath(folder, "");
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(root.c_str(), nullptr), &std::free);
    struct stat info {};
    if (!real || ::stat(real.get(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Error { ErrorKind::Missing, "Cannot open folder %1", root };
    std::string realRoot(real.get());
    // Device and inode tell a folder replaced at the same path from the old one: for example
    // "/media/disc\n2049:131073".
    std::string identity = realRoot + '\n' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
    return Disc(std::make_shared<FolderSource>(root, std::move(realRoot), std::move(identity)));
}

// Nothing is checked. The real root is empty and the identity is the written root.
Disc Disc::absent(std::string_view folder)
{
    const std::string root = writtenPath(folder, "");
    return Disc(std::make_shared<FolderSource>(root, std::string(), root));
}

std::string Disc::shownPath(std::string_view relative) const
{
    return writtenPath(root(), relative);
}

// The cap is passed on both to open and to the read.
Result<std::string> Disc::readWhole(std::string_view relative, uint64_t cap) const
{
    const auto opened = open(relative, cap);
    if (!opened)
        return opened.failureDetails();
    return disc::readWhole(**opened, cap, shownPath(relative));
}

Result<std::string> readWhole(const File& file, uint64_t cap, const std::string& shown)
{
    // The size is checked before allocating, so the cap bounds memory: a 2 MiB file under a 1 MiB
    // cap is refused with both numbers given.
    const uint64_t size = file.size();
    if (size > cap)
        return Error { ErrorKind::TooLarge,
                       "%1 is too large (" + std::to_string(size) + " bytes, at most " + std::to_string(cap) + ")", shown };
    std::string bytes(static_cast<size_t>(size), '\0');
    const auto read = file.readAt(0, bytes.data(), bytes.size());
    if (!read)
        return read.failureDetails();
    bytes.resize(*read); // a file that shrank while it was read
    return bytes;
}

} // namespace disc
