// The disc's Windows programs run with Wine started by discfront: first with
// stand-ins for wine, wineboot and wineserver that write down what they are
// given, then with the real Wine and probe programs that report what they
// find of their CD.
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/Wine.h"
#include "support/ScriptedMessageBoxes.h"

#include "disc/Disc.h"
#include "disc/Volume.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

void write(const QString& path, const QByteArray& data, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        qFatal("the test cannot write %s", qPrintable(path));
    f.close();
    if (executable)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The headers that tell one kind of program from another, and nothing else.
QByteArray program(const QByteArray& kind)
{
    QByteArray bytes(512, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    if (kind == "dos")
        return bytes;
    if (kind == "text")
        return "just a note, named .exe\r\n";
    bytes[0x3C] = 0x40;
    if (kind == "win16") {
        bytes.replace(0x40, 2, "NE");
        return bytes;
    }
    bytes.replace(0x40, 4, QByteArray("PE\0\0", 4));
    const int machine = kind == "win32" ? 0x14C : kind == "win64" ? 0x8664 : 0xAA64;
    bytes[0x44] = char(machine & 0xFF);
    bytes[0x45] = char(machine >> 8);
    return bytes;
}

// Everything below `home` but discfront's own folders, with sizes and link
// targets: what a launch must leave as it was.
QStringList homeOutsideDiscfront(const QString& home)
{
    QStringList seen;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(home).relativeFilePath(path);
        // discfront's own folders, and the folders they are made in.
        const bool own = relative.startsWith(QLatin1String(".local/share/discfront")) || relative.startsWith(QLatin1String(".cache/discfront"));
        const bool above = QStringList { ".local", ".local/share", ".cache" }.contains(relative);
        if (own || above)
            continue;
        const QFileInfo info(path);
        seen << relative + QLatin1Char(' ') + QString::number(info.isDir() ? 0 : info.size()) + QLatin1Char(' ') + info.symLinkTarget();
    }
    seen.sort();
    return seen;
}

} // namespace

class WineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QByteArray m_path;

    QString dataFolder() const { return m_home.filePath(".local/share/discfront/wine"); }
    QString prefix() const { return dataFolder() + "/prefix"; }

    // Stand-ins on PATH, ahead of any real Wine. They write what they are
    // given to the log named by STANDIN_LOG.
    QString standIns(const QString& folder, bool wine32, bool wine64)
    {
        const QString bin = folder + "/bin";
        write(bin + "/wine",
              "#!/bin/sh\n"
              "printf 'wine' >> \"$STANDIN_LOG\"; for a in \"$@\"; do printf ' [%s]' \"$a\" >> \"$STANDIN_LOG\"; done\n"
              "printf '\\nenv prefix=%s overrides=%s debug=%s arch=%s cwd=%s\\n' \"$WINEPREFIX\" \"$WINEDLLOVERRIDES\" "
              "\"$WINEDEBUG\" \"$WINEARCH\" \"$PWD\" >> \"$STANDIN_LOG\"\n"
              "if [ \"$1\" = start ]; then\n"
              "  d=\"$WINEPREFIX/dosdevices/d:\"\n"
              "  printf 'drive label=%s serial=%s entries=%s\\n' \"$(cat \"$d/.windows-label\")\" \"$(cat \"$d/.windows-serial\")\" "
              "\"$(ls \"$d/\" | tr '\\n' ' ')\" >> \"$STANDIN_LOG\"\n"
              "  [ -n \"$STANDIN_SAY\" ] && echo \"$STANDIN_SAY\" >&2\n"
              "  exit \"${STANDIN_EXIT:-0}\"\n"
              "fi\n",
              true);
        write(bin + "/wineboot",
              "#!/bin/sh\n"
              "printf 'wineboot %s display=%s\\n' \"$*\" \"${DISPLAY:-none}\" >> \"$STANDIN_LOG\"\n"
              "[ -n \"$STANDIN_BOOT_SLEEP\" ] && sleep \"$STANDIN_BOOT_SLEEP\"\n"
              "mkdir -p \"$WINEPREFIX/dosdevices\" \"$WINEPREFIX/drive_c/users/me\"\n"
              "ln -s ../drive_c \"$WINEPREFIX/dosdevices/c:\"; ln -s / \"$WINEPREFIX/dosdevices/z:\"\n"
              "ln -s \"$HOME\" \"$WINEPREFIX/drive_c/users/me/Documents\"\n"
              "[ -n \"$STANDIN_BOOT_FAIL\" ] && { echo 'could not make the prefix' >&2; exit 1; }\n"
              "exit 0\n",
              true);
        write(bin + "/wineserver", "#!/bin/sh\nprintf 'wineserver %s\\n' \"$*\" >> \"$STANDIN_LOG\"\n", true);
        if (wine32)
            write(folder + "/lib/wine/wine", "", true);
        if (wine64)
            write(folder + "/lib/wine/wine64", "", true);
        qputenv("PATH", bin.toUtf8() + ':' + m_path);
        const QString log = folder + "/log.txt";
        qputenv("STANDIN_LOG", log.toUtf8());
        return log;
    }

    // A disc folder named as a CD is mounted (under its label), holding a
    // game at the first game's place, a file the game reads, and a link off
    // the disc.
    static QString makeDisc(const QString& where, const QByteArray& game)
    {
        const QString disc = where + "/MAGAZINE_2002";
        write(disc + "/sgame/plan/intensityshr.exe", game);
        write(disc + "/PROBE.TXT", "read from the CD\r\n");
        write(disc + "/BGPIC/main.jpg", "x");
        // A link of the disc's that leads off it is no part of D:.
        QFile::link("/etc", disc + "/zz-outside");
        return disc;
    }

    static disc::Disc openDisc(const QString& path)
    {
        auto opened = disc::Disc::open(QFile::encodeName(path).toStdString());
        if (!opened)
            qFatal("cannot open the test's disc: %s", opened.error().c_str());
        return *opened;
    }

    void removeWineFolder()
    {
        QProcess::execute("wineserver", { "-k" }); // a real one, if running
        QDir(dataFolder()).removeRecursively();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("WINEPREFIX");
        m_path = qgetenv("PATH");
        QCOMPARE(platform::wineFolder(), dataFolder());
    }

    void cleanup()
    {
        qputenv("PATH", m_path);
        for (const char* name : { "STANDIN_LOG", "STANDIN_EXIT", "STANDIN_SAY", "STANDIN_BOOT_FAIL", "STANDIN_BOOT_SLEEP" })
            qunsetenv(name);
        platform::MessageBoxes::install(std::make_unique<platform::QtMessageBoxes>());
        QDir(dataFolder()).removeRecursively();
    }

    // What discfront hands Wine, and what it says when it cannot run the
    // program: one row a situation.
    void standIns_data()
    {
        QTest::addColumn<QByteArray>("game");
        QTest::addColumn<bool>("wine32");
        QTest::addColumn<bool>("wine64");
        QTest::addColumn<int>("exitCode");   // of the program, as `start /wait` gives it
        QTest::addColumn<bool>("bootFails");
        QTest::addColumn<QString>("message"); // a part of the one message expected; empty: none
        QTest::addColumn<bool>("started");

        QTest::newRow("64-bit game") << QByteArray("win64") << false << true << 0 << false << QString() << true;
        QTest::newRow("32-bit game") << QByteArray("win32") << true << true << 0 << false << QString() << true;
        QTest::newRow("32-bit game, no wine32") << QByteArray("win32") << false << true << 0 << false
                                                << "sudo apt install wine32:i386" << false;
        QTest::newRow("16-bit game, no wine32") << QByteArray("win16") << false << true << 0 << false << "16 位" << false;
        QTest::newRow("64-bit game, only wine32") << QByteArray("win64") << true << false << 0 << false << "wine64" << false;
        QTest::newRow("MS-DOS program") << QByteArray("dos") << true << true << 0 << false << "MS-DOS" << false;
        QTest::newRow("not a program") << QByteArray("text") << true << true << 0 << false << "不是 Windows 程序" << false;
        QTest::newRow("other processor") << QByteArray("arm64") << true << true << 0 << false << "其他处理器" << false;
        QTest::newRow("ends at once with an error") << QByteArray("win64") << false << true << 5 << false
                                                    << "退出代码 5" << true;
        QTest::newRow("prefix cannot be made") << QByteArray("win64") << false << true << 0 << true
                                               << "could not make the prefix" << false;
    }
    void standIns()
    {
        QFETCH(QByteArray, game);
        QFETCH(bool, wine32);
        QFETCH(bool, wine64);
        QFETCH(int, exitCode);
        QFETCH(bool, bootFails);
        QFETCH(QString, message);
        QFETCH(bool, started);
        QTemporaryDir dir;
        const QString log = standIns(dir.path(), wine32, wine64);
        if (exitCode)
            qputenv("STANDIN_EXIT", QByteArray::number(exitCode));
        if (bootFails)
            qputenv("STANDIN_BOOT_FAIL", "1");
        auto* boxes = new ScriptedMessageBoxes;
        platform::MessageBoxes::install(std::unique_ptr<platform::MessageBoxes>(boxes));
        const QString discFolder = makeDisc(dir.path(), program(game));
        const disc::Disc disc = openDisc(discFolder);
        const QStringList homeBefore = homeOutsideDiscfront(m_home.path());

        platform::runWindowsProgram(disc, "SGAME\\plan\\INTENSITYSHR.EXE");

        if (started) {
            QTRY_VERIFY(read(log).contains("drive label="));
            const QString said = QString::fromUtf8(read(log));
            // As from the CD: by its path on D:, in its folder there.
            QVERIFY2(said.contains("wine [start] [/wait] [/d] [D:\\sgame\\plan] [D:\\sgame\\plan\\intensityshr.exe]"), qPrintable(said));
            QVERIFY2(said.contains("wineboot --init display=none"), qPrintable(said));
            QVERIFY2(said.contains("[/v] [d:] [/t] [REG_SZ] [/d] [cdrom] [/f] [/reg:64]"), qPrintable(said));
            QVERIFY2(said.contains("env prefix=" + prefix() + " overrides=winemenubuilder.exe=d;mscoree,mshtml="), qPrintable(said));
            QVERIFY2(said.contains("drive label=MAGAZINE_2002 serial="), qPrintable(said));
            QVERIFY2(said.contains("entries=BGPIC PROBE.TXT sgame \n"), qPrintable(said));
            // The prefix shows neither the whole file system nor the home folder.
            QVERIFY(!QFileInfo(prefix() + "/dosdevices/z:").isSymLink());
            QVERIFY(QFileInfo(prefix() + "/dosdevices/c:").isSymLink());
            QVERIFY(QFileInfo(prefix() + "/drive_c/users/me/Documents").isDir());
            QVERIFY(!QFileInfo(prefix() + "/drive_c/users/me/Documents").isSymLink());
            // D: is a folder of discfront's own; the disc's folder is not written to.
            const QString drive = QFileInfo(prefix() + "/dosdevices/d:").symLinkTarget();
            QVERIFY2(drive.startsWith(dataFolder() + "/drives/"), qPrintable(drive));
            QVERIFY(!QFileInfo::exists(discFolder + "/.windows-label"));
        } else {
            QTest::qWait(300); // a wrongly started program would have written by now
            QVERIFY2(!read(log).contains("[start]"), read(log).constData());
        }
        if (message.isEmpty()) {
            QTest::qWait(200);
            QCOMPARE(boxes->shown.size(), size_t(0));
        } else {
            QTRY_COMPARE(boxes->shown.size(), size_t(1));
            QVERIFY2(boxes->shown[0].text.contains(message), qPrintable(boxes->shown[0].text));
            QVERIFY2(boxes->shown[0].text.contains(QDir::toNativeSeparators(discFolder)) || bootFails, qPrintable(boxes->shown[0].text));
        }
        if (bootFails)
            QVERIFY(!QFileInfo::exists(prefix()));
        const QStringList homeAfter = homeOutsideDiscfront(m_home.path());
        QVERIFY2(homeAfter == homeBefore, qPrintable(homeAfter.join('\n')));
    }

    // The prefix is made once; later launches use it as it is.
    void theSecondLaunchUsesThePrefix()
    {
        QTemporaryDir dir;
        const QString log = standIns(dir.path(), true, true);
        const disc::Disc disc = openDisc(makeDisc(dir.path(), program("win32")));
        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");
        QTRY_VERIFY(read(log).contains("drive label="));
        QFile::remove(log);
        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");
        QTRY_VERIFY(read(log).contains("drive label="));
        QVERIFY(!read(log).contains("wineboot"));
        QVERIFY(!read(log).contains("[reg]"));
    }

    // A prefix made before 32-bit Wine came lacks its half, and is made
    // anew then; one made with it is kept when it goes.
    void thePrefixFollowsWine32()
    {
        QTemporaryDir dir;
        const QString log = standIns(dir.path(), false, true);
        const disc::Disc disc = openDisc(makeDisc(dir.path(), program("win64")));
        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");
        QTRY_VERIFY(read(log).contains("drive label="));
        QFile::remove(log);
        write(dir.path() + "/lib/wine/wine", "", true); // 32-bit Wine installed
        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");
        QTRY_VERIFY(read(log).contains("drive label="));
        QVERIFY(read(log).contains("wineboot --init"));
        QFile::remove(log);
        QFile::remove(dir.path() + "/lib/wine/wine"); // and removed again
        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");
        QTRY_VERIFY(read(log).contains("drive label="));
        QVERIFY(!read(log).contains("wineboot"));
    }

    // No Wine at all: the message names the command that installs it.
    void withoutWineTheMessageSaysHowToGetIt()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("bin"));
        write(dir.filePath("bin/xdg-open"), "#!/bin/sh\nexit 0\n", true);
        qputenv("PATH", QFile::encodeName(dir.filePath("bin")));
        auto* boxes = new ScriptedMessageBoxes;
        platform::MessageBoxes::install(std::unique_ptr<platform::MessageBoxes>(boxes));
        const disc::Disc disc = openDisc(makeDisc(dir.path(), program("win32")));
        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");
        QCOMPARE(boxes->shown.size(), size_t(1));
        QVERIFY(boxes->shown[0].text.contains("sudo apt install wine"));
        QCOMPARE(boxes->shown[0].buttons, platform::BoxButtons::YesNo);
    }

    // Cancelled while the prefix is made: nothing of it stays, nothing runs.
    void cancellingThePreparationLeavesNoPrefix()
    {
        QTemporaryDir dir;
        const QString log = standIns(dir.path(), true, true);
        qputenv("STANDIN_BOOT_SLEEP", "20");
        auto* boxes = new ScriptedMessageBoxes;
        platform::MessageBoxes::install(std::unique_ptr<platform::MessageBoxes>(boxes));
        const disc::Disc disc = openDisc(makeDisc(dir.path(), program("win64")));
        QElapsedTimer clock;
        clock.start();
        bool cancelled = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible() && read(log).contains("wineboot")) {
                    QVERIFY(dialog->labelText().contains("Wine"));
                    if (auto* button = dialog->findChild<QPushButton*>())
                        button->click();
                    cancelled = true;
                }
        });
        poll.start(50);
        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");
        poll.stop();
        QVERIFY(cancelled);
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!QFileInfo::exists(prefix()));
        QVERIFY(!read(log).contains("[start]"));
        QCOMPARE(boxes->shown.size(), size_t(0));
    }

    // The real Wine, with probes built for Windows: each finds D: a CD-ROM
    // with the disc's label and serial and its files, itself started from D:
    // in its own folder, and no drive that shows the whole file system.
    void realWine_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("image");
        QTest::newRow("64-bit, folder") << PROBE64 << false;
        QTest::newRow("64-bit, image") << PROBE64 << true;
        QTest::newRow("32-bit, folder") << PROBE32 << false;
        QTest::newRow("32-bit, image") << PROBE32 << true;
    }
    void realWine()
    {
        QFETCH(QString, probe);
        QFETCH(bool, image);
        if (QStandardPaths::findExecutable("wine").isEmpty())
            QSKIP("Wine is not installed");
        if (probe.isEmpty() || !QFileInfo::exists(probe))
            QSKIP("no Windows cross-compiler to build the probe");
        QTemporaryDir dir;
        auto* boxes = new ScriptedMessageBoxes;
        platform::MessageBoxes::install(std::unique_ptr<platform::MessageBoxes>(boxes));
        QString discPath = makeDisc(dir.path(), read(probe));
        QString label = "MAGAZINE_2002";
        if (image) {
            if (QStandardPaths::findExecutable("xorriso").isEmpty())
                QSKIP("xorriso is not installed");
            const QString iso = dir.filePath("disc.iso");
            QCOMPARE(QProcess::execute("xorriso", { "-as", "mkisofs", "-quiet", "-V", "MAG2002CD", "-J", "-R", "-o", iso, discPath }), 0);
            discPath = iso;
            label = "MAG2002CD";
        }
        const disc::Disc disc = openDisc(discPath);
        const QStringList homeBefore = homeOutsideDiscfront(m_home.path());
        const QString report = prefix() + "/drive_c/probe-report.txt";
        QFile::remove(report);

        platform::runWindowsProgram(disc, "sgame/plan/intensityshr.exe");

        const bool is32 = probe == PROBE32;
        const bool wine32 = QFileInfo::exists("/usr/lib/wine/wine");
        if (is32 && !wine32) {
            // Debian's Wine without wine32 ends at once with 0: that is no start.
            QTRY_COMPARE_WITH_TIMEOUT(boxes->shown.size(), size_t(1), 60000);
            QVERIFY(boxes->shown[0].text.contains("wine32"));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(report) && read(report).contains("bits="), 120000);
        const QString said = QString::fromUtf8(read(report)).remove(QLatin1Char('\r')); // written in text mode
        QVERIFY2(said.contains("type=5\n"), qPrintable(said)); // DRIVE_CDROM
        QVERIFY2(said.contains("label=" + label + "\n"), qPrintable(said));
        if (image) {
            const auto name = disc::volumeNameOf(disc.volumeDescriptor());
            QVERIFY(name);
            QVERIFY2(said.contains(QStringLiteral("serial=%1\n").arg(name->serial, 8, 16, QLatin1Char('0'))), qPrintable(said));
        }
        QVERIFY2(said.contains("self=D:\\sgame\\plan\\intensityshr.exe\n"), qPrintable(said));
        QVERIFY2(said.contains("cwd=D:\\sgame\\plan\n"), qPrintable(said));
        QVERIFY2(said.contains("data=read from the CD\n"), qPrintable(said));
        QVERIFY2(said.contains("rootdrives=\n"), qPrintable(said));
        QVERIFY2(said.contains(is32 ? "bits=32" : "bits=64"), qPrintable(said));
        QCOMPARE(boxes->shown.size(), size_t(0));
        QCOMPARE(homeOutsideDiscfront(m_home.path()), homeBefore);
    }

    void cleanupTestCase() { removeWineFolder(); }
};

QTEST_MAIN(WineTest)
#include "WineTest.moc"
