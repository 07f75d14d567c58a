/*
 * Unpacks a disc image from a zip, 7z or rar archive into a cache folder and returns the path of
 * the image inside. unpackImage names that folder by a hash of the archive's real path, size and
 * modification time. A stamp file holding that identity and the image's name marks a finished
 * unpacking, so a later call returns at once. Otherwise unpackInto writes the plain files into a
 * fresh temporary folder under size, count, ratio and free-space bounds, and imageAmong picks the
 * image. The stamp is then written and the folder renamed into place; any failure before that
 * removes the temporary folder.
 */
#include "Packed.h"

#include "CacheFolder.h"
#include "Extract.h"
#include "Limits.h"
#include "Text936.h"
#include "WholeFile.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <algorithm>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace disc {

namespace {

using limits::image::CacheFreeBytes;
using limits::image::PackedBytes;
using limits::image::PackedFiles;
using limits::image::PackedFloorBytes;
using limits::image::PackedRatio;

// Starts with '.', which unpackInto skips, so no file from an archive can take the stamp's name.
constexpr char StampName[] = ".archive";

Error failure(const std::string& path, const std::string& why, ErrorKind kind = ErrorKind::Malformed)
{
    return Error { kind, "Cannot unpack the disc image in %1: " + why, path };
}

// The folder the archive's image is unpacked to, named by a hash of what
// identifies the archive (the stamp inside holds it whole, so that a clash
// of hashes is noticed).
std::string unpackFolder(const std::string& identity)
{
    return cacheFolder() + "/images/" + cacheName(identity);
}

// The name needs at least one character before the suffix; ASCII letters compare without case.
bool endsWithIgnoringCase(const std::string& name, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return name.size() > n && text936::equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - n), suffix);
}

// Which of the unpacked files is the image: a sheet that names its data
// file, else the largest.
std::string imageAmong(const std::string& folder, const std::vector<std::pair<std::string, uint64_t>>& files)
{
    // The first sheet in archive order wins, and the sheet's path is returned rather than the data
    // file it names.
    for (const auto& [name, size] : files)
        if (endsWithIgnoringCase(name, ".cue") || endsWithIgnoringCase(name, ".ccd") || endsWithIgnoringCase(name, ".mds"))
            return folder + '/' + name;
    // On equal sizes the earlier file stays; an empty list gives an empty string, which
    // unpackImage reports as holding no image.
    const std::pair<std::string, uint64_t>* largest = nullptr;
    for (const auto& file : files)
        if (!largest || file.second > largest->second)
            largest = &file;
    return largest ? folder + '/' + largest->first : std::string();
}

// Lets unique_ptr free the libarchive reader on every return path.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Unpacks every plain file of the archive into `folder`, by its name alone.
Result<std::vector<std::pair<std::string, uint64_t>>> unpackInto(const std::string& path, const std::string& folder,
                                                                 uint64_t archiveSize, const Progress& progress)
{
    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_7zip(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK)
        return failure(path, archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "not an archive");
    std::vector<std::pair<std::string, uint64_t>> files;
    uint64_t total = 0;
    // The cap is archiveSize times PackedRatio, kept between PackedFloorBytes and PackedBytes.
    // Testing against PackedBytes / PackedRatio first keeps the product from overflowing. A 10 MiB
    // archive may unpack to 1000 MiB, a 100 KiB one to 64 MiB and a 100 MiB one to 4700 MiB.
    const uint64_t cap = std::min(PackedBytes,
        std::max(PackedFloorBytes, archiveSize > PackedBytes / PackedRatio ? PackedBytes : archiveSize * PackedRatio));
    // Starting at 0 makes the first block of data check free space; later checks come every 64
    // MiB.
    uint64_t nextSpaceCheck = 0;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Warnings do not stop unpacking; failed and fatal statuses do.
        if (status < ARCHIVE_WARN)
            return failure(path, archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "damaged");
        // Only regular files are unpacked; folders, links and devices are passed over.
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        const char* full = archive_entry_pathname(entry);
        std::string name = full ? full : "";
        // Folders inside the archive are dropped, so "disc/game.cue" lands as "game.cue" and all
        // files share one folder.
        if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
            name.erase(0, slash + 1);
        if (!image::safeName(name) || name[0] == '.')
            continue;
        // Counted only for files that are kept, before one more is created.
        if (files.size() >= PackedFiles)
            return failure(path, "it holds more than " + std::to_string(PackedFiles) + " files", ErrorKind::TooLarge);
        const std::string target = folder + '/' + name;
        // O_EXCL makes a repeated name fail here, and O_NOFOLLOW refuses a link already at target.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue; // the same name twice: the first stands
        uint64_t size = 0;
        bool ok = true;
        std::string why;
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.get(), buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                why = archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "damaged";
                ok = false;
                break;
            }
            // total runs across all files, so the cap bounds the whole archive, not each file.
            total += uint64_t(n);
            size += uint64_t(n);
            if (total > cap) {
                // The message follows whichever bound the cap came from.
                why = cap == PackedBytes ? "it unpacks to more than " + std::to_string(PackedBytes >> 20) + " MB"
                                         : "it unpacks to more than " + std::to_string(PackedRatio)
                        + " times its own size, which no disc image does";
                ok = false;
                break;
            }
            if (total >= nextSpaceCheck) {
                nextSpaceCheck = total + 64 * limits::MiB;
                struct statvfs space {};
                // A failing fstatvfs does not stop unpacking; only a measured shortfall below
                // CacheFreeBytes does.
                if (::fstatvfs(fd, &space) == 0 && uint64_t(space.f_bavail) * space.f_frsize < CacheFreeBytes) {
                    why = "the disk that holds " + folder + " is nearly full";
                    ok = false;
                    break;
                }
            }
            if (::write(fd, buffer.data(), size_t(n)) != n) {
                why = std::strerror(errno);
                ok = false;
                break;
            }
            // Progress counts the archive's own bytes read so far, at most archiveSize; a false
            // return from progress stops unpacking.
            if (progress && !progress(std::min<uint64_t>(uint64_t(archive_filter_bytes(reader.get(), -1)), archiveSize), archiveSize)) {
                why = "stopped";
                ok = false;
                break;
            }
        }
        ::close(fd);
        // TooLarge only when the cap was passed; a full disk, a write error or a stop are
        // Unreadable. Partial files are left for unpackImage's Cleanup.
        if (!ok)
            return failure(path, why, total > cap ? ErrorKind::TooLarge : ErrorKind::Unreadable);
        files.emplace_back(name, size);
    }
    // On success the caller sees a full bar even when the archive's last bytes were never counted.
    if (progress)
        progress(archiveSize, archiveSize);
    return files;
}

} // namespace

// Looks only at the first six bytes of a regular file: the zip, 7z or rar signature. Shorter files
// and anything else are not packed.
bool isPackedImage(const std::string& path)
{
    char head[6] = {};
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer; fstat then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ssize_t n = plain ? ::pread(fd, head, sizeof head, 0) : 0;
    ::close(fd);
    if (n != sizeof head)
        return false;
    return std::memcmp(head, "PK\x03\x04", 4) == 0 || std::memcmp(head, "7z\xBC\xAF\x27\x1C", 6) == 0
        || std::memcmp(head, "Rar!\x1A\x07", 6) == 0;
}

Result<std::string> unpackImage(const std::string& path, const Progress& progress)
{
    // The resolved path lets the same archive reached by different paths share one folder.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    struct stat info {};
    if (!real || ::stat(real.get(), &info) != 0)
        return Error { ErrorKind::Missing, "Cannot open file %1", path };
    // Size and modification time to the nanosecond are in the identity, so a rewritten archive
    // hashes to another folder.
    const std::string identity = std::string(real.get()) + '\n' + std::to_string(info.st_size) + '\n'
        + std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + '\n';
    const std::string folder = unpackFolder(identity);

    // Unpacked before: the stamp, written last, says the folder is whole.
    if (const auto stamp = readWholeFile(folder + '/' + StampName, 64 * 1024); stamp && stamp->rfind(identity, 0) == 0) {
        const std::string image = stamp->substr(identity.size());
        if (image::safeName(image))
            return folder + '/' + image;
    }

    const size_t slash = folder.rfind('/');
    std::error_code made;
    std::filesystem::create_directories(folder.substr(0, slash), made);
    if (made)
        return failure(path, "cannot make " + folder.substr(0, slash) + ": " + made.message(), ErrorKind::Unreadable);
    // Made beside the final folder, in the same parent, so the rename below stays within one
    // filesystem.
    std::string fresh = folder + ".new-XXXXXX";
    if (!::mkdtemp(fresh.data()))
        return failure(path, "cannot make a folder in " + folder.substr(0, slash) + ": " + std::strerror(errno),
                       ErrorKind::Unreadable);
    // Removes the temporary folder on every early return; it is disarmed only after the rename.
    struct Cleanup {
        std::string path;
        ~Cleanup()
        {
            if (!path.empty())
                image::removeTree(path);
        }
    } cleanup { fresh };

    auto files = unpackInto(path, fresh, uint64_t(info.st_size), progress);
    if (!files)
        return files.failureDetails();
    const std::string image = imageAmong(fresh, *files);
    if (image.empty())
        return failure(path, "it holds no disc image");
    const std::string imageName = image.substr(fresh.size() + 1);
    {
        // Written after every file, so a stamp in a folder means its unpacking finished.
        const std::string stamp = fresh + '/' + StampName;
        const int fd = ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const std::string text = identity + imageName;
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0)
            ::close(fd);
        if (!written)
            return failure(path, "cannot write into " + fresh, ErrorKind::Unreadable);
    }
    // An older unpacking of another archive that hashed alike, or a broken
    // one, makes way; then the new folder takes its name whole.
    image::removeTree(folder);
    if (::rename(fresh.c_str(), folder.c_str()) != 0)
        return failure(path, "cannot rename " + fresh + ": " + std::strerror(errno), ErrorKind::Unreadable);
    cleanup.path.clear();
    return folder + '/' + imageName;
}

} // namespace disc
