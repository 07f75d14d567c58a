// A disc that is an image file, read in place: ISO 9660 with Joliet or Rock
// Ridge names, in plain or raw sectors, alone or named by a .cue, .ccd, .mds
// sheet, or inside a Nero .nrg. Nothing of it is trusted: see Limits.h
// (namespace image) for what it may make the program read.
#include "Disc.h"
#include "Extract.h"
#include "ImageLayout.h"
#include "Iso9660.h"
#include "Limits.h"
#include "Path.h"
#include "Zisofs.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace disc {

namespace {

namespace caps = limits::image;

// What every file and the tree of one image share: the open data file and
// how its sectors are laid out.
struct ImageState {
    image::Fd fd; // declared first: closed last
    // Shared by every ImageFile, so each read needs only the state, not the ImageSource that made
    // it.
    std::shared_ptr<const image::SectorReader> reader;
    std::unique_ptr<iso::Tree> tree;
};

std::string errnoText(int error)
{
    return std::strerror(error);
}

// A file inside the image: its extents read through the image's one file
// descriptor, so that any thread may read it.
class ImageFile final : public File {
public:
    // `size` is the number of bytes the extents hold together, and `shown` is the path named in
    // read errors.
    ImageFile(std::shared_ptr<const ImageState> state, std::vector<iso::Extent> extents,
        uint64_t size, std::string shown)
        : m_state(std::move(state))
        , m_extents(std::move(extents))
        , m_size(size)
        , m_shown(std::move(shown))
    { }

    uint64_t size() const override { return m_size; }

    // Copies up to `length` bytes from `offset`, walking the extents in order and keeping
    // `extentStart` as the file offset of the current one. Example: with extents of 4096 and 8192
    // bytes, offset 5000 and length 100, the first extent is passed (5000 is not below 4096), then
    // 100 bytes are read from 904 bytes into the second.
    Result<size_t> readAt(uint64_t offset, char* into, size_t length) const override
    {
        if (offset >= m_size)
            return size_t(0);
        // Clamped to the file's end, so a read near the end returns the remaining bytes rather
        // than failing.
        length = static_cast<size_t>(std::min<uint64_t>(length, m_size - offset));
        size_t done = 0;
        uint64_t extentStart = 0; // where the current extent begins in the file
        for (const iso::Extent& extent : m_extents) {
            if (done == length)
                break;
            const uint64_t at = offset + done;
            // The wanted offset lies past this extent, so move the running start on and try the
            // next.
            if (at >= extentStart + extent.length) {
                extentStart += extent.length;
                continue;
            }
            const uint64_t within = at - extentStart;
            const size_t want
                = static_cast<size_t>(std::min<uint64_t>(length - done, extent.length - within));
            // At most the rest of this extent is read. A read that crosses into the next extent
            // continues there on the next pass, where `at` equals the new `extentStart`.
            const int64_t got = m_state->reader->read(extent.position + within, into + done, want);
            if (got < 0)
                return Error { ErrorKind::Unreadable,
                    "Cannot read file %1: " + errnoText(int(-got)), m_shown };
            // A short read from the reader. The error tells whether the missing bytes lie in a
            // track the image holds no data for, or past the image's end.
            if (size_t(got) != want)
                return Error { ErrorKind::Unreadable,
                    m_state->reader->reach(extent.position + within, want) == image::Reach::OtherTrack
                        ? "Cannot read file %1: it lies in another track of the disc, which this "
                          "disc image does not hold as data"
                        : "Cannot read file %1: the disc image ends before the file does",
                    m_shown };
            done += want;
            extentStart += extent.length;
        }
        assert(done <= length);
        return done;
    }

private:
    std::shared_ptr<const ImageState> m_state;
    std::vector<iso::Extent> m_extents;
    uint64_t m_size;
    std::string m_shown;
};

// Turns a tree fault into an Error of the same kind naming `shown`. Only kinds other than Missing
// and OutsideDisc carry the fault's reason text.
Error faultError(const iso::Fault& fault, const std::string& shown)
{
    switch (fault.kind) {
    case ErrorKind::Missing:
        return Error { ErrorKind::Missing, "Cannot open file %1", shown };
    case ErrorKind::OutsideDisc:
        return Error { ErrorKind::OutsideDisc, "Cannot open file %1: it leads outside the disc",
            shown };
    default:
        return Error { fault.kind, "Cannot open file %1: " + fault.reason, shown };
    }
}

// What a copy out of the image may still take.
struct CopyBudget {
    // Starts at the limits of one copy. localPath makes a fresh budget per call. Each copied file
    // takes its size from `bytes` and one from `files`, and each made folder takes one from
    // `files`.
    uint64_t bytes = caps::CopyBytes;
    uint64_t files = caps::CopyFiles;
};

// The Disc::Source of an opened image. It looks names up in the ISO tree, hands out ImageFile
// readers (wrapped by zisofs for compressed files), and copies files or folders out into the
// image's copy folder when a local path is asked for.
class ImageSource final : public Disc::Source {
public:
    ImageSource(std::string root, std::string identity, std::shared_ptr<const ImageState> state)
        : m_root(std::move(root))
        , m_identity(std::move(identity))
        , m_state(std::move(state))
    { }

    const std::string& root() const override { return m_root; }
    bool isImage() const override { return true; }
    const std::string& identity() const override { return m_identity; }
    std::string volumeDescriptor() const override { return m_state->tree->volumeDescriptor(); }

    // Reports the path as the tree resolved it, not as it was asked for.
    Result<Entry> find(std::string_view relative) const override
    {
        const auto found = place(relative);
        if (!found)
            return found.failureDetails();
        const iso::Node& node = found->node;
        return Entry { found->path, node.kind == iso::NodeKind::Folder, node.size, node.modified };
    }

    // Checked in this order: the name resolves, the node is a readable file inside the image, then
    // its stated size (the inflated size for zisofs) is within `cap`.
    Result<std::shared_ptr<const File>> open(std::string_view relative, uint64_t cap) const override
    {
        const std::string shown = writtenPath(m_root, relative);
        auto found = place(relative);
        if (!found)
            return found.failureDetails();
        const auto checked = openable(*found, shown);
        if (!checked.ok())
            return checked.failureDetails();
        if (found->node.size > cap)
            return Error { ErrorKind::TooLarge,
                "%1 is too large (" + std::to_string(found->node.size) + " bytes, at most "
                    + std::to_string(cap) + ")",
                shown };
        return fileOf(*found, shown);
    }

    // Lists a folder's nodes, skipping links, and fails with TooLarge as soon as a further name
    // would go past `maxNames`. A folder holding exactly `maxNames` names succeeds.
    Result<std::vector<Entry>> list(std::string_view relativeFolder, size_t maxNames) const override
    {
        const std::string shown = writtenPath(m_root, relativeFolder);
        const auto found = place(relativeFolder);
        if (!found)
            return found.failureDetails();
        if (found->node.kind != iso::NodeKind::Folder)
            return Error { ErrorKind::Unreadable, "Cannot open folder %1", shown };
        const auto read = m_state->tree->folder(*found);
        if (const auto* fault = std::get_if<iso::Fault>(&read))
            return faultError(*fault, shown);
        const iso::Folder& folder = *std::get<0>(read);
        std::vector<Entry> entries;
        // Reserves no more than `maxNames`, so a huge folder does not allocate room for names it
        // will reject.
        entries.reserve(std::min(folder.nodes.size(), maxNames));
        for (const iso::Node& node : folder.nodes) {
            if (node.kind == iso::NodeKind::Link)
                continue;
            if (entries.size() >= maxNames)
                return Error { ErrorKind::TooLarge,
                    "%1 holds more than " + std::to_string(maxNames) + " names", shown };
            entries.push_back(
                Entry { node.name, node.kind == iso::NodeKind::Folder, node.size, node.modified });
        }
        return entries;
    }

    // Gives a local path holding a copy. The copy is of the file alone, of the file's whole folder
    // when `withFolder` is set, or of the folder itself when `relative` names one. Both ways, the
    // returned path is the copy folder plus the resolved path.
    Result<std::string> localPath(std::string_view relative, bool withFolder) const override
    {
        const std::string shown = writtenPath(m_root, relative);
        // Split first so a malformed path fails before any folder is made. The names are reused
        // below to walk to the folder to copy.
        const auto names = namesOf(relative, shown);
        if (!names)
            return names.failureDetails();
        const auto found = place(relative);
        if (!found)
            return found.failureDetails();
        // The image's copy folder is made by CopyFolder, outside the copy lock.
        const auto base = m_copies.path(shown);
        if (!base)
            return base;

        // Taken after the folder is made and held through the whole copy, including the reuse
        // checks in copyFile.
        const std::lock_guard lock(m_copies.mutex());
        CopyBudget budget;
        // The folder copied whole: the one asked for, or the file's own.
        const bool folder = found->node.kind == iso::NodeKind::Folder;
        if (folder || withFolder) {
            std::vector<std::string> folderNames = *names;
            // A file asked for with its folder: drop its own name to get the folder's names.
            if (!folder)
                folderNames.pop_back();
            std::vector<uint64_t> ancestors;
            // `ancestors` receives what walk records for the folders on the way down, which seeds
            // the loop check in copyFolder.
            const auto walked = m_state->tree->walk(folderNames, &ancestors);
            if (const auto* fault = std::get_if<iso::Fault>(&walked))
                return faultError(*fault, shown);
            const iso::Place& top = std::get<0>(walked);
            // Makes the local folders down to and including the one to copy. `made` is where its
            // contents go.
            const auto made = makeFolders(*base, top.path, shown);
            if (!made)
                return made;
            const auto copied = copyFolder(top, *made, ancestors, budget, shown);
            if (!copied)
                return copied.failureDetails();
            return *base + "/" + found->path;
        }
        // Only the file is copied. Its parent folders are made first, and none are made for a file
        // at the root (no slash in its path).
        const size_t slash = found->path.rfind('/');
        const auto made = makeFolders(*base,
            slash == std::string::npos ? std::string() : found->path.substr(0, slash), shown);
        if (!made)
            return made;
        const std::string target = *base + "/" + found->path;
        const auto copied = copyFile(*found, target, budget, shown);
        if (!copied)
            return copied.failureDetails();
        return target;
    }

private:
    // Resolves a relative path to its node, extents and canonical path, mapping tree faults to
    // errors that name the path as written.
    Result<iso::Place> place(std::string_view relative) const
    {
        const std::string shown = writtenPath(m_root, relative);
        const auto names = namesOf(relative, shown);
        if (!names)
            return names.failureDetails();
        auto walked = m_state->tree->walk(*names);
        if (const auto* fault = std::get_if<iso::Fault>(&walked))
            return faultError(*fault, shown);
        return std::move(std::get<0>(walked));
    }

    // A file's bytes, as stored or inflated.
    Result<std::shared_ptr<const File>> fileOf(const iso::Place& file, const std::string& shown) const
    {
        // The raw reader spans all extents end to end, and its size is their total. zisofs::open
        // is given the node's size as the size it inflates to.
        uint64_t stored = 0;
        for (const iso::Extent& extent : file.extents)
            stored += extent.length; // each below 4 GiB, at most MaxFileExtents of them
        auto raw = std::make_shared<ImageFile>(m_state, file.extents, stored, shown);
        if (file.node.storage == iso::Storage::Zisofs)
            return zisofs::open(std::move(raw), file.node.size, shown);
        return std::shared_ptr<const File>(std::move(raw));
    }

    // Whether a file's bytes can be read at all: a file (not a folder), in
    // extents that lie inside the image.
    Result<bool> openable(const iso::Place& file, const std::string& shown) const
    {
        // Checked in order so each kind gets its own message. Any kind left that is not File
        // reaches the generic message below.
        if (file.node.kind == iso::NodeKind::Folder)
            return Error { ErrorKind::Unreadable, "Cannot open file %1: it is a folder", shown };
        if (file.node.kind == iso::NodeKind::Special)
            return Error { ErrorKind::Unreadable,
                "Cannot open file %1: it is a device, a pipe or a socket, not a file", shown };
        if (file.node.storage == iso::Storage::Filtered)
            return Error { ErrorKind::Unreadable,
                "Cannot open file %1: the disc image stores it compressed in a way that cannot "
                "be read",
                shown };
        if (file.node.kind != iso::NodeKind::File)
            return Error { ErrorKind::Unreadable,
                "Cannot open file %1: the disc image stores it in a way that cannot be read",
                shown };
        // Every extent must lie within the image's data, so opening fails up front rather than at
        // some later read.
        for (const iso::Extent& extent : file.extents)
            if (const auto problem = outside(extent, shown))
                return *problem;
        return true;
    }

    // Why an extent cannot be read, when it cannot.
    std::optional<Error> outside(const iso::Extent& extent, const std::string& shown) const
    {
        // Reach::Data needs no message. BeyondEnd, and any other value, reaches the final return.
        switch (m_state->reader->reach(extent.position, extent.length)) {
        case image::Reach::Data:
            return std::nullopt;
        case image::Reach::OtherTrack:
            return Error { ErrorKind::Unreadable,
                "Cannot read file %1: it lies in another track of the disc, which this disc "
                "image does not hold as data",
                shown };
        case image::Reach::BeyondEnd:
            break;
        }
        return Error { ErrorKind::Unreadable,
            "Cannot read file %1: it lies beyond the end of the disc image (the image is cut "
            "short)",
            shown };
    }

    // Makes the folders of `path` ('/'-separated names) below `base`.
    static Result<std::string> makeFolders(
        const std::string& base, const std::string& path, const std::string& shown)
    {
        // Walks `path` one name at a time, creating each level under `base`. Example: base B and
        // path "a/b" make B/a, then B/a/b, and return B/a/b. An empty path makes nothing and
        // returns `base`.
        std::string made = base;
        size_t start = 0;
        while (start < path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string name = path.substr(start, end - start);
            start = end + 1;
            // An empty name (from a leading or doubled slash), ".", "..", or a name holding NUL
            // stops the walk before anything outside `base` could be named.
            if (!image::safeName(name))
                return Error { ErrorKind::OutsideDisc,
                    "Cannot open file %1: it leads outside the disc", shown };
            made += "/" + name;
            // An existing entry of that name is accepted, so later copies reuse the folders made
            // before.
            if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
                return Error { ErrorKind::Unreadable,
                    "Cannot copy file %1 out of the disc image: " + errnoText(errno), shown };
        }
        return made;
    }

    // Copies one file to `target`. It is first checked as open checks it, then charged to the
    // budget, then written to a temporary file beside the target and renamed over it.
    Result<bool> copyFile(const iso::Place& file, const std::string& target, CopyBudget& budget,
        const std::string& shown) const
    {
        const auto checked = openable(file, shown);
        if (!checked)
            return checked;
        const uint64_t size = file.node.size;
        // Checked before the reuse test below, so a copy kept from an earlier call still counts
        // against this call's limits.
        if (budget.files == 0 || size > budget.bytes)
            return Error { ErrorKind::TooLarge,
                "Cannot copy %1 out of the disc image: it holds more than "
                    + std::to_string(caps::CopyFiles) + " files or "
                    + std::to_string(caps::CopyBytes / limits::MiB) + " MiB",
                shown };
        --budget.files;
        budget.bytes -= size;
        struct stat info { };
        // lstat is used, so a link at the target is not followed. A regular file of the same size
        // is taken as an earlier copy and left as it is.
        if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && uint64_t(info.st_size) == size)
            return true; // copied before

        const auto opened = fileOf(file, shown);
        if (!opened)
            return opened.failureDetails();
        const File& source = **opened;
        // Written beside the target and renamed into place, so that a copy is
        // never seen half-written.
        std::string halfWritten = target + ".XXXXXX";
        // mkstemp replaces the six X's in `halfWritten` with a unique suffix and opens the new
        // file. `out` closes it when the function returns.
        image::Fd out(::mkstemp(halfWritten.data()));
        // Used once the temporary file exists: it removes that file and reports `error`.
        const auto failed = [&](int error) {
            ::unlink(halfWritten.c_str());
            return Error { ErrorKind::Unreadable,
                "Cannot copy file %1 out of the disc image: " + errnoText(error), shown };
        };
        // mkstemp failed, so no temporary file exists and nothing is unlinked.
        if (!out.valid())
            return Error { ErrorKind::Unreadable,
                "Cannot copy file %1 out of the disc image: " + errnoText(errno), shown };
        constexpr size_t Chunk = 1024 * 1024;
        std::unique_ptr<char[]> buffer(new char[Chunk]);
        // Copies in 1 MiB chunks. A read of zero bytes ends the loop.
        for (uint64_t at = 0; at < size;) {
            const auto read = source.readAt(
                at, buffer.get(), static_cast<size_t>(std::min<uint64_t>(Chunk, size - at)));
            if (!read) {
                ::unlink(halfWritten.c_str());
                return read.failureDetails();
            }
            if (*read == 0)
                break;
            for (size_t written = 0; written < *read;) {
                const ssize_t n = ::write(out.get(), buffer.get() + written, *read - written);
                // Interrupted before writing anything, so the same write is retried.
                if (n < 0 && errno == EINTR)
                    continue;
                // A write that returns zero bytes sets no errno, so it is reported as ENOSPC.
                if (n <= 0)
                    return failed(n < 0 ? errno : ENOSPC);
                written += static_cast<size_t>(n);
            }
            at += *read;
        }
        ::fchmod(out.get(), 0600);
        // rename replaces an existing target in one step, so a reader sees either the old file or
        // the whole new one.
        if (::rename(halfWritten.c_str(), target.c_str()) != 0)
            return failed(errno);
        return true;
    }

    // Copies a folder's files and folders into `target` (made already),
    // never entering a folder that holds one it lies in.
    Result<bool> copyFolder(const iso::Place& folder, const std::string& target,
        std::vector<uint64_t>& ancestors, CopyBudget& budget, const std::string& shown) const
    {
        // `here` names this folder in errors about reading it. `shown`, the path first asked for,
        // names the copy in budget errors.
        const std::string here = writtenPath(m_root, folder.path);
        // `ancestors` holds one entry per folder above this one, so recursion stops past MaxDepth
        // levels.
        if (ancestors.size() > size_t(caps::MaxDepth))
            return Error { ErrorKind::Unreadable,
                "Cannot open file %1: folders go deeper than " + std::to_string(caps::MaxDepth),
                here };
        const auto read = m_state->tree->folder(folder);
        if (const auto* fault = std::get_if<iso::Fault>(&read))
            return faultError(*fault, here);
        // Holding the shared_ptr keeps `entries->nodes` alive while the loop, and the recursive
        // calls within it, refer to its nodes.
        const std::shared_ptr<const iso::Folder> entries = std::get<0>(read); // kept while copying
        for (const iso::Node& node : entries->nodes) {
            // Links and special nodes are skipped, not copied.
            if (node.kind != iso::NodeKind::File && node.kind != iso::NodeKind::Folder)
                continue;
            // One unusable name aborts the whole copy, since each name becomes a local path
            // component.
            if (!image::safeName(node.name))
                return Error { ErrorKind::OutsideDisc,
                    "Cannot open file %1: it leads outside the disc", here };
            // The child's path is its bare name at the root, and otherwise the parent's path, a
            // '/', and the name.
            iso::Place child { node, entries->extentsOf(node),
                folder.path.empty() ? node.name : folder.path + '/' + node.name };
            const std::string childTarget = target + "/" + node.name;
            if (node.kind == iso::NodeKind::File) {
                const auto copied
                    = copyFile(child, childTarget, budget, writtenPath(m_root, child.path));
                if (!copied)
                    return copied;
                continue;
            }
            // A folder is known by the position of its first extent. Meeting one already among the
            // ancestors means the tree leads back into itself.
            const uint64_t at = child.extents.at(0).position;
            if (std::find(ancestors.begin(), ancestors.end(), at) != ancestors.end())
                return Error { ErrorKind::Unreadable,
                    "Cannot open file %1: the image is damaged (a folder lies inside itself)",
                    writtenPath(m_root, child.path) };
            // The same limit message as copyFile, naming the path first asked for.
            if (budget.files == 0)
                return Error { ErrorKind::TooLarge,
                    "Cannot copy %1 out of the disc image: it holds more than "
                        + std::to_string(caps::CopyFiles) + " files or "
                        + std::to_string(caps::CopyBytes / limits::MiB) + " MiB",
                    shown };
            --budget.files; // a folder counts as a file: a tree of empty folders is bounded too
            if (::mkdir(childTarget.c_str(), 0700) != 0 && errno != EEXIST)
                return Error { ErrorKind::Unreadable,
                    "Cannot copy file %1 out of the disc image: " + errnoText(errno),
                    writtenPath(m_root, child.path) };
            // Pushed for the recursion and popped after it, so siblings are never mistaken for
            // ancestors.
            ancestors.push_back(at);
            const auto copied = copyFolder(child, childTarget, ancestors, budget, shown);
            ancestors.pop_back();
            if (!copied)
                return copied;
        }
        return true;
    }

    std::string m_root;
    std::string m_identity;
    std::shared_ptr<const ImageState> m_state;
    // mutable because localPath is const, yet it makes folders and takes the copy lock.
    mutable image::CopyFolder m_copies;
};

// realpath, device, inode, size and change time: another image put at the
// same path, or this one rewritten, is another disc.
std::string identityOf(const std::string& path, const struct stat& info)
{
    // realpath resolves links and relative parts, and its result is freed with std::free. When it
    // fails, the path is used as given.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    // Joins the path, a newline, and device:inode:size:mtime seconds.nanoseconds. For example,
    // "/d/a.iso" gives "/d/a.iso\n2049:17:4096:100.5" for tv_sec 100 and tv_nsec 5. The time used
    // is st_mtim.
    return (real ? std::string(real.get()) : path) + '\n' + std::to_string(info.st_dev) + ':'
        + std::to_string(info.st_ino) + ':' + std::to_string(info.st_size) + ':'
        + std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec);
}

} // namespace

Result<Disc> Disc::openImage(std::string_view file)
{
    const std::string path(file);
    // Not blocking: a pipe or a device given by mistake must not hang here.
    image::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // ENOENT and ENOTDIR mean there is no such file and are reported as Missing. Any other failure
    // is reported as Unreadable.
    if (!fd.valid())
        return Error { errno == ENOENT || errno == ENOTDIR ? ErrorKind::Missing
                                                           : ErrorKind::Unreadable,
            "Cannot open file %1: " + errnoText(errno), path };
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0)
        return Error { ErrorKind::Unreadable, "Cannot open file %1: " + errnoText(errno), path };
    // Folders, devices and pipes are refused here.
    if (!S_ISREG(info.st_mode))
        return Error { ErrorKind::Malformed, "%1 is not a disc folder or a disc image", path };

    // May hand back a different data file, named by a sheet, with its own fd and stat. `fd` is
    // moved in and not used after this.
    auto located = image::locateImageData(path, std::move(fd), info);
    if (!located)
        return located.failureDetails();
    image::ImageData& data = *located;
    std::string identity = identityOf(path, info);
    // A sheet and its data file both feed the identity, so changing either makes another disc.
    if (data.dataPath != path)
        identity += '\n' + identityOf(data.dataPath, data.info);

    auto state = std::make_shared<ImageState>();
    state->fd = std::move(data.fd);
    // Images decoded into ImageBytes are read through those bytes. Others are read straight from
    // the fd, which is why state->fd is set first and kept in the state for as long as the reader
    // lives.
    state->reader = data.decoded
        ? std::make_shared<image::SectorReader>(std::move(data.decoded), data.layout)
        : std::make_shared<image::SectorReader>(
            state->fd.get(), uint64_t(data.info.st_size), data.layout);
    // The ISO tree is opened over the reader. On failure, `state` and its fd are released when it
    // goes out of scope.
    auto tree = iso::Tree::open(state->reader, path);
    if (!tree)
        return tree.failureDetails();
    state->tree = std::move(*tree);
    return Disc(std::make_shared<ImageSource>(path, std::move(identity), std::move(state)));
}

} // namespace disc
