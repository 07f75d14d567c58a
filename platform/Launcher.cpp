#include "Launcher.h"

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

} // namespace

void Launcher::shellOpen(const QString& target, const QString& verb)
{
    Q_UNUSED(verb);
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
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        startOpener(program);
        return;
    }
    QProcess::startDetached(program, parts);
}

} // namespace platform
