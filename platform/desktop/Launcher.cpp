#include "Launcher.h"

#include "DesktopApplications.h"
#include "ArgumentPath.h"
#include "MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// Starts the opener with one argument, detached (the grandchild of a child
// that ends at once, so nothing is left to reap). The argument is bytes: a
// path that is not UTF-8 reaches the opener as the file system names it.
void startOpener(const QByteArray& argument)
{
    if (argument.isEmpty() || argument.contains('\0'))
        return;
    // Looked up on PATH at every call, so a test can put its own opener first.
    const QByteArray opener = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("xdg-open")));
    if (opener.isEmpty())
        return;
    // Everything the child needs is made before fork(): after it, in a
    // program with threads, only async-signal-safe calls are allowed.
    char* const argv[] = { const_cast<char*>(opener.constData()), const_cast<char*>(argument.constData()), nullptr };
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::close_range(3, ~0U, 0);
            ::execv(argv[0], argv);
        }
        ::_exit(0);
    }
    if (child > 0)
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
}

bool isWindowsProgram(const QString& path) { return path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive); }

void sayMissing(const QString& path)
{
    MessageBoxes::current().show(nullptr, QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(path)),
                                 QStringLiteral("discfront"), BoxIcon::Warning, BoxButtons::Ok);
}

// Hands a Windows program to the desktop when something there can run it;
// otherwise says so and offers the program's folder instead of doing nothing.
void openWindowsProgram(const QString& program)
{
    if (Launcher::canRunWindowsPrograms()) {
        startOpener(pathForChild(program));
        return;
    }
    const QString text = QStringLiteral("“%1”是 Windows 程序，这台电脑上没有能运行它的软件（例如 Wine）。\n\n"
                                        "要打开它所在的文件夹吗？")
                             .arg(QDir::toNativeSeparators(program));
    if (MessageBoxes::current().show(nullptr, text, QStringLiteral("Windows 程序"), BoxIcon::Information,
                                     BoxButtons::YesNo)
        == BoxAnswer::Yes)
        startOpener(pathForChild(QFileInfo(program).absolutePath()));
}

void openPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        sayMissing(path);
        return;
    }
    if (isWindowsProgram(path))
        openWindowsProgram(path);
    else
        startOpener(pathForChild(path));
}

} // namespace

bool Launcher::canRunWindowsPrograms()
{
    static const QStringList types { QStringLiteral("application/x-ms-dos-executable"),
                                     QStringLiteral("application/x-msdownload"),
                                     QStringLiteral("application/x-msdos-program"),
                                     QStringLiteral("application/vnd.microsoft.portable-executable") };
    return !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty() || hasApplicationFor(types);
}

void Launcher::openWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    const QUrl parsed(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty())
        startOpener(parsed.toString(QUrl::FullyEncoded).toLatin1());
}

void Launcher::shellOpen(const QString& target, const QString& verb)
{
    Q_UNUSED(verb);
    if (target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        openWebAddress(QUrl(target, QUrl::StrictMode));
    else
        openPath(target);
}

void Launcher::runCommandLine(const QString& commandLine)
{
    openPath(commandLine);
}

} // namespace platform
