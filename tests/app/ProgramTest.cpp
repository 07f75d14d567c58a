// The program as a user starts it: command line, taskbar, screenshot.

#include "support/DiscFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Path of the program under test; every case runs it as a separate process.
const QString Program = QStringLiteral(DISCFRONT_BIN);
const QString Disc = QStringLiteral(DEMO_DISC_DIR);

// An X server of the test's own, at a given screen width.
class Server {
public:
    // Tries up to 50 display numbers, skipping any with a lock file, until Xvfb both runs and
    // accepts a connection; display() stays empty when none succeeds.
    explicit Server(int width, int height = 600)
    {
        // A number of its own, never one a server of this run had before: a
        // server just ended may still hold its number for a moment.
        static int next = 300 + getpid() % 200 * 10;
        // The first number depends on the process id: pid 12345 gives 12345 % 200 = 145 and starts
        // at 300 + 1450 = 1750, so parallel runs of this test rarely collide.
        for (int tries = 0; tries < 50 && m_display.isEmpty(); ++tries) {
            const int number = next++;
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            const QString name = QStringLiteral(":%1").arg(number);
            m_process.setProgram("Xvfb");
            // Screens are 24 bits deep; -noreset keeps the server up when its last client
            // disconnects between runs.
            m_process.setArguments({ name, "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height),
                                     "-nolisten", "tcp", "-noreset" });
            m_process.start();
            // Polls every 25 ms for up to 200 tries, about 5 s, and gives up early when Xvfb
            // exits, for example because the number was already taken.
            for (int i = 0; i < 200 && m_process.state() != QProcess::NotRunning; ++i) {
                if (Display* d = XOpenDisplay(name.toLatin1().constData())) {
                    XCloseDisplay(d);
                    m_display = name;
                    break;
                }
                QThread::msleep(25);
            }
            // A server that never accepted a connection is killed before the next number is tried.
            if (m_display.isEmpty()) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }
    ~Server()
    {
        // Ends the server on scope exit and waits up to 3 s, so the next Server does not find it
        // still running.
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// A dock window, as a desktop panel would make one.
class Dock {
public:
    explicit Dock(const QString& display)
    {
        m_display = XOpenDisplay(display.toLatin1().constData());
        if (!m_display)
            return;
        // A strip 30 pixels tall across the bottom of an 800 x 600 screen, where a panel would
        // sit.
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 570, 800, 30, 0, 0, 0);
        const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
        // One atom, DOCK, replaces the window type property, which is how the program recognises a
        // taskbar.
        Atom dock = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(m_display, m_window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dock), 1);
        XMapWindow(m_display, m_window);
        // Sync makes the window exist and be mapped on the server before the program starts
        // looking for it.
        XSync(m_display, False);
    }
    ~Dock()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool valid() const { return m_display != nullptr; }
    // The program hiding the taskbar shows up as IsUnmapped; callers check valid() first, as the
    // tests do.
    bool mapped() const
    {
        XWindowAttributes a {};
        XGetWindowAttributes(m_display, m_window, &a);
        return a.map_state != IsUnmapped;
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

// The environment for one run of the program on the given X display, with its settings and data
// kept under config.
QProcessEnvironment environment(const QString& display, const QString& config)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    // Removing the Wayland display and forcing xcb makes Qt use the test's X server even inside a
    // Wayland session.
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", config);
    // What was read is remembered: each run starts from nothing read.
    env.insert("XDG_DATA_HOME", config + "/data");
    return env;
}

// Runs the program on a display until it ends by itself, checking `during`
// while it runs; its exit code, or -1 when it did not end in time.
int runProgram(const QString& display, const QString& config, const QStringList& args,
               const std::function<void()>& during = [] {})
{
    // Checks `during` at least every 10 ms while the program runs, for at most 30 s.
    QProcess p;
    p.setProcessEnvironment(environment(display, config));
    p.start(Program, args);
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        during();
        p.waitForFinished(10);
    }
    // A program still running after 30 s yields -1, which no expected exit code matches.
    return p.state() == QProcess::NotRunning ? p.exitCode() : -1;
}

// Where a mapped top-level window of `size` lies on the X server, if there is one.
std::optional<QRect> mainWindowGeometry(const QString& displayName, QSize size)
{
    Display* display = XOpenDisplay(displayName.toLatin1().constData());
    if (!display)
        return std::nullopt;
    std::optional<QRect> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Only direct children of the root are searched; no window manager runs on these servers to
    // reparent the program's window.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a {};
            // The size must match exactly and the window must be viewable; the first such child
            // wins and its position is relative to the root.
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width == size.width()
                && a.height == size.height())
                found = QRect(a.x, a.y, a.width, a.height);
        }
        // XQueryTree allocated the child list; it is freed before the display is closed.
        XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

// Where the program's 800 x 600 window lies on the X server, once it is there.
std::optional<QPoint> mainWindowPosition(const QString& displayName)
{
    // The program's window at scale 1 is always 800 x 600, so that size alone identifies it.
    const auto found = mainWindowGeometry(displayName, QSize(800, 600));
    return found ? std::optional<QPoint>(found->topLeft()) : std::nullopt;
}

// Builds a disc folder from the named parts of the demo disc; by default the pictures, the
// publication data and the music.
void copyDisc(const QString& to, const QStringList& parts = { "BGPIC", "pubcd", "BGMUSIC" })
{
    QDir().mkpath(to);
    for (const QString& part : parts)
        QProcess::execute("cp", { "-r", Disc + '/' + part, to });
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void discFolderErrorsEndAtOnce()
    {
        QTemporaryDir dir;
        struct Case {
            QString disc;
            QString words;
        } cases[] = { { dir.filePath("missing"), "does not exist" }, { Program, "is not a disc image" } };
        for (const Case& c : cases) {
            QProcess p;
            p.start(Program, { "--disc", c.disc });
            QVERIFY(p.waitForFinished(20000));
            // Both folder errors end with status 2 before any window opens, and each writes
            // exactly one line to standard error.
            QCOMPARE(p.exitCode(), 2);
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            QVERIFY2(err.contains(c.words) && err.count('\n') == 1, qPrintable(err));
        }
        QProcess version;
        version.start(Program, { "--version" });
        QVERIFY(version.waitForFinished(20000));
        // --version prints a line starting with the program's name to standard output.
        QVERIFY(version.readAllStandardOutput().startsWith("discfront"));
    }

    void narrowScreenHidesTheTaskbarUntilTheProgramEnds()
    {
        // An 800-wide screen counts as narrow: the program hides the dock while it runs.
        Server server(800);
        QVERIFY(!server.display().isEmpty());
        Dock dock(server.display());
        QVERIFY(dock.valid());
        QTemporaryDir config;

        // Ended normally: after the screenshot the main form closes.
        QProcess p;
        p.setProcessEnvironment(environment(server.display(), config.path()));
        p.start(Program, { "--disc", Disc, "--screenshot", config.filePath("shot.png") });
        // The dock disappears once the program is up, within 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(!dock.mapped(), 20000);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFile::exists(config.filePath("shot.png")));
        // After a normal exit the dock is mapped again within 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(dock.mapped(), 5000);
        // The value is left in the user's settings.
        QVERIFY(QFile::exists(config.filePath("zent.conf")));

        // Killed: the guard shows the taskbar again.
        QProcess killed;
        killed.setProcessEnvironment(environment(server.display(), config.path()));
        killed.start(Program, { "--disc", Disc });
        QTRY_VERIFY_WITH_TIMEOUT(!dock.mapped(), 20000);
        ::kill(static_cast<pid_t>(killed.processId()), SIGTERM);
        QVERIFY(killed.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(dock.mapped(), 5000);
    }

    void wideScreenLeavesTheTaskbarAlone()
    {
        Server server(1024);
        Dock dock(server.display());
        QVERIFY2(dock.valid(), qPrintable(server.display()));
        QTemporaryDir config;
        // Set false as soon as any poll sees the dock unmapped, so one hidden moment fails the
        // test.
        bool alwaysMapped = true;
        QCOMPARE(runProgram(server.display(), config.path(), { "--disc", Disc, "--screenshot", config.filePath("shot.png") },
                            [&] { alwaysMapped = alwaysMapped && dock.mapped(); }),
                 0);
        QVERIFY(alwaysMapped);
    }

    void theMainWindowIsCentredExactly()
    {
        struct Case {
            int width, height;
            QPoint at;
        } cases[] = { { 800, 600, { 0, 0 } }, { 1920, 1080, { 560, 240 } } };
        for (const Case& c : cases) {
            Server server(c.width, c.height);
            QTemporaryDir config;
            QProcess p;
            p.setProcessEnvironment(environment(server.display(), config.path()));
            p.start(Program, { "--disc", Disc, "--screenshot", config.filePath("shot.png") });
            std::optional<QPoint> at;
            QElapsedTimer clock;
            clock.start();
            // Polls every 20 ms until the window is found, the program ends or 30 s pass.
            while (!at && p.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
                at = mainWindowPosition(server.display());
                p.waitForFinished(20);
            }
            // The loop can leave with the window found while the program still runs, so it is
            // given up to 30 s more to end.
            QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(30000));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
            QVERIFY(at);
            QCOMPARE(*at, c.at);
        }
    }

    // A screen scaled so far that the 800 x 600 screens would not fit gets
    // them at the largest scale that does: pictures and text alike, centred.
    void theWindowFitsAScaledScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QRect>("window"); // in the screen's pixels
        // At 2, 800 x 600 needs 1600 x 1200, taller than 1080, so the scale falls to 1080 / 600 =
        // 1.8: 1440 x 1080, left at (1920 - 1440) / 2 = 240.
        QTest::newRow("2 on 1920x1080") << QSize(1920, 1080) << QByteArray("2") << QRect(240, 0, 1440, 1080);
        // At 1.5 the height would be 900, over 768, so 768 / 600 = 1.28 gives 1024 x 768, left at
        // (1366 - 1024) / 2 = 171.
        QTest::newRow("1.5 on 1366x768") << QSize(1366, 768) << QByteArray("1.5") << QRect(171, 0, 1024, 768);
        // At 2, 1600 x 1200 fits, so the scale is kept and the window sits at ((3840 - 1600) / 2,
        // (2160 - 1200) / 2) = (1120, 480).
        QTest::newRow("2 on 3840x2160, fits") << QSize(3840, 2160) << QByteArray("2") << QRect(1120, 480, 1600, 1200);
    }
    void theWindowFitsAScaledScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, scale);
        QFETCH(QRect, window);
        Server server(screen.width(), screen.height());
        QTemporaryDir config;
        QProcess p;
        QProcessEnvironment env = environment(server.display(), config.path());
        // Qt's scale factor for the whole program, standing for a desktop scaled up that far.
        env.insert("QT_SCALE_FACTOR", QString::fromLatin1(scale));
        p.setProcessEnvironment(env);
        p.start(Program, { "--disc", Disc, "--screenshot", config.filePath("shot.png") });
        std::optional<QRect> seen;
        QElapsedTimer clock;
        clock.start();
        while (!seen && p.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
            // Searched by the expected size in screen pixels, since the X server sees the scaled
            // window.
            seen = mainWindowGeometry(server.display(), window.size());
            p.waitForFinished(20);
        }
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(30000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY2(seen, qPrintable(QStringLiteral("no window of %1x%2").arg(window.width()).arg(window.height())));
        QCOMPARE(seen->size(), window.size());
        // Placed in whole scaled pixels: at 1.8, centred to within one of the screen's.
        QVERIFY2((seen->topLeft() - window.topLeft()).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("at %1,%2").arg(seen->x()).arg(seen->y())));
        // The screenshot is of the screen's pixels: the picture fills it.
        QCOMPARE(QImage(config.filePath("shot.png")).size(), window.size());
    }

    // Full screen (F11) is kept for the next start: the screen is filled
    // with the layout scaled to its height, black bars beside it, at a scale
    // too (the program then starts again at the scale that fits).
    void fullScreenIsKeptForTheNextStart_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QString>("command");
        QTest::newRow("1920x1080, the menu") << QSize(1920, 1080) << QByteArray("1") << QString();
        QTest::newRow("1366x768 at 1.5, the archive browser") << QSize(1366, 768) << QByteArray("1.5") << "EBOOK";
        QTest::newRow("1920x1080 at 2, the games") << QSize(1920, 1080) << QByteArray("2") << "GAME";
    }
    void fullScreenIsKeptForTheNextStart()
    {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, scale);
        QFETCH(QString, command);
        Server server(screen.width(), screen.height());
        QTemporaryDir config;
        // The settings file says full screen before the first start, so the program opens full
        // screen at once.
        writeFile(config.filePath("discfront/discfront.conf"), "[screen]\nfullScreen=true\n");
        QProcess p;
        QProcessEnvironment env = environment(server.display(), config.path());
        env.insert("QT_SCALE_FACTOR", QString::fromLatin1(scale));
        p.setProcessEnvironment(env);
        QStringList args { "--disc", Disc, "--screenshot", config.filePath("shot.png") };
        // --open starts on the named screen; an empty command leaves the main menu.
        if (!command.isEmpty())
            args << "--open" << command;
        p.start(Program, args);
        QVERIFY(p.waitForFinished(40000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QImage shot(config.filePath("shot.png"));
        // (At a scale, to within a pixel of the screen's.)
        QVERIFY2(std::abs(shot.width() - screen.width()) <= 1 && std::abs(shot.height() - screen.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(shot.width()).arg(shot.height())));
        // The layout as tall as the screen, centred: black only beside it.
        const int width = screen.height() * 4 / 3, left = (screen.width() - width) / 2;
        for (const int y : { 5, screen.height() / 2, screen.height() - 5 }) {
            // The middle of each bar is sampled near the top, in the middle and near the bottom;
            // all must be black.
            QCOMPARE(shot.pixel(left / 2, y), qRgb(0, 0, 0));
            QCOMPARE(shot.pixel(screen.width() - 1 - left / 2, y), qRgb(0, 0, 0));
        }
        int lit = 0;
        // Samples every seventh row just inside the layout's left and right edges, counting pixels
        // brighter than almost black.
        for (int y = 0; y < screen.height(); y += 7)
            for (const int x : { left + 4, left + width - 5 })
                lit += qGray(shot.pixel(x, y)) > 24;
        // More lit samples than half of one column's rows: on 1080 rows that is over 77 of the 310
        // taken, which rules out a layout drawn at the wrong width.
        QVERIFY2(lit > screen.height() / 7 / 2, qPrintable(QString::number(lit)));
    }

    void aScriptedRunEndsAndSaysWhatWentWrong()
    {
        // The hover picture is missing: its message comes with the opening's
        // first frame, and must neither wait for an answer nor swallow the end.
        QTemporaryDir disc;
        copyDisc(disc.path());
        // The menu cannot light its buttons without this picture, so the run reports it.
        QVERIFY(QFile::remove(disc.filePath("BGPIC/mainhover.jpg")));
        Server server(1024);
        QTemporaryDir config;
        QProcess p;
        p.setProcessEnvironment(environment(server.display(), config.path()));
        p.start(Program, { "--disc", disc.path(), "--screenshot", config.filePath("shot.png") });
        QVERIFY(p.waitForFinished(30000));
        // Status 3 marks a run that completed and took its screenshot but reported an error on the
        // way.
        QCOMPARE(p.exitCode(), 3);
        QVERIFY(QFile::exists(config.filePath("shot.png")));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains("mainhover.jpg"), qPrintable(err));
    }

    // A screen opened for a screenshot is taken once it has opened: after
    // its transition, and for the archive browser with its first page in it.
    void aScreenIsTakenOnceOpen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QRect>("written"); // where the opened screen shows text
        // The archive browser's page area, which holds text only once its first page has loaded.
        QTest::newRow("archive browser") << "EBOOK" << QRect(170, 100, 600, 400);
        QTest::newRow("games") << "GAME" << QRect(0, 0, 0, 0);
        QTest::newRow("exit") << "EXIT" << QRect(0, 0, 0, 0);
    }
    void aScreenIsTakenOnceOpen()
    {
        QFETCH(QString, command);
        QFETCH(QRect, written);
        Server server(1024, 768);
        QTemporaryDir config;
        QProcess p;
        p.setProcessEnvironment(environment(server.display(), config.path()));
        p.start(Program, { "--disc", Disc, "--screenshot", config.filePath("shot.png"), "--open", command });
        QVERIFY(p.waitForFinished(40000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // The program writes this phrase when the screenshot was taken before the screen had
        // finished opening.
        QVERIFY2(p.exitCode() == 0 && !err.contains("had not finished"), qPrintable(err));
        const QImage shot(config.filePath("shot.png"));
        QCOMPARE(shot.size(), QSize(800, 600));
        int dark = 0;
        for (int y = written.top(); y <= written.bottom(); ++y)
            for (int x = written.left(); x <= written.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 96;
        // More than 1000 dark pixels in the page area mean text was drawn; an empty rectangle
        // skips the check.
        QVERIFY2(written.isEmpty() || dark > 1000, qPrintable(QString::number(dark)));
    }

    // A disc image is the disc: the main menu from an ISO of the disc (named
    // by path, by file:// address or with --disc) is the menu from its
    // folder, pixel for pixel; a damaged image is refused naming it.
    void aDiscImageShowsWhatItsFolderShows()
    {
        // The image is built with xorriso, so the test is skipped rather than failed without it.
        if (QStandardPaths::findExecutable("xorriso").isEmpty())
            QSKIP("xorriso is not installed");
        QTemporaryDir work;
        const QString image = work.filePath("Magazine.iso");
        // Joliet and Rock Ridge names, with file names read in GBK, so the image carries the
        // folder's names.
        QCOMPARE(QProcess::execute("xorriso", { "-as", "mkisofs", "-quiet", "-J", "-R", "-input-charset", "GBK", "-o",
                                                image, QStringLiteral(DEMO_DISC_DIR) }),
                 0);
        Server server(1024);
        auto shoot = [&](const QStringList& disc, const QString& name, int status) {
            QProcess p;
            p.setProcessEnvironment(environment(server.display(), work.path()));
            p.start(Program, QStringList(disc) << "--screenshot" << work.filePath(name));
            if (!p.waitForFinished(60000) || p.exitCode() != status)
                qWarning("%s", p.readAllStandardError().constData());
            // A run ending with any other status gives a null image, which then fails the
            // comparison below.
            return p.exitCode() == status ? QImage(work.filePath(name)) : QImage();
        };
        const QImage folder = shoot({ "--disc", QStringLiteral(DEMO_DISC_DIR) }, "folder.png", 0);
        QVERIFY(!folder.isNull());
        for (const QStringList& named : { QStringList { image }, QStringList { QUrl::fromLocalFile(image).toString() },
                                          QStringList { "--disc", image } }) {
            const QImage shot = shoot(named, "image.png", 0);
            // Pixel-for-pixel equality with the screenshot taken from the folder.
            QVERIFY2(shot == folder, qPrintable(named.join(' ')));
        }
        QFile damaged(work.filePath("damaged.iso"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 64 KiB of a single repeated byte, which holds no ISO 9660 structure.
        QVERIFY(damaged.write(QByteArray(64 * 1024, '\x5a')) == 64 * 1024);
        damaged.close();
        QProcess p;
        p.setProcessEnvironment(environment(server.display(), work.path()));
        p.start(Program, { "--disc", damaged.fileName() });
        QVERIFY(p.waitForFinished(20000));
        // Refused like a bad folder, with status 2 and the image's path named on standard error.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(damaged.fileName()));
    }

    // Without --disc: a folder handed over by the desktop (as a path or a
    // file:// address), or the folder chosen last time; a folder that holds
    // no disc is said so, naming what it lacks.
    void theDiscIsFoundWhereTheCommandLineDoesNotName()
    {
        QTemporaryDir disc, plain;
        copyDisc(disc.path());
        Server server(1024);
        struct Case {
            const char* what;
            QStringList arguments;
            QString remembered;
            int status;
            QString says;
        } cases[] = {
            { "folder as a path", { disc.path() }, {}, 0, {} },
            { "folder as an address", { QUrl::fromLocalFile(disc.path()).toString() }, {}, 0, {} },
            { "remembered folder", {}, disc.path(), 0, {} },
            { "folder without a disc", { plain.path() }, {}, 3, "pubcd/2002.brf" },
            { "neither a folder nor an image", { disc.filePath("pubcd/2002.brf") }, {}, 3, "不是光盘映像" },
        };
        for (const Case& c : cases) {
            QTemporaryDir config;
            // Only the remembered-folder case writes a settings file; the others start with no
            // folder remembered.
            if (!c.remembered.isEmpty()) {
                QDir().mkpath(config.filePath("discfront"));
                QFile f(config.filePath("discfront/discfront.conf"));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("[disc]\nfolder=" + c.remembered.toUtf8() + "\n");
            }
            QProcess p;
            QProcessEnvironment env = environment(server.display(), config.path());
            env.insert("USER", "nobody-has-this-name");
            p.setProcessEnvironment(env);
            p.start(Program, QStringList(c.arguments) << "--screenshot" << config.filePath("shot.png"));
            QVERIFY2(p.waitForFinished(30000), c.what);
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            QVERIFY2(p.exitCode() == c.status, qPrintable(QStringLiteral("%1: %2 %3").arg(c.what).arg(p.exitCode()).arg(err)));
            // A screenshot is written exactly when the run succeeds.
            QCOMPARE(QFile::exists(config.filePath("shot.png")), c.status == 0);
            QVERIFY2(err.contains(c.says), qPrintable(err));
        }
    }

    // On a Wayland session without XWayland the program runs natively, on a
    // small screen and a large one.
    void startsUnderAWaylandCompositor_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("800x600, full screen") << 800 << 600;
        QTest::newRow("1000x700, full screen on black") << 1000 << 700;
        QTest::newRow("1280x720") << 1280 << 720;
    }
    void startsUnderAWaylandCompositor()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QTemporaryDir runtime, config;
        // XDG_RUNTIME_DIR is made owner-only, as Wayland expects of it.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The socket name carries the width, so each data row gets a socket of its own.
        const QString socket = QStringLiteral("discfront-test-%1").arg(width);
        QProcess weston;
        QProcessEnvironment compositorEnv = QProcessEnvironment::systemEnvironment();
        compositorEnv.insert("XDG_RUNTIME_DIR", runtime.path());
        weston.setProcessEnvironment(compositorEnv);
        // The headless backend needs no real display; --idle-time=0 keeps the output from blanking
        // during the run.
        weston.start("weston", { "--backend=headless-backend.so", "--socket=" + socket, QStringLiteral("--width=%1").arg(width),
                                 QStringLiteral("--height=%1").arg(height), "--idle-time=0" });
        QVERIFY2(weston.waitForStarted(), "weston is not installed");
        // The compositor is ready once its socket appears in the runtime directory, within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(socket)), 10000);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without DISPLAY and with no platform forced, Qt picks Wayland from WAYLAND_DISPLAY.
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("WAYLAND_DISPLAY", socket);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("XDG_DATA_HOME", config.filePath("data"));
        p.setProcessEnvironment(env);
        p.start(Program, { "--disc", Disc, "--screenshot", config.filePath("shot.png") });
        const bool ended = p.waitForFinished(40000);
        // Stopped before the checks, so the compositor ends even when a check below fails and
        // returns early.
        weston.terminate();
        weston.waitForFinished(5000);
        QVERIFY(ended);
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // The screenshot is of the 800 x 600 layout at every screen size, including the 1280 x 720
        // one.
        QCOMPARE(QImage(config.filePath("shot.png")).size(), QSize(800, 600));
    }

    void aDiscFolderWhoseNameIsNotUtf8Opens()
    {
        QTemporaryDir parent;
        // 电子 in code page 936: not valid UTF-8.
        const QByteArray name = QFile::encodeName(parent.path()) + "/\xB5\xE7\xD7\xD3";
        // mkdir takes the raw bytes, so the folder gets exactly that name.
        QVERIFY(::mkdir(name.constData(), 0755) == 0);
        // Each part is copied to a plain name and then renamed byte for byte, so only rename has
        // to handle the name.
        for (const char* part : { "BGPIC", "pubcd" })
            QVERIFY(QProcess::execute("sh", { "-c", QStringLiteral("cp -r \"$1\" \"$2\""), "sh",
                                              Disc + '/' + QString::fromLatin1(part), parent.path() + "/copy" }) == 0
                    && ::rename(QFile::encodeName(parent.path() + "/copy").constData(),
                                (name + '/' + part).constData()) == 0);
        Server server(1024);
        QTemporaryDir config;
        QProcess p;
        p.setProcessEnvironment(environment(server.display(), config.path()));
        // The folder's bytes reach the program as they are, through the shell.
        p.start("sh", { "-c", "exec \"$0\" --disc \"$1/$(printf '\\265\\347\\327\\323')\" --screenshot \"$2\"", Program,
                        parent.path(), config.filePath("shot.png") });
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(QFile::exists(config.filePath("shot.png")));
        // Made writable again so the temporary directory can delete the copies when it ends.
        QProcess::execute("chmod", { "-R", "u+w", parent.path() }); // the disc's files are read-only
    }

    void missingMusicLeavesTheScreenWorking()
    {
        QTemporaryDir disc;
        // BGMUSIC is left out, so the disc has no background music.
        for (const char* part : { "BGPIC", "pubcd" })
            QVERIFY(QProcess::execute("cp", { "-r", Disc + '/' + part, disc.path() }) == 0);
        Server server(1024);
        QTemporaryDir config;
        // Without music the run still ends by itself with status 0 and a screenshot.
        QCOMPARE(runProgram(server.display(), config.path(), { "--disc", disc.path(), "--screenshot", config.filePath("shot.png") }), 0);
        QVERIFY(QFile::exists(config.filePath("shot.png")));
    }
};

// The test process itself shows no window; the program runs as child processes on displays of
// their own.
QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
