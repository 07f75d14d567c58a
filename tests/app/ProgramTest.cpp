// The program as a user starts it: command line, taskbar, screenshot.

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(DISCFRONT_BIN);
const QString Disc = QStringLiteral(DEMO_DISC_DIR);

// An X server of the test's own, at a given screen width.
class Server {
public:
    explicit Server(int width)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_process.setProgram("Xvfb");
        m_process.setArguments({ "-displayfd", QString::number(fds[1]), "-screen", "0",
                                 QStringLiteral("%1x600x24").arg(width), "-nolisten", "tcp" });
        m_process.setChildProcessModifier([fd = fds[1]] { fcntl(fd, F_SETFD, 0); });
        m_process.start();
        ::close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        ::close(fds[0]);
        if (n > 0)
            m_display = QStringLiteral(":%1").arg(QByteArray(buffer, int(n)).trimmed().toInt());
    }
    ~Server()
    {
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
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 570, 800, 30, 0, 0, 0);
        const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
        Atom dock = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(m_display, m_window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dock), 1);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~Dock()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool valid() const { return m_display != nullptr; }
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

QProcessEnvironment environment(const QString& display, const QString& config)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", config);
    return env;
}

// Runs the program on a display until it ends by itself, checking `during`
// while it runs; its exit code, or -1 when it did not end in time.
int runProgram(const QString& display, const QString& config, const QStringList& args,
               const std::function<void()>& during = [] {})
{
    QProcess p;
    p.setProcessEnvironment(environment(display, config));
    p.start(Program, args);
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        during();
        p.waitForFinished(10);
    }
    return p.state() == QProcess::NotRunning ? p.exitCode() : -1;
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
        } cases[] = { { dir.filePath("missing"), "does not exist" }, { Program, "is not a folder" } };
        for (const Case& c : cases) {
            QProcess p;
            p.start(Program, { "--disc", c.disc });
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(p.exitCode(), 2);
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            QVERIFY2(err.contains(c.words) && err.count('\n') == 1, qPrintable(err));
        }
        QProcess version;
        version.start(Program, { "--version" });
        QVERIFY(version.waitForFinished(20000));
        QVERIFY(version.readAllStandardOutput().startsWith("discfront"));
    }

    void narrowScreenHidesTheTaskbarUntilTheProgramEnds()
    {
        Server server(800);
        QVERIFY(!server.display().isEmpty());
        Dock dock(server.display());
        QVERIFY(dock.valid());
        QTemporaryDir config;

        // Ended normally: after the screenshot the main form closes.
        QProcess p;
        p.setProcessEnvironment(environment(server.display(), config.path()));
        p.start(Program, { "--disc", Disc, "--screenshot", config.filePath("shot.png") });
        QTRY_VERIFY_WITH_TIMEOUT(!dock.mapped(), 20000);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFile::exists(config.filePath("shot.png")));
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
        QVERIFY(dock.valid());
        QTemporaryDir config;
        bool alwaysMapped = true;
        QCOMPARE(runProgram(server.display(), config.path(), { "--disc", Disc, "--screenshot", config.filePath("shot.png") },
                            [&] { alwaysMapped = alwaysMapped && dock.mapped(); }),
                 0);
        QVERIFY(alwaysMapped);
    }

    void missingMusicLeavesTheScreenWorking()
    {
        QTemporaryDir disc;
        for (const QString& part : { "BGPIC", "pubcd" })
            QVERIFY(QProcess::execute("cp", { "-r", Disc + '/' + part, disc.path() }) == 0);
        Server server(1024);
        QTemporaryDir config;
        QCOMPARE(runProgram(server.display(), config.path(), { "--disc", disc.path(), "--screenshot", config.filePath("shot.png") }), 0);
        QVERIFY(QFile::exists(config.filePath("shot.png")));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
