/*
 * Turns paths a disc names into paths below the disc's folder that can be opened. namesOf splits
 * and normalises the written path, and refuses absolute ones and any ".." that climbs above the
 * top. resolvePath then walks the names one at a time from the folder. It matches each name
 * exactly, or else without regard to ASCII case, and after each step uses liesInside to check that
 * the real location, links followed, stays under the folder's real location. openFile adds the
 * open itself, and refuses anything but a plain file within a byte cap.
 */
#include "Path.h"

#include "Text936.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace disc {

namespace {

std::string withSlash(std::string_view folder)
{
    std::string path(folder);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string realPathOf(const std::string& path)
{
    // realpath allocates its result when given nullptr, and the unique_ptr frees it; an empty
    // string stands for failure, with errno left as realpath set it.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// A name in `dir` equal to `part` but for the case of ASCII letters.
bool findIgnoringCase(const std::string& dir, const std::string& part, std::string& found)
{
    // Returns the first match in directory order, so with both "a" and "A" present either may be
    // found; also false when the folder cannot be opened.
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool ok = false;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view candidate(entry->d_name);
        if (candidate != "." && candidate != ".." && text936::equalsIgnoringAsciiCase(candidate, part)) {
            found = candidate;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

Error refusal(ErrorKind kind, std::string path)
{
    std::string message = "Cannot open file %1";
    if (kind == ErrorKind::OutsideDisc)
        message += ": it leads outside the disc";
    return Error { kind, std::move(message), std::move(path) };
}

} // namespace

std::string writtenPath(std::string_view folder, std::string_view relative)
{
    std::string rel(relative);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    // Leading separators are skipped so the folder's slash is not doubled: folder "disc" with
    // \BGPIC\main.jpg gives "disc/BGPIC/main.jpg".
    size_t skip = 0;
    while (skip < rel.size() && rel[skip] == '/')
        ++skip;
    return withSlash(folder) + rel.substr(skip);
}

bool liesInside(const std::string& realRoot, const std::string& path)
{
    // Both sides must resolve, so a path whose realpath fails counts as outside. The final '/'
    // test keeps "/m/discs" from passing for the root "/m/disc".
    const std::string real = realPathOf(path);
    if (real.empty() || realRoot.empty())
        return false;
    if (realRoot == "/" || real == realRoot)
        return true;
    return real.size() > realRoot.size() && real.compare(0, realRoot.size(), realRoot) == 0
        && real[realRoot.size()] == '/';
}

Result<std::vector<std::string>> namesOf(std::string_view relative, const std::string& shown)
{
    // An overlong path is reported as Missing, not OutsideDisc.
    if (relative.size() > MaxRelativePathBytes)
        return refusal(ErrorKind::Missing, shown);
    std::string rel(relative);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    // "/etc/passwd", "\\server\share" and "C:\x" name no file of the disc.
    const bool absolute = !rel.empty() && rel[0] == '/';
    const bool drive = rel.size() >= 2 && rel[1] == ':';
    if (absolute || drive || rel.find('\0') != std::string::npos)
        return refusal(ErrorKind::OutsideDisc, shown);

    // The names, with "." dropped and ".." taking back the name before it;
    // one that would climb above the disc's folder is refused.
    std::vector<std::string> names;
    size_t start = 0;
    // The `<=` lets the name after the last separator be taken. For "a/./b/../c" the list goes
    // {a}, {a,b}, {a}, {a,c}, while "../x" is refused at its first name.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos)
            end = rel.size();
        std::string part = rel.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (names.empty())
                return refusal(ErrorKind::OutsideDisc, shown);
            names.pop_back();
            continue;
        }
        names.push_back(std::move(part));
    }
    return names;
}

Result<std::string> resolvePath(std::string_view folder, std::string_view relative)
{
    const std::string written = writtenPath(folder, relative);
    const auto parsed = namesOf(relative, written);
    if (!parsed)
        return parsed.failureDetails();
    const std::vector<std::string>& names = *parsed;

    const std::string root = withSlash(folder);
    // The folder itself must resolve, else every path below it is Missing.
    const std::string realRoot = realPathOf(root);
    if (realRoot.empty())
        return refusal(ErrorKind::Missing, written);
    std::string path = root;
    for (size_t i = 0; i < names.size(); ++i) {
        struct stat info {};
        std::string name = names[i];
        // The name as written is tried first, so an exact match wins over a case-insensitive one;
        // lstat does not follow a final link, so a dangling link is still found here.
        if (::lstat((path + name).c_str(), &info) != 0 && !findIgnoringCase(path, names[i], name))
            return refusal(ErrorKind::Missing, written);
        path += name;
        // A link is followed only where it stays on the disc; checked at each
        // step, so a later name is never looked up in a folder elsewhere. One
        // that leads nowhere (dangling, or a loop) is a file that cannot be
        // opened, and left to the reader to say so.
        if (!liesInside(realRoot, path)) {
            // Outside yet with a real location means a link leading off the disc; otherwise
            // realpath failed, and its errno chooses Missing or Unreadable.
            if (!realPathOf(path).empty())
                return refusal(ErrorKind::OutsideDisc, written);
            return refusal(errno == ENOENT ? ErrorKind::Missing : ErrorKind::Unreadable, written);
        }
        if (i + 1 < names.size())
            path += '/';
    }
    // An empty list, as from "", "." or "a/..", resolves to the folder with its slash.
    if (names.empty())
        path = root;
    return path;
}

Result<int> openFile(std::string_view folder, std::string_view relative, uint64_t cap)
{
    const auto found = resolvePath(folder, relative);
    if (!found)
        return found.failureDetails();
    const std::string& path = *found;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Error { ErrorKind::Unreadable, std::string("Cannot open file %1: ") + std::strerror(errno), path };
    struct stat info {};
    std::string why;
    ErrorKind kind = ErrorKind::Unreadable;
    // The checks run on the open descriptor, so they judge the file actually opened; on any
    // refusal it is closed before the error is returned.
    if (::fstat(fd, &info) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        why = "not a plain file";
    else if (static_cast<uint64_t>(info.st_size) > cap) {
        why = "too large (" + std::to_string(info.st_size) + " bytes, at most " + std::to_string(cap) + ")";
        kind = ErrorKind::TooLarge;
    }
    if (why.empty())
        return fd;
    ::close(fd);
    return Error { kind, "Cannot open file %1: " + why, path };
}

} // namespace disc
