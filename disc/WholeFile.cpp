#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace disc {

Result<std::string> readWholeFile(const std::string& path, uint64_t cap)
{
    using R = Result<std::string>;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return R::failure("Cannot open file %1", errno == ENOENT ? ErrorKind::Missing : ErrorKind::Unreadable, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return R::failure(std::string("Cannot read file %1: ") + std::strerror(errno), ErrorKind::Unreadable, path);
    if (S_ISDIR(info.st_mode))
        return R::failure(std::string("Cannot read file %1: ") + std::strerror(EISDIR), ErrorKind::Unreadable, path);
    // Disc files are plain files; a pipe or a device could stall or never end.
    if (!S_ISREG(info.st_mode))
        return R::failure("Cannot read file %1: not a plain file", ErrorKind::Unreadable, path);
    if (static_cast<uint64_t>(info.st_size) > cap)
        return R::failure("%1 is too large (" + std::to_string(info.st_size) + " bytes, at most " + std::to_string(cap) + ")",
                          ErrorKind::TooLarge, path);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return R::failure(std::string("Cannot read file %1: ") + std::strerror(errno), ErrorKind::Unreadable, path);
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same cap.
        if (bytes.size() + static_cast<size_t>(n) > cap)
            return R::failure("%1 is too large (more than " + std::to_string(cap) + " bytes, at most "
                                  + std::to_string(cap) + ")",
                              ErrorKind::TooLarge, path);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

} // namespace disc
