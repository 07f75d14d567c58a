#include "Extract.h"

#include "Limits.h"
#include "WholeFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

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

// --- the folder goes however the process ends --------------------------------
//
// Its name carries the process's id and start time ("discfront-<pid>-<start>-
// XXXXXX"): a folder whose process is gone (killed, crashed) is removed by
// the next process that makes one, and a new process that was given the same
// id is told apart by its start time.
//
// SIGTERM, SIGINT and SIGHUP remove it from the handler itself, with calls
// that are safe there (open, getdents64, unlinkat, close, sigaction, raise):
// no lock, no allocation, and it works whatever the program's threads are
// doing, even when its event loop is stuck. Then the signal does what it did
// before: the default ends the process.

constexpr int HandledSignals[] = { SIGTERM, SIGINT, SIGHUP };
struct sigaction g_previous[3];
char g_folder[4096]; // the folder's path for the handler, set before it is installed
std::atomic<bool> g_folderSet { false };

// The start time of process `pid` (clock ticks after boot), from
// /proc/<pid>/stat; empty when there is no such process.
std::string startTimeOf(const std::string& pid)
{
    const auto stat = readWholeFile("/proc/" + pid + "/stat", 4096);
    if (!stat)
        return {};
    // After the name in parentheses: state is field 3, start time field 22.
    const size_t close = stat->rfind(')');
    if (close == std::string::npos)
        return {};
    size_t at = close + 2;
    for (int field = 3; field < 22 && at != std::string::npos; ++field)
        at = stat->find(' ', at) == std::string::npos ? std::string::npos : stat->find(' ', at) + 1;
    if (at == std::string::npos)
        return {};
    return stat->substr(at, stat->find(' ', at) - at);
}

// Removes what is in the folder open as `dir`, `depth` folders down.
void removeInsideSafely(int dir, int depth)
{
    struct Dirent64 {
        uint64_t inode;
        int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    // Entries go while the folder is read: it is read again until a pass
    // removes nothing (a few passes at most).
    for (int pass = 0; pass < 16; ++pass) {
        alignas(8) char buffer[2048];
        bool removedAny = false;
        ::lseek(dir, 0, SEEK_SET);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const Dirent64*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (entry->type != DT_DIR && ::unlinkat(dir, name, 0) == 0) {
                    removedAny = true;
                    continue;
                }
                if (depth >= limits::image::MaxDepth)
                    continue;
                const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0)
                    continue;
                removeInsideSafely(sub, depth + 1);
                ::close(sub);
                if (::unlinkat(dir, name, AT_REMOVEDIR) == 0)
                    removedAny = true;
            }
        }
        if (!removedAny)
            break;
    }
}

void onEndingSignal(int signal)
{
    const int savedErrno = errno;
    if (g_folderSet.load()) {
        const int dir = ::open(g_folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0) {
            removeInsideSafely(dir, 0);
            ::close(dir);
            ::rmdir(g_folder);
        }
    }
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
        if (HandledSignals[i] == signal)
            ::sigaction(signal, &g_previous[i], nullptr);
    errno = savedErrno;
    ::raise(signal); // delivered as before once this handler returns
}

// Installed once, when the first folder is made; a signal the program
// ignores stays ignored.
void handleEndingSignals()
{
    for (size_t i = 0; i < std::size(HandledSignals); ++i) {
        struct sigaction current { };
        if (::sigaction(HandledSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        g_previous[i] = current;
        struct sigaction ours { };
        ours.sa_handler = onEndingSignal;
        sigfillset(&ours.sa_mask);
        ::sigaction(HandledSignals[i], &ours, nullptr);
    }
}

const std::string& ownStartTime()
{
    static const std::string start = startTimeOf("self");
    return start;
}

std::string copiesBase()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info { };
    return runtime && *runtime == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)
        ? runtime
        : "/tmp";
}

Result<std::string> madeProcessFolder(const std::string& shown)
{
    const std::lock_guard lock(processMutex());
    struct stat info { };
    // Made again when something removed it (a cleaner of old files).
    if (!processFolder().empty() && ::lstat(processFolder().c_str(), &info) == 0
        && S_ISDIR(info.st_mode))
        return processFolder();
    static const bool cleaned = (removeLeftoverCopies(), true);
    (void)cleaned;
    std::string pattern = copiesBase() + "/discfront-" + std::to_string(::getpid()) + "-"
        + ownStartTime() + "-XXXXXX";
    if (pattern.size() >= sizeof g_folder || !::mkdtemp(pattern.data())) // mode 0700
        return Error { ErrorKind::Unreadable,
            std::string("Cannot copy file %1 out of the disc image: ") + std::strerror(errno),
            shown };
    static const bool registered = std::atexit(removeProcessFolder) == 0;
    (void)registered;
    // Locked for as long as the process lives: a process that cannot see this
    // one's id (another pid namespace sharing the runtime folder) still sees
    // the lock, and leaves the folder alone.
    static int locked = -1;
    if (locked >= 0)
        ::close(locked);
    locked = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (locked >= 0)
        ::flock(locked, LOCK_EX | LOCK_NB);
    // The handler reads the path only while it is not being changed.
    g_folderSet.store(false);
    std::memcpy(g_folder, pattern.c_str(), pattern.size() + 1);
    g_folderSet.store(true);
    static const bool handled = (handleEndingSignals(), true);
    (void)handled;
    processFolder() = pattern;
    return pattern;
}

} // namespace

void removeLeftoverCopies()
{
    const std::string base = copiesBase();
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return;
    std::vector<std::string> gone;
    while (const dirent* entry = ::readdir(dir)) {
        // discfront-<pid>-<start>-XXXXXX
        const std::string name = entry->d_name;
        if (name.rfind("discfront-", 0) != 0)
            continue;
        const size_t pidEnd = name.find('-', 10);
        const size_t startEnd = pidEnd == std::string::npos ? pidEnd : name.find('-', pidEnd + 1);
        if (startEnd == std::string::npos || pidEnd == 10 || startEnd == pidEnd + 1)
            continue;
        const std::string pid = name.substr(10, pidEnd - 10);
        const std::string start = name.substr(pidEnd + 1, startEnd - pidEnd - 1);
        if (pid.find_first_not_of("0123456789") != std::string::npos
            || start.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat info { };
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        if (startTimeOf(pid) == start)
            continue; // its process is running
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) // nobody holds it
            gone.push_back(base + "/" + name);
        ::close(fd);
    }
    ::closedir(dir);
    for (const std::string& folder : gone)
        removeTree(folder);
}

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
