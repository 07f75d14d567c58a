// What a user waits for when a game of the disc starts with Wine: from the
// click (what it calls) to the game running, measured by the probe's report.
//  - the first launch, which makes discfront's prefix, against Wine making a
//    bare prefix (wineboot --init) in the same run;
//  - later launches, against Wine starting the same program in that prefix
//    by itself (`wine D:\...`), the floor of any launch.
//
// usage: wine_bench PROBE.exe     (under an X server, or QT_QPA_PLATFORM=offscreen)

#include "Median.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/Wine.h"

#include "disc/Disc.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool waitFor(const QString& path, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path)) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(2000);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || !QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "wine_bench: no probe program (MinGW-w64 not installed?): skipped\n");
        return 0;
    }
    if (QStandardPaths::findExecutable("wine").isEmpty()) {
        std::fprintf(stderr, "wine_bench: Wine is not installed: skipped\n");
        return 0;
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    platform::MessageBoxes::install(std::make_unique<platform::UnattendedMessageBoxes>());

    const QString discFolder = home.filePath("BENCHDISC");
    QDir().mkpath(discFolder + "/sgame/pp");
    QFile::copy(QString::fromLocal8Bit(argv[1]), discFolder + "/sgame/pp/ttpro.exe");
    QFile(discFolder + "/PROBE.TXT").open(QIODevice::WriteOnly);
    const auto disc = disc::Disc::open(QFile::encodeName(discFolder).toStdString());
    const QString report = platform::wineFolder() + "/prefix/drive_c/probe-report.txt";
    const auto launch = [&] {
        QFile::remove(report);
        QElapsedTimer clock;
        clock.start();
        platform::runWindowsProgram(*disc, "sgame\\pp\\ttpro.exe");
        if (!waitFor(report, 120000))
            return -1.0;
        return clock.nsecsElapsed() / 1e9;
    };

    // The peer of the first launch: Wine making a bare prefix.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINEPREFIX", home.filePath("bare-prefix"));
    env.insert("WINEDEBUG", "-all");
    env.insert("WINEDLLOVERRIDES", "winemenubuilder.exe=d;mscoree,mshtml=");
    env.remove("DISPLAY");
    QProcess boot;
    boot.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    boot.start("wineboot", { "--init" });
    boot.waitForFinished(180000);
    const double bareBoot = clock.nsecsElapsed() / 1e9;
    QProcess::execute("sh", { "-c", "WINEPREFIX=\"$0\" wineserver -k", home.filePath("bare-prefix") });
    QDir(home.filePath("bare-prefix")).removeRecursively();

    const double first = launch();
    QThread::sleep(4); // the Wine server of the first launch ends
    std::vector<double> later, bare;
    for (int i = 0; i < 5; ++i)
        later.push_back(launch());
    // The floors: the same program started by Wine itself, by its path on
    // D:, directly and as discfront starts it (in its folder, waited for).
    env.insert("WINEPREFIX", platform::wineFolder() + "/prefix");
    env.insert("DISPLAY", qgetenv("DISPLAY"));
    const auto byWine = [&](const QStringList& arguments) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            QFile::remove(report);
            QProcess wine;
            wine.setProcessEnvironment(env);
            wine.setWorkingDirectory(discFolder);
            clock.restart();
            wine.start("wine", arguments);
            waitFor(report, 120000);
            times.push_back(clock.nsecsElapsed() / 1e9);
            wine.waitForFinished(30000);
        }
        return times;
    };
    bare = byWine({ "D:\\sgame\\pp\\ttpro.exe" });
    const std::vector<double> started = byWine({ "start", "/wait", "/d", "D:\\sgame\\pp", "D:\\sgame\\pp\\ttpro.exe" });
    QProcess::execute("sh", { "-c", "WINEPREFIX=\"$0\" wineserver -k", platform::wineFolder() + "/prefix" });

    std::printf("Windows program with Wine (%s):\n", QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toUtf8().constData());
    std::printf("  first launch, prefix made   %6.2f s   (goal <= 12 s; bare wineboot --init %.2f s, ratio %.2f)\n", first,
                bareBoot, first / bareBoot);
    std::printf("  later launch, median of 5   %6.3f s   (goal <= 1 s; wine start /wait by itself %.3f s, ratio %.2f;\n"
                "                                         the program alone by wine %.3f s)\n",
                median(later), median(started), median(later) / median(started), median(bare));
    return first > 0 && median(later) > 0 ? 0 : 1;
}
