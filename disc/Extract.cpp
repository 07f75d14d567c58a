#include "Extract.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace disc::image {

namespace {

int removeOne(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

// The process's folder, once made. Kept on the heap and never freed, so
// that it outlives every image closed while static objects are destroyed.
std::mutex& processMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::string& processFolder()
{
    static auto* folder = new std::string;
    return *folder;
}

void removeProcessFolder()
{
    const std::lock_guard lock(processMutex());
    if (!processFolder().empty())
        removeTree(processFolder());
    processFolder().clear();
}

Result<std::string> madeProcessFolder(const std::string& shown)
{
    const std::lock_guard lock(processMutex());
    struct stat info { };
    // Made again when something removed it (a cleaner of old files).
    if (!processFolder().empty() && ::lstat(processFolder().c_str(), &info) == 0
        && S_ISDIR(info.st_mode))
        return processFolder();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base
        = runtime && *runtime == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)
        ? runtime
        : "/tmp";
    std::string pattern = base + "/discfront-XXXXXX";
    if (!::mkdtemp(pattern.data())) // mode 0700
        return Error { ErrorKind::Unreadable,
            std::string("Cannot copy file %1 out of the disc image: ") + std::strerror(errno),
            shown };
    static const bool registered = std::atexit(removeProcessFolder) == 0;
    (void)registered;
    processFolder() = pattern;
    return pattern;
}

} // namespace

bool safeName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

void removeTree(const std::string& path)
{
    if (!path.empty())
        ::nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

CopyFolder::~CopyFolder()
{
    removeTree(m_path);
}

Result<std::string> CopyFolder::path(const std::string& shown)
{
    const std::lock_guard lock(m_making);
    struct stat info { };
    if (!m_path.empty() && ::lstat(m_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return m_path;
    const auto process = madeProcessFolder(shown);
    if (!process)
        return process;
    static std::atomic<unsigned> next { 0 };
    for (int tries = 0; tries < 100; ++tries) {
        std::string candidate = *process + "/" + std::to_string(++next);
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            m_path = std::move(candidate);
            return m_path;
        }
        if (errno != EEXIST)
            break;
    }
    return Error { ErrorKind::Unreadable,
        std::string("Cannot copy file %1 out of the disc image: ") + std::strerror(errno), shown };
}

} // namespace disc::image
