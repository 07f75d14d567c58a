#include "Wine.h"

#include "ChildProcess.h"
#include "platform/adapters/ErrorText.h"
#include "Launcher.h"
#include "MessageBoxes.h"

#include "disc/Cache.h"
#include "disc/CacheFolder.h"
#include "disc/Extract.h"
#include "disc/Limits.h"
#include "disc/ProgramKind.h"
#include "disc/TakeOut.h"
#include "disc/Volume.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Making the prefix takes 5-15 s here; one step that takes this long hangs.
constexpr int StepTimeoutMs = 180000;
// A Wine server goes a few seconds after its last program: that long is
// waited for before D: is said to be another disc's still.
constexpr qint64 ServerLingerMs = 5000;

const QString Caption = QStringLiteral("Windows 程序");
// Without this Wine writes menu entries and file associations for what it
// installs into the user's desktop folders; Mono and Gecko would be offered
// for download on every new prefix.
const QString DllOverrides = QStringLiteral("winemenubuilder.exe=d;mscoree,mshtml=");
// fixme and warn lines are noise; errors, and the hint of Debian's wine that
// 32-bit Wine is missing, go to the log.
const QString DebugChannels = QStringLiteral("fixme-all,warn-all");
const QString ReadyMark = QStringLiteral(".discfront-ready");
// D: links each entry at the top of the disc: a CD has a few dozen there.
constexpr int MaxTopLevelEntries = 10000;

void say(const QString& text)
{
    MessageBoxes::current().show(nullptr, text, Caption, BoxIcon::Warning, BoxButtons::Ok);
}

QString decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// What Wine is installed, found from the `wine` on PATH.
struct WineInstall {
    QString wine;
    QString wineboot;   // empty: `wine wineboot`
    QString wineserver; // empty: none to stop
    bool runs32 = true;
    bool runs64 = true;
};

std::optional<WineInstall> findWine()
{
    WineInstall found;
    found.wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (found.wine.isEmpty())
        return std::nullopt;
    found.wineboot = QStandardPaths::findExecutable(QStringLiteral("wineboot"));
    found.wineserver = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    // The loaders and libraries of each kind, below the installation that
    // holds bin/wine: Debian's loaders, else the libraries of Wine's own
    // layout (distribution packages and builds in /opt alike). A layout of
    // neither kind is not second-guessed.
    const QString base = QFileInfo(found.wine).absolutePath() + QStringLiteral("/..");
    const auto any = [&](std::initializer_list<const char*> paths) {
        for (const char* path : paths)
            if (QFileInfo::exists(base + QLatin1String(path)))
                return true;
        return false;
    };
    const bool has32 = any({ "/lib/wine/wine", "/lib/i386-linux-gnu/wine/i386-unix/ntdll.so",
                             "/lib/wine/i386-unix/ntdll.so", "/lib32/wine/i386-unix/ntdll.so" });
    const bool has64 = any({ "/lib/wine/wine64", "/lib/x86_64-linux-gnu/wine/x86_64-unix/ntdll.so",
                             "/lib/wine/x86_64-unix/ntdll.so", "/lib64/wine/x86_64-unix/ntdll.so" });
    if (has32 || has64) {
        found.runs32 = has32;
        found.runs64 = has64;
    }
    return found;
}

QString prefixFolder() { return wineFolder() + QStringLiteral("/prefix"); }

QProcessEnvironment wineEnvironment(const WineInstall& wine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefixFolder());
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), DllOverrides);
    env.insert(QStringLiteral("WINEDEBUG"), DebugChannels);
    // A 64-bit prefix runs both kinds; the user's choice for their own Wine
    // is not ours.
    env.remove(QStringLiteral("WINEARCH"));
    if (!wine.runs64)
        env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win32"));
    return env;
}

QString markText(const WineInstall& wine)
{
    return QStringLiteral("wine32=%1\n").arg(wine.runs32 ? 1 : 0);
}

QString readText(const QString& path, qint64 cap)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(cap));
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() && file.flush();
}

// A progress dialog for slow work, on its own until it is closed.
std::unique_ptr<QProgressDialog> progressDialog(const QString& text, int steps)
{
    auto dialog = std::make_unique<QProgressDialog>(text, QStringLiteral("取消"), 0, steps);
    dialog->setWindowTitle(QStringLiteral("discfront"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setValue(0);
    dialog->show();
    QCoreApplication::processEvents();
    return dialog;
}

enum class Step { Done, Failed, Cancelled };

// Runs one program of the preparation while the dialog stays live; a cancel
// ends it.
Step runStep(QProcess& process, QProgressDialog& dialog, QString& failure)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // cancel() called on the dialog, not through its button, sends nothing.
    QTimer cancelled;
    QObject::connect(&cancelled, &QTimer::timeout, &loop, [&] {
        if (dialog.wasCanceled())
            loop.quit();
    });
    cancelled.start(200);
    timeout.start(StepTimeoutMs);
    // In a process group of its own, so that a cancel ends all it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    if (dialog.wasCanceled() || process.state() != QProcess::NotRunning) {
        // The step's own helpers (a Wine server, its services) go with it.
        if (const qint64 pid = process.processId(); pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.waitForFinished(3000);
        if (dialog.wasCanceled())
            return Step::Cancelled;
        failure = QStringLiteral("“%1”超过 %2 秒没有结束。").arg(QFileInfo(process.program()).fileName()).arg(StepTimeoutMs / 1000);
        return Step::Failed;
    }
    if (process.error() == QProcess::FailedToStart) {
        failure = QStringLiteral("无法运行“%1”。").arg(process.program());
        return Step::Failed;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1);
        failure = QStringLiteral("“%1”出错结束（退出代码 %2）。%3")
                      .arg(QFileInfo(process.program()).fileName())
                      .arg(process.exitCode())
                      .arg(said);
        return Step::Failed;
    }
    return Step::Done;
}

void stopServer(const WineInstall& wine)
{
    if (wine.wineserver.isEmpty())
        return;
    QProcess server;
    server.setProcessEnvironment(wineEnvironment(wine));
    server.start(wine.wineserver, { QStringLiteral("-k") });
    server.waitForFinished(10000);
}

// A prefix keeps nothing of the user's: no drive shows the whole file system
// and no shell folder (Documents, Desktop...) leads into the home folder.
// Its Wine does not update it behind discfront's back, which would put them
// back.
void tidyPrefix()
{
    const QString prefix = prefixFolder();
    QDirIterator drives(prefix + QStringLiteral("/dosdevices"), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (drives.hasNext()) {
        const QString drive = drives.next();
        const QFileInfo info(drive);
        if (info.isSymLink() && QDir::cleanPath(info.symLinkTarget()) == QStringLiteral("/"))
            QFile::remove(drive);
    }
    QDirIterator users(prefix + QStringLiteral("/drive_c/users"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (users.hasNext()) {
        QDirIterator folders(users.next(), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (folders.hasNext()) {
            const QString folder = folders.next();
            if (QFileInfo(folder).isSymLink() && QFile::remove(folder))
                QDir().mkdir(folder);
        }
    }
    writeText(prefix + QStringLiteral("/.update-timestamp"), "disable\n");
}

// Makes discfront's prefix if it has none that suits the Wine installed.
bool preparePrefix(const WineInstall& wine)
{
    const QString prefix = prefixFolder();
    const QString mark = readText(prefix + QLatin1Char('/') + ReadyMark, 256);
    // One made with 32-bit Wine serves whatever is installed now.
    if (mark == markText(wine) || mark == QStringLiteral("wine32=1\n")) {
        tidyPrefix(); // cheap, and mends what a hand may have changed
        return true;
    }
    // Half made, or made before 32-bit Wine was installed (it then lacks
    // the 32-bit half, and 32-bit programs cannot start): made anew.
    if (QFileInfo::exists(prefix)) {
        stopServer(wine);
        disc::image::removeTree(QFile::encodeName(prefix).toStdString());
    }
    if (!QDir().mkpath(wineFolder())) {
        say(QStringLiteral("无法为 Windows 程序准备 Wine：不能建立文件夹“%1”。").arg(wineFolder()));
        return false;
    }

    auto dialog = progressDialog(QStringLiteral("正在为光盘上的 Windows 程序准备 Wine……\n"
                                                "只在第一次运行时需要，大约十几秒。"),
                                 3);
    QProcessEnvironment env = wineEnvironment(wine);
    QString failure;
    Step step = Step::Done;
    {
        // No window of Wine's own ("the configuration is being updated").
        QProcessEnvironment quiet = env;
        quiet.remove(QStringLiteral("DISPLAY"));
        quiet.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess boot;
        boot.setProcessEnvironment(quiet);
        boot.setWorkingDirectory(wineFolder());
        if (wine.wineboot.isEmpty()) {
            boot.setProgram(wine.wine);
            boot.setArguments({ QStringLiteral("wineboot"), QStringLiteral("--init") });
        } else {
            boot.setProgram(wine.wineboot);
            boot.setArguments({ QStringLiteral("--init") });
        }
        step = runStep(boot, *dialog, failure);
    }
    if (step == Step::Done) {
        dialog->setValue(1);
        // D: is a CD-ROM drive. The value is read from the registry's 64-bit
        // view in a 64-bit prefix.
        QProcess reg;
        reg.setProcessEnvironment(env);
        reg.setWorkingDirectory(wineFolder());
        reg.setProgram(wine.wine);
        QStringList args { QStringLiteral("reg"), QStringLiteral("add"), QStringLiteral("HKLM\\Software\\Wine\\Drives"),
                           QStringLiteral("/v"), QStringLiteral("d:"), QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                           QStringLiteral("/d"), QStringLiteral("cdrom"), QStringLiteral("/f") };
        if (wine.runs64)
            args << QStringLiteral("/reg:64");
        reg.setArguments(args);
        step = runStep(reg, *dialog, failure);
    }
    // Drives are read when the server starts: it goes now.
    stopServer(wine);
    if (step == Step::Done) {
        dialog->setValue(2);
        tidyPrefix();
        if (!writeText(prefix + QLatin1Char('/') + ReadyMark, markText(wine).toUtf8())) {
            step = Step::Failed;
            failure = QStringLiteral("不能写入“%1”。").arg(prefix);
        }
    }
    dialog->setValue(3);
    dialog.reset();
    if (step == Step::Done)
        return true;
    disc::image::removeTree(QFile::encodeName(prefix).toStdString());
    if (step == Step::Failed)
        say(QStringLiteral("无法为 Windows 程序准备 Wine：%1").arg(failure));
    return false;
}

// The folder whose files D: shows: a folder disc's own, or an image's tree,
// taken out once into the cache.
std::optional<QString> driveContents(const disc::Disc& disc, const QString& program)
{
    if (!disc.isImage())
        return QFileInfo(decoded(disc.root())).canonicalFilePath();
    const std::string treeBytes = disc::cache::folderFor(disc::cache::Kind::Tree, disc::cacheName(disc.identity()));
    const QString tree = decoded(treeBytes);
    const QString trees = QFileInfo(tree).absolutePath();
    // Held against the cache's keeper while discfront runs: a program
    // started from it may still be reading it.
    static std::map<std::string, disc::cache::Hold> held;
    if (QFileInfo(tree).isDir()) {
        if (auto hold = disc::cache::hold(treeBytes); hold.holds()) {
            held[treeBytes] = std::move(hold);
            return tree;
        }
    }
    if (!QDir().mkpath(trees)) {
        say(QStringLiteral("无法从光盘映像中取出“%1”所需的文件：不能建立文件夹“%2”。").arg(program, trees));
        return std::nullopt;
    }
    auto dialog = progressDialog(QStringLiteral("正在从光盘映像中取出 Windows 程序所需的文件……\n只在第一次运行时需要。"), 1000);
    const auto taken = disc::takeOut(disc, QFile::encodeName(tree).toStdString(), [&dialog](uint64_t done, uint64_t total) {
        dialog->setValue(total ? int(done * 1000 / total) : 0);
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    });
    const bool cancelled = dialog->wasCanceled();
    dialog.reset();
    if (taken) {
        held[treeBytes] = disc::cache::hold(treeBytes);
        disc::cache::keepWithin(disc::cache::budget());
        return tree;
    }
    if (!cancelled)
        say(QStringLiteral("无法从光盘映像中取出“%1”所需的文件：%2").arg(program, errorText(taken)));
    return std::nullopt;
}

struct Volume {
    QString label;
    uint32_t serial = 0;
};

// The disc's volume as Windows would name it: an image's from its volume
// descriptor, a mounted CD's from its device where it can be read; else a
// label from the folder's name (a CD is mounted under its label) and a
// serial that stays the same for this disc.
Volume volumeOf(const disc::Disc& disc)
{
    std::string descriptor = disc.volumeDescriptor();
    if (descriptor.empty() && !disc.isImage())
        descriptor = disc::mountedVolumeDescriptor(disc.root()).value_or(std::string());
    if (const auto name = disc::volumeNameOf(descriptor))
        return { QString::fromStdString(name->label), name->serial };
    Volume volume;
    QString root = decoded(disc.root());
    while (root.endsWith(QLatin1Char('/')) && root.size() > 1)
        root.chop(1);
    for (const QChar c : QFileInfo(root).fileName().toUpper())
        if (volume.label.size() < 32 && ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit() || c == QLatin1Char('_')))
            volume.label += c;
    volume.serial = uint32_t(std::stoull(disc::cacheName(disc.identity()).substr(0, 8), nullptr, 16));
    return volume;
}

// The folder D: is: links to the top-level entries of `contents`, and the
// files that give the drive its label and serial. It is discfront's own:
// nothing is written into the disc's folder.
std::optional<QString> makeDriveRoot(const disc::Disc& disc, const QString& contents)
{
    const QString root = wineFolder() + QStringLiteral("/drives/") + QString::fromStdString(disc::cacheName(disc.identity()));
    // Made once for each disc and kept: a program of it may be running.
    if (QFileInfo::exists(root + QStringLiteral("/.windows-serial")))
        return root;
    disc::image::removeTree(QFile::encodeName(root).toStdString());
    if (!QDir().mkpath(root))
        return std::nullopt;
    const QString real = QFileInfo(contents).canonicalFilePath();
    QDirIterator entries(contents, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int linked = 0; entries.hasNext() && linked < MaxTopLevelEntries; ++linked) {
        const QString entry = entries.next();
        const QString name = entries.fileName();
        if (name.startsWith(QLatin1String(".windows-")))
            continue;
        // A link of the disc's that leads outside it is not passed on.
        const QString target = QFileInfo(entry).canonicalFilePath();
        if (target.isEmpty() || !(target == real || target.startsWith(real + QLatin1Char('/'))))
            continue;
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root + QLatin1Char('/') + name).constData()) != 0)
            return std::nullopt;
    }
    const Volume volume = volumeOf(disc);
    if (!writeText(root + QStringLiteral("/.windows-label"), volume.label.toUtf8())
        || !writeText(root + QStringLiteral("/.windows-serial"), QByteArray::number(volume.serial, 16).rightJustified(8, '0')))
        return std::nullopt;
    return root;
}

// Whether the prefix's Wine server runs: it works in a folder named after
// the prefix's device and inode ("server-fe00-a72113").
bool serverRunning()
{
    struct stat info { };
    if (::stat(QFile::encodeName(prefixFolder()).constData(), &info) != 0)
        return false;
    const QString wanted = QStringLiteral("server-%1-%2").arg(qulonglong(info.st_dev), 0, 16).arg(qulonglong(info.st_ino), 0, 16);
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        if (!pid.front().isDigit())
            continue;
        if (!readText(QStringLiteral("/proc/%1/comm").arg(pid), 64).startsWith(QLatin1String("wineserver")))
            continue;
        if (QFileInfo(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget()).fileName() == wanted)
            return true;
    }
    return false;
}

// Makes D: the drive at `root`. Wine reads its drives when its server
// starts, so a running server of another disc's program is waited for a
// little, and then named.
bool useDrive(const QString& root, const QString& program)
{
    const QString drive = prefixFolder() + QStringLiteral("/dosdevices/d:");
    if (QFileInfo(drive).symLinkTarget() == root)
        return true;
    QElapsedTimer waited;
    waited.start();
    while (serverRunning()) {
        if (waited.elapsed() > ServerLingerMs) {
            say(QStringLiteral("另一张光盘上的 Windows 程序还在运行。请先关闭它，再启动“%1”。").arg(program));
            return false;
        }
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    const QByteArray made = QFile::encodeName(drive + QStringLiteral(".new"));
    ::unlink(made.constData());
    QFile::remove(prefixFolder() + QStringLiteral("/dosdevices/d::")); // a device for D: would win over the folder
    return ::symlink(QFile::encodeName(root).constData(), made.constData()) == 0
        && ::rename(made.constData(), QFile::encodeName(drive).constData()) == 0;
}

QString windowsPath(const std::string& found)
{
    QString path = QStringLiteral("D:\\") + decoded(found);
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

// The last line of the log: what Wine said last before the program ended.
QString lastLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 Tail = 4096;
    file.seek(std::max<qint64>(0, file.size() - Tail));
    const QStringList lines = QString::fromUtf8(file.read(Tail)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed().left(300);
}

QString needs32Text(const QString& program, bool sixteen)
{
    return QStringLiteral("“%1”是 %2 位 Windows 程序，运行它需要 32 位的 Wine（wine32），这台电脑上没有安装。\n\n"
                          "在 Debian 上安装它的命令：\n"
                          "sudo dpkg --add-architecture i386\n"
                          "sudo apt update\n"
                          "sudo apt install wine32:i386")
        .arg(program, sixteen ? QStringLiteral("16") : QStringLiteral("32"));
}

void start(const WineInstall& wine, const QString& driveRoot, const std::string& found, const QString& program,
           bool needs32)
{
    const QString path = windowsPath(found);
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('\\')));
    const QProcessEnvironment env = wineEnvironment(wine);
    QList<QByteArray> environment;
    for (const QString& pair : env.toStringList())
        environment.append(QFile::encodeName(pair));
    // `start /wait` gives the program's own exit code; `/d` its working
    // folder on D:, and the program is named by its path there.
    const QList<QByteArray> argv { QFile::encodeName(wine.wine), "start", "/wait", "/d", folder.toUtf8(), path.toUtf8() };
    const QString log = wineFolder() + QStringLiteral("/last-run.log");
    const bool started = startChild(argv, environment, QFile::encodeName(driveRoot), QFile::encodeName(log),
                                    [program, log, needs32](const ChildExit& end) {
                                        if (end.runMs > StartFailureWindowMs)
                                            return;
                                        const QString said = readText(log, 64 * 1024);
                                        if (needs32 && said.contains(QLatin1String("wine32 is missing"))) {
                                            say(needs32Text(program, false));
                                            return;
                                        }
                                        if (end.exitCode == 0 && end.signal == 0)
                                            return;
                                        QString text = QStringLiteral("“%1”没有运行起来：它一启动就结束了（%2）。")
                                                           .arg(program,
                                                                end.signal ? QStringLiteral("信号 %1").arg(end.signal)
                                                                           : QStringLiteral("退出代码 %1").arg(end.exitCode));
                                        if (const QString line = lastLine(log); !line.isEmpty())
                                            text += QStringLiteral("\n\nWine 的报告：%1").arg(line);
                                        say(text);
                                    });
    if (!started)
        say(QStringLiteral("无法启动 Wine 来运行“%1”：%2").arg(program, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

QString wineFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/discfront/wine");
}

void runWindowsProgram(const disc::Disc& disc, std::string_view relative)
{
    const QString program = QDir::toNativeSeparators(decoded(disc.shownPath(relative)));
    const auto entry = disc.find(relative);
    if (!entry || entry->isFolder) {
        Launcher::sayMissing(program);
        return;
    }
    const auto wine = findWine();
    if (!wine) {
        const QString text = QStringLiteral("“%1”是 Windows 程序，这台电脑上没有能运行它的软件（例如 Wine）。\n\n"
                                            "在 Debian 上安装 Wine 的命令：\nsudo apt install wine\n\n"
                                            "要打开它所在的文件夹吗？")
                                 .arg(program);
        if (MessageBoxes::current().show(nullptr, text, Caption, BoxIcon::Information, BoxButtons::YesNo) == BoxAnswer::Yes) {
            if (const auto local = disc.localPath(relative, true))
                Launcher::shellOpen(QFileInfo(decoded(*local)).absolutePath());
        }
        return;
    }

    auto file = disc.open(relative, disc::limits::image::TakeOutBytes);
    if (!file) {
        say(errorText(file));
        return;
    }
    const disc::ProgramKind kind = disc::programKind(**file);
    switch (kind) {
    case disc::ProgramKind::NotAProgram:
        say(QStringLiteral("“%1”不是 Windows 程序，无法运行。").arg(program));
        return;
    case disc::ProgramKind::Dos:
        say(QStringLiteral("“%1”是 MS-DOS 程序，Wine 不能运行它（可以试试 DOSBox）。").arg(program));
        return;
    case disc::ProgramKind::OtherMachine:
        say(QStringLiteral("“%1”是为其他处理器编写的 Windows 程序，这台电脑不能运行它。").arg(program));
        return;
    case disc::ProgramKind::Windows16:
    case disc::ProgramKind::Windows32:
        if (!wine->runs32) {
            say(needs32Text(program, kind == disc::ProgramKind::Windows16));
            return;
        }
        break;
    case disc::ProgramKind::Windows64:
        if (!wine->runs64) {
            say(QStringLiteral("“%1”是 64 位 Windows 程序，这台电脑上的 Wine 只能运行 32 位程序。\n\n"
                               "在 Debian 上安装 64 位 Wine 的命令：\nsudo apt install wine64")
                    .arg(program));
            return;
        }
        break;
    }

    if (!preparePrefix(*wine))
        return;
    const auto contents = driveContents(disc, program);
    if (!contents)
        return;
    const auto root = makeDriveRoot(disc, *contents);
    if (!root) {
        say(QStringLiteral("无法为“%1”准备光盘驱动器 D:（不能写入“%2”）。").arg(program, wineFolder()));
        return;
    }
    if (!useDrive(*root, program))
        return;
    start(*wine, *root, entry->path, program, kind != disc::ProgramKind::Windows64);
}

} // namespace platform
