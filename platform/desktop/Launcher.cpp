#include "Launcher.h"

#include "ArgumentPath.h"
#include "ChildProcess.h"
#include "MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

QString reasonFor(const ChildExit& end, bool webAddress)
{
    if (end.signal)
        return QStringLiteral("xdg-open 被信号 %1 终止。").arg(end.signal);
    switch (end.exitCode) {
    case 2:
        return QStringLiteral("找不到这个文件。");
    case 3:
    case 4:
        return webAddress ? QStringLiteral("这台电脑上没有可用的网页浏览器。")
                          : QStringLiteral("这台电脑上没有能打开这种文件的程序。");
    default:
        return QStringLiteral("xdg-open 出错结束（退出代码 %1）。").arg(end.exitCode);
    }
}

void sayNotOpened(const QString& shown, const QString& reason)
{
    MessageBoxes::current().show(nullptr, QStringLiteral("没有打开“%1”：%2").arg(shown, reason),
                                 QStringLiteral("discfront"), BoxIcon::Warning, BoxButtons::Ok);
}

// Starts the opener with one argument, in a session of its own. The argument
// is bytes: a path that is not UTF-8 reaches the opener as the file system
// names it. When it ends at once with an error (nothing handles the file, no
// web browser), the user is told why nothing opened.
void startOpener(const QByteArray& argument, const QString& shown, bool webAddress)
{
    if (argument.isEmpty() || argument.contains('\0'))
        return;
    // Looked up on PATH at every call, so a test can put its own opener first.
    const QByteArray opener = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("xdg-open")));
    const auto ended = [shown, webAddress](const ChildExit& end) {
        if (end.runMs <= StartFailureWindowMs && (end.exitCode != 0 || end.signal != 0))
            sayNotOpened(shown, reasonFor(end, webAddress));
    };
    if (opener.isEmpty() || !startChild({ opener, argument }, {}, {}, {}, ended))
        sayNotOpened(shown, QStringLiteral("这台电脑上没有 xdg-open（在 Debian 上安装它的命令：sudo apt install xdg-utils）。"));
}

void openPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        Launcher::sayMissing(path);
        return;
    }
    startOpener(pathForChild(path), QDir::toNativeSeparators(path), false);
}

} // namespace

void Launcher::sayMissing(const QString& path)
{
    MessageBoxes::current().show(nullptr, QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(path)),
                                 QStringLiteral("discfront"), BoxIcon::Warning, BoxButtons::Ok);
}

void Launcher::openWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    const QUrl parsed(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty())
        startOpener(parsed.toString(QUrl::FullyEncoded).toLatin1(), parsed.toString(), true);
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
