#include "Launcher.h"

#include "DesktopApplications.h"
#include "MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

void startOpener(const QString& target)
{
    // Looked up on PATH at every call, so a test can put its own opener first.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return;
    QProcess::startDetached(opener, { target });
}

bool isWindowsProgram(const QString& target)
{
    return target.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && !target.contains(QLatin1String("://"));
}

// Hands a Windows program to the desktop when something there can run it;
// otherwise says so and offers the program's folder instead of doing nothing.
void openWindowsProgram(const QString& program)
{
    if (Launcher::canRunWindowsPrograms()) {
        startOpener(program);
        return;
    }
    const QString text = QStringLiteral("“%1”是 Windows 程序，这台电脑上没有能运行它的软件（例如 Wine）。\n\n"
                                        "要打开它所在的文件夹吗？")
                             .arg(QDir::toNativeSeparators(program));
    if (MessageBoxes::current().show(nullptr, text, QStringLiteral("Windows 程序"), BoxIcon::Information,
                                     BoxButtons::YesNo)
        == BoxAnswer::Yes)
        startOpener(QFileInfo(program).absolutePath());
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

void Launcher::shellOpen(const QString& target, const QString& verb)
{
    Q_UNUSED(verb);
    if (isWindowsProgram(target))
        openWindowsProgram(target);
    else
        startOpener(target);
}

void Launcher::runCommandLine(const QString& commandLine)
{
    // A path with blanks in it is one program, not a program and arguments.
    QStringList parts = QFileInfo::exists(commandLine) ? QStringList { commandLine }
                                                       : QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return;
    const QString program = parts.takeFirst();
    if (isWindowsProgram(program)) {
        openWindowsProgram(program);
        return;
    }
    QProcess::startDetached(program, parts);
}

} // namespace platform
