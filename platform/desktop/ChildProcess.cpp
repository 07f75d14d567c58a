/*
 * Starts a program detached in its own session and reports how it ended. startChild() checks its
 * inputs and prepares every pointer and the output path before fork(). It learns of a failed exec
 * or chdir through a close-on-exec pipe, and only after a successful start creates a ChildWatch.
 * The watch, owned by the application object, reaps the child and calls the callback at most once.
 */
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Reaps the child once it has ended and tells whoever asked. A pidfd says
// when, without polling; where the kernel has none, a slow timer asks.
class ChildWatch : public QObject {
public:
    // Parenting the watch to QCoreApplication::instance() lets it outlive the caller.
    ChildWatch(pid_t pid, std::function<void(const ChildExit&)> ended)
        : QObject(QCoreApplication::instance())
        , m_pid(pid)
        , m_ended(std::move(ended))
    {
        m_clock.start();
        // A pidfd becomes readable when the process ends; where pidfd_open fails, a timer polls
        // every 250 ms instead.
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (m_pidfd >= 0) {
            auto* notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { reap(); });
        } else {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { reap(); });
            timer->start(250);
        }
    }
    ~ChildWatch() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
    void reap()
    {
        // m_done stops a notifier or timer tick that comes before deleteLater() has run from
        // reaping twice.
        if (m_done)
            return;
        int status = 0;
        pid_t got;
        do
            got = ::waitpid(m_pid, &status, WNOHANG);
        while (got < 0 && errno == EINTR);
        // With WNOHANG, 0 means the child is still running, so the watch waits for the next
        // notification.
        if (got == 0)
            return;
        m_done = true;
        ChildExit end;
        end.runMs = m_clock.elapsed();
        // When waitpid() fails, the end is reported with both exitCode and signal left at zero.
        if (got > 0 && WIFEXITED(status))
            end.exitCode = WEXITSTATUS(status);
        else if (got > 0 && WIFSIGNALED(status))
            end.signal = WTERMSIG(status);
        // The notifier or timer that called this dies with the watch: later.
        deleteLater();
        if (m_ended)
            m_ended(end);
    }

    pid_t m_pid;
    int m_pidfd = -1;
    bool m_done = false;
    QElapsedTimer m_clock;
    std::function<void(const ChildExit&)> m_ended;
};

// The pointers point into the list's own bytes, so the list must outlive the vector. The trailing
// null ends the array, as execve() requires.
std::vector<char*> pointers(const QList<QByteArray>& list)
{
    std::vector<char*> out;
    out.reserve(size_t(list.size()) + 1);
    for (const QByteArray& item : list)
        out.push_back(const_cast<char*>(item.constData()));
    out.push_back(nullptr);
    return out;
}

} // namespace

bool startChild(const QList<QByteArray>& argv, const QList<QByteArray>& environment,
                const QByteArray& workingFolder, const QByteArray& output,
                std::function<void(const ChildExit&)> ended)
{
    // An empty program path fails with ENOENT before anything is made or forked.
    if (argv.isEmpty() || argv.first().isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // A NUL byte would cut the C string short, so any argument or variable holding one is refused
    // with EINVAL.
    for (const QByteArray& item : argv + environment)
        if (item.contains('\0')) {
            errno = EINVAL;
            return false;
        }
    std::vector<char*> args = pointers(argv);
    std::vector<char*> given = pointers(environment);
    // The environment array is built before fork() even when unused, so the child only picks a
    // pointer.
    char** const env = environment.isEmpty() ? environ : given.data();
    const QByteArray sink = output.isEmpty() ? QByteArrayLiteral("/dev/null") : output;

    // exec's failure comes back through a pipe that a successful exec closes.
    int report[2];
    // Because of O_CLOEXEC, a successful exec closes the write end, and the parent's read then
    // sees end-of-file.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = error;
        return false;
    }
    if (child == 0) {
        ::setsid();
        const int in = ::open("/dev/null", O_RDONLY);
        // O_NOFOLLOW refuses a symbolic link as the output file, and 0600 applies only when the
        // file is created. If either open fails, that stream stays as inherited.
        const int out = ::open(sink.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (in >= 0)
            ::dup2(in, 0);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (!workingFolder.isEmpty() && ::chdir(workingFolder.constData()) != 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        // The report pipe stays open (close-on-exec) until exec.
        ::close_range(3, unsigned(report[1]) - 1, 0);
        ::close_range(unsigned(report[1]) + 1, ~0U, 0);
        ::execve(args[0], args.data(), env);
        // execve() returns only on failure; its errno goes through the pipe, and _exit() skips the
        // handlers and buffers copied from the parent.
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A whole int read means the child reported a failure: it is reaped at once so no zombie
    // remains, and errno is set to its error. Zero bytes mean the exec succeeded.
    if (got == ssize_t(sizeof error)) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return false;
    }
    // The watch deletes itself after reaping, so nothing here keeps it.
    new ChildWatch(child, std::move(ended));
    return true;
}

} // namespace platform
