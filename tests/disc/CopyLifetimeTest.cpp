// Copies taken out of an image for other programs go with the program that
// made them however it ends: on SIGTERM, SIGINT and SIGHUP at once, and
// after SIGKILL at the next start of another; a live program's stay.

#include "disc/Extract.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The copy holder, started on an image: its pid, the pipe to its standard
// input, and the copy it took out.
struct Holder {
    pid_t pid = -1;
    int input = -1;
    std::string copy;
};

Holder startHolder(const fs::path& image, const fs::path& runtime)
{
    int in[2], out[2];
    Holder h;
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return h;
    h.pid = ::fork();
    if (h.pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(in[1]);
        ::close(out[0]);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::execl(
            COPY_HOLDER, COPY_HOLDER, image.c_str(), "DATA/FILE.TXT", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    h.input = in[1];
    // Its first line says where the copy is: the program is ready then.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        h.copy += c;
    ::close(out[0]);
    return h;
}

int waitFor(const Holder& h)
{
    int status = 0;
    while (::waitpid(h.pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// The process's own folder, below the runtime folder, that holds a copy.
fs::path processFolderOf(const fs::path& copy, const fs::path& runtime)
{
    fs::path p = copy;
    while (p.parent_path() != runtime && p.has_parent_path() && p != p.parent_path())
        p = p.parent_path();
    return p;
}

TEST(CopyLifetime, copiesGoWithTheProgramHoweverItEnds)
{
    if (std::system("command -v xorriso >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xorriso is not installed";
    char name[] = "/tmp/copy-lifetime-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path scratch = name, runtime = scratch / "runtime";
    fs::create_directories(scratch / "src" / "DATA");
    fs::create_directories(runtime);
    std::ofstream(scratch / "src" / "DATA" / "FILE.TXT") << "copied out";
    const fs::path image = scratch / "disc.iso";
    ASSERT_EQ(std::system(("xorriso -as mkisofs -quiet -R -o '" + image.string() + "' '"
                  + (scratch / "src").string() + "' 2>/dev/null")
                              .c_str()),
        0);

    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(strsignal(signal));
        const Holder h = startHolder(image, runtime);
        ASSERT_GT(h.pid, 0);
        ASSERT_TRUE(fs::exists(h.copy)) << h.copy;
        const fs::path folder = processFolderOf(h.copy, runtime);
        ASSERT_EQ(::kill(h.pid, signal), 0);
        const int status = waitFor(h);
        ::close(h.input);
        // It still ends by the signal, as it would have without the copies.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }

    // Killed: nothing runs in it; the next program removes what it left,
    // and not what a program still running holds.
    const Holder killed = startHolder(image, runtime);
    ASSERT_TRUE(fs::exists(killed.copy));
    ASSERT_EQ(::kill(killed.pid, SIGKILL), 0);
    waitFor(killed);
    ::close(killed.input);
    const Holder running = startHolder(image, runtime);
    ASSERT_TRUE(fs::exists(running.copy));
    EXPECT_FALSE(fs::exists(processFolderOf(killed.copy, runtime)));
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    disc::image::removeLeftoverCopies();
    EXPECT_TRUE(fs::exists(running.copy));
    // Ended normally (its input closed), it removes its own.
    ::close(running.input);
    EXPECT_EQ(waitFor(running), 0);
    EXPECT_FALSE(fs::exists(processFolderOf(running.copy, runtime)));
    EXPECT_TRUE(fs::is_empty(runtime));

    // A folder whose process this one cannot see (another pid namespace
    // sharing the runtime folder) but which is locked stays; unlocked, it goes.
    const fs::path unseen = runtime / "discfront-999999999-1-abcdef";
    fs::create_directories(unseen);
    const int lock = ::open(unseen.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    disc::image::removeLeftoverCopies();
    EXPECT_TRUE(fs::exists(unseen));
    ::close(lock);
    disc::image::removeLeftoverCopies();
    EXPECT_FALSE(fs::exists(unseen));
    fs::remove_all(scratch);
}

} // namespace
