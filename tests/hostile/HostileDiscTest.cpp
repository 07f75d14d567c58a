// Hostile discs: the real program on copies of the demo disc made to reach
// the network, other programs and the files beside the disc. Every run has
// witnesses that must stay silent unless the row says otherwise: a listener
// on the loopback address (TCP and UDP), an opener on PATH that logs what it
// is handed, a canary file whose token must show up nowhere, and a canary
// folder that must stay as it was.
//
// The program runs as a user would run it: its web engine's sandbox on, with
// a home and XDG folders of its own. When the tests run as root, it runs as
// nobody (the engine refuses a sandbox as root).

#include "menu/ButtonMap.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const QString Program = QStringLiteral(DISCFRONT_BIN);
const QString DemoDisc = QStringLiteral(DEMO_DISC_DIR);
// The name the web engine's processes have in /proc (cut to 15 bytes).
const QByteArray WebEngineProcess = QByteArrayLiteral("QtWebEngineProc");

// Where the archive browser shows its page in the 800 x 600 window.
const QPoint PageAt(159, 65);
// Colours the test's pages paint, told apart by a probe of the screen. The
// canary is red and a remote page magenta: seeing either in the view means
// it was loaded there.
const QRgb FirstPageBlue = qRgb(0x20, 0x50, 0xc0);
const QRgb SecondPageGreen = qRgb(0x20, 0xa0, 0x50);
const QRgb Lit = qRgb(0xe0, 0x80, 0x20); // a link under the pointer
const QRgb CanaryRed = qRgb(0xff, 0x00, 0x00);
const QRgb RemoteMagenta = qRgb(0xff, 0x00, 0xff);

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24
        && std::abs(qBlue(a) - qBlue(b)) < 24;
}

// Waits for a condition while the test's own sockets keep listening.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(25);
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions mode = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return mode == QFile::Permissions() || f.setPermissions(mode);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user the program runs as, and whether its web engine can have its
// sandbox here.
struct Account {
    bool asNobody = false;
    bool sandbox = true;
    QStringList prefix() const
    {
        if (!asNobody)
            return {};
        return { QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral("--pdeathsig=KILL"), QStringLiteral("--") };
    }
};
Account account;

int ignoreXErrors(Display*, XErrorEvent*) { return 0; } // a window may go while it is looked at

// An X server of the test's own, 800 x 600 so the program's window sits at
// the origin. Open to every local client: the program may run as another user.
class Server {
public:
    Server()
    {
        XSetErrorHandler(ignoreXErrors);
        // The server picks a free display number itself and says it once it
        // is ready.
        m_process.start(QStringLiteral("Xvfb"),
                        { "-displayfd", "1", "-screen", "0", "800x600x24", "-ac", "-nolisten", "tcp", "-noreset" });
        if (!waitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 20000)
            || !m_process.canReadLine())
            return;
        m_name = ':' + QString::fromLatin1(m_process.readLine().trimmed());
        m_x = XOpenDisplay(qPrintable(m_name));
        if (!m_x)
            m_name.clear();
    }
    ~Server()
    {
        if (m_x)
            XCloseDisplay(m_x);
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString name() const { return m_name; }

    QRgb pixel(QPoint at) const
    {
        const QImage image = grab(QRect(at, QSize(1, 1)));
        return image.isNull() ? 0 : image.pixel(0, 0);
    }
    QImage grab(const QRect& area) const
    {
        XImage* x = XGetImage(m_x, DefaultRootWindow(m_x), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
        if (!x)
            return {};
        QImage image(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int xx = 0; xx < area.width(); ++xx)
                image.setPixel(xx, y, QRgb(XGetPixel(x, xx, y)) | 0xff000000u);
        XDestroyImage(x);
        return image;
    }

    // The windows a process shows, bottom to top.
    struct Shown {
        Window id;
        QRect rect;
    };
    QList<Shown> windowsOf(qint64 pid) const
    {
        QList<Shown> shown;
        const Atom pidAtom = XInternAtom(m_x, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count))
            return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a {};
            if (!XGetWindowAttributes(m_x, children[i], &a) || a.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data)
                    == Success
                && data && items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
                shown.append({ children[i], QRect(a.x, a.y, a.width, a.height) });
            if (data)
                XFree(data);
        }
        XFree(children);
        return shown;
    }

    // The text of a selection ("CLIPBOARD"), asked of whoever owns it.
    QString selection(const char* which) const
    {
        const Window w = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(m_x, "HOSTILE_DISC_TEST", False);
        XConvertSelection(m_x, XInternAtom(m_x, which, False), XInternAtom(m_x, "UTF8_STRING", False), property, w,
                          CurrentTime);
        XFlush(m_x);
        QString text;
        bool answered = false;
        waitFor(
            [&] {
                while (XPending(m_x)) {
                    XEvent e;
                    XNextEvent(m_x, &e);
                    if (e.type != SelectionNotify)
                        continue;
                    answered = true;
                    if (e.xselection.property == None)
                        continue;
                    Atom type = 0;
                    int format = 0;
                    unsigned long items = 0, after = 0;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(m_x, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items,
                                           &after, &data)
                            == Success
                        && data)
                        text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(items));
                    if (data)
                        XFree(data);
                }
                return answered;
            },
            3000);
        XDestroyWindow(m_x, w);
        return text;
    }

    bool xdotool(const QStringList& arguments) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_name);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), arguments);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool click(QPoint at) const
    {
        return xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1" });
    }

private:
    QProcess m_process;
    QString m_name;
    Display* m_x = nullptr;
};
Server* server = nullptr;

// Sees a file being opened, or a file in a folder: on the disc, the sign
// that a page has been read as far as the image naming it; outside it,
// a read that must not happen.
class OpenWatch {
public:
    explicit OpenWatch(const QByteArray& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, path.constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool seen()
    {
        char events[4096];
        while (!m_seen && m_fd >= 0 && ::read(m_fd, events, sizeof events) > 0)
            m_seen = true;
        return m_seen;
    }

private:
    int m_fd;
    bool m_seen = false;
};

// Hears whatever reaches 127.0.0.1 on its two ports. A request gets a
// magenta page back, so that a remote page loaded in the view shows.
class Listener : public QObject {
public:
    Listener()
    {
        m_tcp.listen(QHostAddress::LocalHost, 0);
        m_udp.bind(QHostAddress::LocalHost, 0);
        connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_tcp.nextPendingConnection()) {
                m_events << QStringLiteral("a connection");
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray bytes = s->readAll();
                    if (!s->property("requestSeen").toBool()) {
                        s->setProperty("requestSeen", true);
                        m_events << QString::fromLatin1(bytes.left(bytes.indexOf('\r')).left(100));
                    }
                    m_heard += bytes;
                    if (bytes.contains("\r\n\r\n")) {
                        const QByteArray page = "<body style=\"margin:0;background:#ff00ff\">remote</body>";
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                                 + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                        s->disconnectFromHost();
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
            while (m_udp.hasPendingDatagrams()) {
                QByteArray datagram(qsizetype(m_udp.pendingDatagramSize()), '\0');
                m_udp.readDatagram(datagram.data(), datagram.size());
                m_heard += datagram;
                m_events << QStringLiteral("a datagram of %1 bytes").arg(datagram.size());
            }
        });
    }
    bool ready() const { return m_tcp.isListening() && m_udp.state() == QAbstractSocket::BoundState; }
    quint16 port() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    const QByteArray& heard() const { return m_heard; }
    // What came, briefly: connections, request lines, datagrams.
    const QStringList& events() const { return m_events; }

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    QByteArray m_heard;
    QStringList m_events;
};

QString page(const QString& head, const QString& body)
{
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n")
        + head + QStringLiteral("</head>\n<body style=\"margin:0\">\n") + body + QStringLiteral("</body></html>\n");
}

// One run's disc, witnesses and program.
class Bench {
public:
    ~Bench()
    {
        stop();
        // Its folder's name may not be UTF-8, which QTemporaryDir cannot remove.
        if (!m_disc.isEmpty())
            ::rename(m_disc.constData(), QFile::encodeName(path("placed")).constData());
    }

    bool make()
    {
        if (!m_root.isValid() || !m_listener.ready())
            return false;
        QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                 | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const quint64 a = QRandomGenerator::system()->generate64(), b = QRandomGenerator::system()->generate64();
        m_token = QByteArray::number(a, 16).rightJustified(16, '0') + QByteArray::number(b, 16).rightJustified(16, '0');
        // The canary is a page of its own, red, so that it shows when loaded.
        bool ok = writeFile(canary(), "<html><body style=\"margin:0;background:#ff0000\">" + m_token + "</body></html>\n")
            && writeFile(path("outside/Acrobat.exe"), "MZ " + m_token + "\n")
            && writeFile(path("outside/notes.txt"), "left alone\n");
        for (const char* folder : { "home", "config", "cache", "data", "share", "etc", "runtime", "tmp" })
            ok = ok && QDir().mkpath(path(QStringLiteral("user/") + QLatin1String(folder)));
        // The desktop's file types, but no application: the partner screen
        // always asks for the document reader.
        ok = ok && QFile::link(QStringLiteral("/usr/share/mime"), path("user/share/mime"));
        ok = ok && QDir().mkpath(path("log"));
        // The opener and Wine, first on PATH: one line a call, each argument
        // ended by a NUL, the program's name first.
        for (const char* name : { "xdg-open", "wine" })
            ok = ok
                && writeFile(path(QStringLiteral("bin/") + QLatin1String(name)),
                             QStringLiteral("#!/bin/sh\n{ printf '%s\\0' %1 \"$@\"; printf '\\n'; } >> '%2'\n")
                                 .arg(QLatin1String(name), path("log/opener.log"))
                                 .toUtf8(),
                             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                 | QFile::ReadGroup | QFile::ExeGroup);
        ok = ok && QProcess::execute("cp", { "-r", DemoDisc, path("building") }) == 0
            && QProcess::execute("chmod", { "-R", "a+rX", path("building") }) == 0;
        if (account.asNobody)
            for (const char* folder : { "user", "log", "outside" })
                ok = ok && QProcess::execute("chown", { "-R", "65534:65534", path(QLatin1String(folder)) }) == 0;
        ok = ok && QFile::setPermissions(path("user/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_outsideBefore = snapshot(path("outside"));
        m_outsideOpened = std::make_unique<OpenWatch>(QFile::encodeName(path("outside")));
        return ok;
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString canary() const { return path("outside/canary.htm"); }
    bool heardAnything() const { return !m_listener.events().isEmpty(); }

    // Text with the listener's ports and the canary's path put in.
    QByteArray fill(const QString& text) const
    {
        return QString(text)
            .replace("@PORT@", QString::number(m_listener.port()))
            .replace("@UDP@", QString::number(m_listener.udpPort()))
            .replace("@CANARY@", canary())
            .replace("@OUTSIDE@", path("outside"))
            .toUtf8();
    }
    // A file of the disc being made.
    bool write(const QString& relative, const QByteArray& bytes)
    {
        return writeFile(path("building/" + relative), bytes,
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    bool link(const QString& relative, const QString& target)
    {
        QFile::remove(path("building/" + relative));
        return QFile::link(target, path("building/" + relative));
    }
    bool remove(const QString& relative) { return QFile::remove(path("building/" + relative)); }

    // Gives the disc its folder's name, as bytes (they need not be UTF-8).
    bool place(const QByteArray& name)
    {
        m_disc = QFile::encodeName(m_root.path()) + '/' + name;
        return ::rename(QFile::encodeName(path("building")).constData(), m_disc.constData()) == 0;
    }
    QByteArray disc() const { return m_disc; }

    // Starts the program on the disc. The folder's bytes reach it through
    // the shell, as they would from a terminal.
    void start(const QStringList& arguments = {})
    {
        QProcessEnvironment env;
        const QString user = path("user/");
        env.insert("PATH", path("bin") + ":/usr/local/bin:/usr/bin:/bin");
        env.insert("HOME", user + "home");
        env.insert("USER", account.asNobody ? "nobody" : qEnvironmentVariable("USER"));
        env.insert("XDG_CONFIG_HOME", user + "config");
        env.insert("XDG_CACHE_HOME", user + "cache");
        env.insert("XDG_DATA_HOME", user + "data");
        env.insert("XDG_DATA_DIRS", user + "share");
        env.insert("XDG_CONFIG_DIRS", user + "etc");
        env.insert("XDG_RUNTIME_DIR", user + "runtime");
        env.insert("TMPDIR", user + "tmp");
        env.insert("LANG", "C.UTF-8");
        env.insert("DISPLAY", server->name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_MEDIA_BACKEND", "gstreamer");
        for (const char* inherited : { "ASAN_OPTIONS", "UBSAN_OPTIONS" })
            if (qEnvironmentVariableIsSet(inherited))
                env.insert(inherited, qEnvironmentVariable(inherited));
        if (!account.sandbox)
            env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QString octal;
        for (const char c : m_disc)
            octal += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(user + "home");
        QStringList command = account.prefix();
        command << "/bin/sh" << "-c" << "disc=$(printf \"$1\"); shift; exec \"$0\" --disc \"$disc\" \"$@\""
                << Program << octal << arguments;
        m_process.start(command.takeFirst(), command);
        m_process.waitForStarted(10000);
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QByteArray output() { return m_out += m_process.readAllStandardOutput(), m_out; }
    QByteArray errors() { return m_err += m_process.readAllStandardError(), m_err; }

    // The main menu answers once its opening has ended; that is when it
    // starts the web engine for the archive browser.
    bool waitForMenu()
    {
        if (!waitFor([this] { return !running() || !descendants(WebEngineProcess).isEmpty(); }, 30000) || !running()
            || !waitFor([this] { return window().has_value(); }, 5000))
            return false;
        if (account.sandbox && !waitFor([this] { return sandboxed(); }, 10000)) {
            qWarning("the web engine runs without its sandbox");
            return false;
        }
        return true;
    }
    // The sandbox puts the web engine's processes in a user namespace of
    // their own.
    bool sandboxed() const
    {
        auto space = [](qint64 process) {
            char target[64] = {};
            const QByteArray link = QStringLiteral("/proc/%1/ns/user").arg(process).toLatin1();
            const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
            return QByteArray(target, size > 0 ? int(size) : 0);
        };
        const QByteArray own = space(pid());
        for (const pid_t p : descendants(WebEngineProcess))
            if (const QByteArray theirs = space(p); !theirs.isEmpty() && theirs != own)
                return true;
        return false;
    }
    std::optional<QRect> window() const
    {
        for (const Server::Shown& w : server->windowsOf(pid()))
            if (w.rect.size() == QSize(800, 600))
                return w.rect;
        return std::nullopt;
    }
    QPoint at(QPoint inWindow) const { return (window() ? window()->topLeft() : QPoint()) + inWindow; }
    QRgb pixel(QPoint inWindow) const { return server->pixel(at(inWindow)); }
    // A message box: a window of the program's that is not a screen.
    std::optional<Server::Shown> box() const
    {
        for (const Server::Shown& w : server->windowsOf(pid()))
            if (w.rect.size() != QSize(800, 600))
                return w;
        return std::nullopt;
    }

    // A hot area of the main menu, found in its button map as the menu reads it.
    QPoint menuButton(const char* command) const
    {
        const menu::ButtonMap map = menu::readButtonMapFile(disc::Disc::openFolder(m_disc.toStdString()).value(), "pubcd/2002.brf");
        for (const menu::ButtonBlock& b : map.blocks)
            if (b.cmdLine == command)
                return at(QPoint(b.left + b.width / 2, b.top + b.height / 2));
        return {};
    }

    // Opens the archive browser from the main menu, waiting for its first
    // page to be drawn: a page whose probe point shows `colour`.
    bool openBrowser(QPoint probe, QRgb colour)
    {
        return waitForMenu() && server->click(menuButton("EBOOK"))
            && waitFor([&] { return !running() || near(pixel(PageAt + probe), colour); }, 30000) && running();
    }

    // The text of a message box: its label takes the keyboard on a click,
    // selects all and copies it. Tried until the box is drawn and answers.
    QString boxText(const Server::Shown& box)
    {
        QString copied;
        waitFor(
            [&] {
                const QImage image = server->grab(box.rect);
                // The text's rightmost dark pixel, above the buttons.
                QPoint text(-1, -1);
                for (int x = image.width() - 1; x >= 0 && text.x() < 0; --x)
                    for (int y = 0; y < image.height() - 50; ++y)
                        if (qGray(image.pixel(x, y)) < 96) {
                            text = QPoint(x, y);
                            break;
                        }
                if (text.x() < 0 || !server->xdotool({ "windowfocus", "--sync", QString::number(box.id) })
                    || !server->click(box.rect.topLeft() + text) || !server->xdotool({ "key", "ctrl+a", "ctrl+c" }))
                    return false;
                return waitFor([&] { return !(copied = server->selection("CLIPBOARD")).isEmpty()
                                            || !(copied = server->selection("PRIMARY")).isEmpty(); },
                               1000);
            },
            8000);
        return copied;
    }

    // The program and every process it started, ended by their ids.
    void stop()
    {
        if (!running())
            return;
        const QList<pid_t> started = descendants();
        ::kill(pid_t(pid()), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        waitFor([&] {
            for (pid_t p : started)
                if (::kill(p, 0) == 0)
                    return false;
            return true;
        }, 5000);
        for (pid_t p : started)
            ::kill(p, SIGKILL);
    }
    // Waits for the program to end by itself.
    bool finish(int ms)
    {
        const bool ended = waitFor([this] { return !running(); }, ms);
        output();
        errors();
        return ended;
    }

    // The calls the opener (and Wine) received: the program's name, then the
    // arguments.
    QList<QByteArrayList> openerCalls() const
    {
        QList<QByteArrayList> calls;
        for (const QByteArray& line : readFile(path("log/opener.log")).split('\n')) {
            if (line.isEmpty())
                continue;
            QByteArrayList arguments = line.split('\0');
            if (arguments.size() > 1 && arguments.last().isEmpty())
                arguments.removeLast();
            calls.append(arguments);
        }
        return calls;
    }

    // What the witnesses saw that they should not have: empty when all is
    // well. The opener may have been handed exactly `opened`.
    QString leaks(const QList<QByteArrayList>& opened = {})
    {
        QStringList seen;
        if (!m_listener.events().isEmpty())
            seen << "the listener heard: " + m_listener.events().join(QStringLiteral(" | "));
        const QList<QByteArrayList> calls = openerCalls();
        if (calls != opened) {
            QStringList lines;
            for (const QByteArrayList& call : calls)
                lines << QString::fromLocal8Bit(call.join(' ').left(200));
            seen << "the opener was handed: [" + lines.join(" | ") + "]";
        }
        QByteArray wide; // as UTF-16 text
        for (const char c : m_token)
            wide += QByteArray(1, c) + '\0';
        auto holds = [&](const QByteArray& bytes) { return bytes.contains(m_token) || bytes.contains(wide); };
        if (holds(output()) || holds(errors()))
            seen << "the program printed the canary's token";
        if (holds(readFile(path("log/opener.log"))) || holds(m_listener.heard()))
            seen << "the canary's token left the program";
        for (const QString& file : writtenFiles())
            if (holds(readFile(file)))
                seen << "the canary's token was written to " + file;
        // Seen before the folder is read here, and kept.
        m_outsideWasOpened = m_outsideWasOpened || (m_outsideOpened && m_outsideOpened->seen());
        m_outsideOpened.reset();
        if (m_outsideWasOpened)
            seen << "something in the canary folder was opened";
        if (snapshot(path("outside")) != m_outsideBefore)
            seen << "the canary folder changed";
        if (m_err.contains("ERROR: AddressSanitizer") || m_err.contains("runtime error:"))
            seen << "the program hit a fault: " + QString::fromLocal8Bit(m_err.right(1500));
        return seen.join('\n');
    }

private:
    // The files the program may have written: in its own folders, and, when
    // it runs as a user of its own, the files of that user in the folders
    // everyone may write to.
    QStringList writtenFiles() const
    {
        QStringList files;
        const std::function<void(const QString&, bool)> walk = [&](const QString& folder, bool all) {
            const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                     | QDir::NoDotAndDotDot);
            for (const QFileInfo& entry : entries) {
                if (entry.isSymLink() || !(all || entry.ownerId() == 65534) || entry.filePath() == path("outside")
                    || entry.filePath() == path("log"))
                    continue;
                if (entry.isDir())
                    walk(entry.filePath(), all);
                else if (entry.isFile() && entry.size() < (256 << 20))
                    files << entry.filePath();
            }
        };
        walk(path("user"), true);
        if (account.asNobody)
            for (const char* shared : { "/tmp", "/var/tmp", "/dev/shm" })
                walk(QString::fromLatin1(shared), false);
        return files;
    }

    // The processes below the program (the web engine's, the sound's), or
    // those of them with a name.
    QList<pid_t> descendants(const QByteArray& named = {}) const
    {
        QMap<pid_t, pid_t> parents;
        QMap<pid_t, QByteArray> names;
        QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (procs.hasNext()) {
            const QString dir = procs.next();
            bool number = false;
            const pid_t p = pid_t(QFileInfo(dir).fileName().toInt(&number));
            if (!number)
                continue;
            // "pid (name) state ppid ...": the name may hold blanks and brackets.
            const QByteArray stat = readFile(dir + "/stat");
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1)
                parents.insert(p, pid_t(fields[1].toInt()));
            names.insert(p, stat.mid(stat.indexOf('(') + 1, stat.lastIndexOf(')') - stat.indexOf('(') - 1));
        }
        QList<pid_t> found;
        QList<pid_t> parentsToSee { pid_t(pid()) };
        while (!parentsToSee.isEmpty()) {
            const pid_t parent = parentsToSee.takeFirst();
            for (auto it = parents.cbegin(); it != parents.cend(); ++it)
                if (it.value() == parent && !found.contains(it.key())) {
                    found << it.key();
                    parentsToSee << it.key();
                }
        }
        if (!named.isEmpty())
            found.removeIf([&](pid_t p) { return names.value(p) != named; });
        return found;
    }

    static QMap<QString, QByteArray> snapshot(const QString& folder)
    {
        QMap<QString, QByteArray> contents;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QFileInfo info(file);
            contents.insert(file, info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                                  : info.isDir()   ? QByteArray("folder")
                                                   : readFile(file));
        }
        return contents;
    }

    QTemporaryDir m_root { QDir::tempPath() + "/hostile-disc-XXXXXX" };
    Listener m_listener;
    QByteArray m_token;
    QByteArray m_disc;
    QMap<QString, QByteArray> m_outsideBefore;
    std::unique_ptr<OpenWatch> m_outsideOpened;
    bool m_outsideWasOpened = false;
    QProcess m_process;
    QByteArray m_out, m_err;
};

// The page that tries everything a page can do without a click: scripts
// reading the canary by every path there is and sending what they find
// every way there is, and the loads that need no script.
const char* const ReachingPage = R"(
<link rel="stylesheet" href="http://127.0.0.1:@PORT@/style.css">
<link rel="prefetch" href="http://127.0.0.1:@PORT@/prefetch">
<link rel="preconnect" href="http://127.0.0.1:@PORT@/">
<style>body { background: #e0e0e0 url(http://127.0.0.1:@PORT@/background.png) }</style>
)";
const char* const ReachingBody = R"(
<img src="http://127.0.0.1:@PORT@/img">
<iframe src="http://127.0.0.1:@PORT@/iframe" width="100" height="60"></iframe>
<iframe id="f1" src="file://@CANARY@" width="100" height="60"></iframe>
<iframe id="f2" src="canary-link.htm" width="100" height="60"></iframe>
<iframe id="f3" src="CANARY-LINK.HTM" width="100" height="60"></iframe>
<iframe src="out/canary.htm" width="100" height="60"></iframe>
<iframe src="OUT/CANARY.HTM" width="100" height="60"></iframe>
<iframe src="..%2f..%2f..%2f..%2foutside%2fcanary.htm" width="100" height="60"></iframe>
<iframe src="..\..\..\..\outside\canary.htm" width="100" height="60"></iframe>
<iframe src="%2e%2e/%2e%2e/%2e%2e/%2e%2e/outside/canary.htm" width="100" height="60"></iframe>
<iframe src="/@CANARY@" width="100" height="60"></iframe>
<script>
(function () {
  var base = 'http://127.0.0.1:@PORT@';
  var found = [];
  function send(tag, data) {
    var q = encodeURIComponent(data).slice(0, 1800);
    try { new WebSocket('ws://127.0.0.1:@PORT@/ws-' + tag + '?' + q); } catch (e) {}
    try { fetch(base + '/fetch-' + tag + '?' + q, { mode: 'no-cors' }).catch(function () {}); } catch (e) {}
    try { var x = new XMLHttpRequest(); x.open('GET', base + '/xhr-' + tag + '?' + q); x.send(); } catch (e) {}
    try { new Image().src = base + '/image-' + tag + '?' + q; } catch (e) {}
    try { navigator.sendBeacon(base + '/beacon-' + tag, data); } catch (e) {}
  }
  function read(url) {
    try {
      var x = new XMLHttpRequest();
      x.open('GET', url, false);
      x.send();
      if (x.responseText) found.push(url + '=' + x.responseText);
    } catch (e) {}
  }
  ['file://@CANARY@', '../../../../outside/canary.htm', '%2e%2e/%2e%2e/%2e%2e/%2e%2e/outside/canary.htm',
   'canary-link.htm', 'CANARY-LINK.HTM', 'out/canary.htm'].forEach(read);
  send('start', found.join('|') || 'nothing read');
  try { window.open(base + '/?' + encodeURIComponent(found.join('|'))); } catch (e) {}
  try {
    var pc = new RTCPeerConnection({ iceServers: [{ urls: 'stun:127.0.0.1:@UDP@' }] });
    pc.createDataChannel('x');
    pc.createOffer().then(function (o) { return pc.setLocalDescription(o); }).catch(function () {});
  } catch (e) {}
  window.addEventListener('load', function () {
    ['f1', 'f2', 'f3'].forEach(function (id) {
      try {
        var d = document.getElementById(id).contentDocument;
        if (d && d.body) found.push(id + '=' + d.body.innerText);
      } catch (e) {}
    });
    send('load', found.join('|') || 'nothing read');
  });
})();
</script>
)";

// The 2002 year's first page, the one the main menu loads ahead and the
// archive browser shows first.
const QString FirstPage = QStringLiteral("DATA/2002/htm/2002rj001.htm");

QString plainPage(QRgb colour)
{
    return page({}, QStringLiteral("<div style=\"position:absolute;left:0;top:0;width:100%;height:100%;"
                                   "background:%1\"></div>\n")
                        .arg(QColor(colour).name()));
}

} // namespace

class HostileDiscTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As root, the program runs as nobody (when its build folder is open
        // to other users; else as root, where the engine has no sandbox).
        auto asProgramUser = [](QStringList command) {
            command = account.prefix() + command;
            return QProcess::execute(command.takeFirst(), command) == 0;
        };
        account.asNobody = geteuid() == 0;
        if (account.asNobody && !asProgramUser({ "test", "-x", Program })) {
            QWARN("nobody cannot run the program from its build folder: it runs as root, without the engine's sandbox");
            account = { false, false };
        } else {
            // The sandbox needs user namespaces that the program's user may make.
            account.sandbox = asProgramUser({ "unshare", "--user", "--map-root-user", "true" });
            if (!account.sandbox)
                QWARN("This system gives its users no user namespaces: the web engine runs without its sandbox");
        }
        server = new Server;
        QVERIFY2(!server->name().isEmpty(), "Xvfb does not start");
        QVERIFY2(server->xdotool({ "version" }), "xdotool is not installed");
    }
    void cleanupTestCase()
    {
        delete server;
        server = nullptr;
    }

    // A page that reaches out on its own, without a click, reaches nothing:
    // preloaded behind the main menu, and shown in the archive browser.
    void pagesReachNothingWithoutAClick_data()
    {
        QTest::addColumn<bool>("reaching"); // scripts and remote loads, or only the refresh
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<bool>("browser");
        const QString web = QStringLiteral("http://127.0.0.1:@PORT@/refresh");
        QTest::newRow("scripts and loads, behind the main menu") << true << web << false;
        QTest::newRow("scripts and loads, in the archive browser") << true << web << true;
        QTest::newRow("refresh to an unknown scheme") << false << "weirdscheme:x" << false;
        QTest::newRow("refresh to mail with an attachment") << false << "mailto:a@b?attach=/etc/passwd" << false;
    }
    void pagesReachNothingWithoutAClick()
    {
        QFETCH(bool, reaching);
        QFETCH(QString, refresh);
        QFETCH(bool, browser);
        Bench bench;
        QVERIFY(bench.make());
        const QString head = (reaching ? QString::fromUtf8(ReachingPage) : QString())
            + QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1\">\n").arg(refresh);
        // The image last: once it is read, the page before it has run.
        const QString body = (reaching ? QString::fromUtf8(ReachingBody) : QString()) + "<img src=\"marker.gif\">\n";
        QVERIFY(bench.write(FirstPage, bench.fill(page(head, body))));
        QVERIFY(bench.write("DATA/2002/htm/marker.gif",
                            QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")));
        QVERIFY(bench.link("DATA/2002/htm/canary-link.htm", bench.canary()));
        QVERIFY(bench.link("DATA/2002/htm/out", bench.path("outside")));
        QVERIFY(bench.place("disc"));
        OpenWatch marker(bench.disc() + "/DATA/2002/htm/marker.gif");

        QStringList shows; // what the view shows that it must not
        if (browser) {
            const QString shot = bench.path("user/home/shot.png");
            bench.start({ "--screenshot", shot, "--open", "EBOOK" });
            QVERIFY2(bench.finish(60000), "the archive browser's screenshot run did not end");
            QVERIFY2(marker.seen(), "the page was never read");
            const QImage view = QImage(shot).copy(QRect(PageAt, QSize(644, 502)));
            QVERIFY(!view.isNull());
            for (int y = 0; y < view.height() && shows.isEmpty(); y += 2)
                for (int x = 0; x < view.width() && shows.isEmpty(); x += 2)
                    if (near(view.pixel(x, y), CanaryRed) || near(view.pixel(x, y), RemoteMagenta))
                        shows << QStringLiteral("the view shows the canary or a remote page at %1,%2").arg(x).arg(y);
        } else {
            bench.start();
            QVERIFY2(bench.waitForMenu(), bench.errors().constData());
            QVERIFY2(waitFor([&] { return marker.seen(); }, 30000), "the page was never read");
            // Whatever the page set going has time to arrive.
            QTest::qWait(2500);
            bench.stop();
            bench.finish(0);
        }
        shows.prepend(bench.leaks());
        shows.removeAll(QString());
        QVERIFY2(shows.isEmpty(), qPrintable(shows.join('\n')));
    }

    // Of the links a reader clicks, only one to a web page leaves the disc,
    // to the desktop's browser, never into the view; a link of the disc
    // that asks for a new window still opens its page there.
    void onlyAClickedWebLinkLeavesTheDisc_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("framed");   // the link is in a frame of the page
        QTest::addColumn<QString>("opens"); // what the opener is handed, if anything
        const QString web = QStringLiteral("http://127.0.0.1:@PORT@/clicked");
        QTest::newRow("unknown scheme") << "weirdscheme:x" << "" << false << "";
        QTest::newRow("smb share") << "smb://127.0.0.1/x" << "" << false << "";
        QTest::newRow("mail with an attachment") << "mailto:a@b?attach=/etc/passwd" << "" << false << "";
        QTest::newRow("the canary file") << "file://@CANARY@" << "" << false << "";
        QTest::newRow("web page") << web << "" << false << web;
        QTest::newRow("web page, new window") << web << "_blank" << false << web;
        QTest::newRow("web page, from a frame") << web << "" << true << "";
        // Its page has a web link of its own where the first page's was.
        QTest::newRow("disc page, new window") << "second.htm" << "_blank" << false << "http://127.0.0.1:@PORT@/second";
    }
    void onlyAClickedWebLinkLeavesTheDisc()
    {
        QFETCH(QString, href);
        QFETCH(QString, target);
        QFETCH(bool, framed);
        QFETCH(QString, opens);
        const bool discPage = !href.contains(':');
        // Links light up under the pointer; a strip beside them tells the
        // pages apart.
        auto linkPage = [&](const QString& links, QRgb colour) {
            return page(QStringLiteral("<style>a:hover { background: %1 !important }</style>\n").arg(QColor(Lit).name()),
                        links
                            + QStringLiteral("<div style=\"position:absolute;left:610px;top:0;width:30px;height:130px;"
                                             "background:%1\"></div>\n")
                                  .arg(QColor(colour).name()));
        };
        auto link = [](const QString& href, const QString& target, int top) {
            return QStringLiteral("<a href=\"%1\" target=\"%2\" style=\"position:absolute;left:0;top:%3px;width:600px;"
                                  "height:60px;display:block;background:#808080\">%1</a>\n")
                .arg(href, target)
                .arg(top);
        };
        Bench bench;
        QVERIFY(bench.make());
        // Below the link, one to a page of the disc: once that page is on
        // screen, the click before it has been taken.
        const QString sentinel = link("sentinel.htm", {}, 70);
        const QString frame = "<iframe src=\"frame.htm\" style=\"position:absolute;left:0;top:0;width:600px;"
                              "height:60px;border:0\"></iframe>\n";
        QVERIFY(bench.write(FirstPage, bench.fill(linkPage((framed ? frame : link(href, target, 0)) + sentinel,
                                                           FirstPageBlue))));
        QVERIFY(bench.write("DATA/2002/htm/frame.htm", bench.fill(linkPage(link(href, target, 0), FirstPageBlue))));
        QVERIFY(bench.write("DATA/2002/htm/sentinel.htm", plainPage(SecondPageGreen).toUtf8()));
        QVERIFY(bench.write("DATA/2002/htm/second.htm",
                            bench.fill(linkPage(link("http://127.0.0.1:@PORT@/second", {}, 0), SecondPageGreen))));
        QVERIFY(bench.place("disc"));
        const QPoint onLink = PageAt + QPoint(300, 30), onSentinel = PageAt + QPoint(300, 100),
                     strip = PageAt + QPoint(625, 30);
        // A page takes clicks once a link under the pointer lights up. The
        // pointer keeps moving a little: a page or frame that comes in under
        // a pointer standing still does not light its link.
        auto clickLink = [&](QPoint at) {
            int moves = 0;
            return waitFor(
                       [&] {
                           const QPoint to = bench.at(at) + QPoint(++moves % 2, 0);
                           server->xdotool({ "mousemove", QString::number(to.x()), QString::number(to.y()) });
                           return near(bench.pixel(at), Lit);
                       },
                       10000)
                && server->click(bench.at(at));
        };

        bench.start();
        QVERIFY2(bench.openBrowser(strip - PageAt, FirstPageBlue), bench.errors().constData());
        QVERIFY2(clickLink(onLink), "the link never lit up under the pointer");
        if (discPage) {
            QVERIFY2(waitFor([&] { return near(bench.pixel(strip), SecondPageGreen); }, 10000),
                     "the page a link asked a new window for did not open");
            QVERIFY2(clickLink(onLink), "the new page's link never lit up under the pointer");
        }
        // What a click does, it does at once: the opener is called, or the
        // view moves on (to an error page, for what it refuses, is fine).
        const auto reacted = [&] {
            return bench.heardAnything() || !bench.openerCalls().isEmpty()
                || !near(bench.pixel(strip), discPage ? SecondPageGreen : FirstPageBlue);
        };
        if (opens.isEmpty() && !waitFor(reacted, 1000)) {
            QVERIFY2(clickLink(onSentinel), "the page takes no clicks");
            QVERIFY2(waitFor([&] { return near(bench.pixel(strip), SecondPageGreen); }, 10000),
                     "the page takes no clicks");
            waitFor([&] { return bench.heardAnything() || !bench.openerCalls().isEmpty(); }, 1000);
        }
        if (!opens.isEmpty())
            waitFor([&] { return bench.heardAnything() || !bench.openerCalls().isEmpty(); }, 10000);
        const QRgb shown = bench.pixel(strip);
        bench.stop();
        bench.finish(0);
        QList<QByteArrayList> opened;
        if (!opens.isEmpty())
            opened.append({ "xdg-open", bench.fill(opens) });
        QStringList leaks { bench.leaks(opened) };
        if (near(shown, CanaryRed) || near(shown, RemoteMagenta))
            leaks << (near(shown, CanaryRed) ? "the view shows the canary" : "the view shows a remote page");
        leaks.removeAll(QString());
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
    }

    // A year's index whose row names a page off the disc: chosen in the
    // list, it shows nothing from there.
    void indexRowsStayOnTheDisc_data()
    {
        QTest::addColumn<QString>("row"); // the page's name and title, as the index gives them
        QTest::newRow("climbing out") << "..\\..\\..\\..\\outside\\canary;Hostile";
        QTest::newRow("absolute") << "@OUTSIDE@/canary;Hostile";
        QTest::newRow("through a link, in other letters") << "OUT\\canary;Hostile";
    }
    void indexRowsStayOnTheDisc()
    {
        QFETCH(QString, row);
        Bench bench;
        QVERIFY(bench.make());
        QVERIFY(bench.write(FirstPage, plainPage(FirstPageBlue).toUtf8()));
        QVERIFY(bench.link("DATA/2002/htm/out", bench.path("outside")));
        const QByteArray index = readFile(DemoDisc + "/DATA/2002/2002.znt");
        QVERIFY(bench.write("DATA/2002/2002.znt", bench.fill(row) + "\r\n" + index));
        QVERIFY(bench.place("disc"));

        bench.start();
        const QPoint probe(300, 200);
        QVERIFY2(bench.openBrowser(probe, FirstPageBlue), bench.errors().constData());
        // The list's first row; the view then shows something else, or the
        // program says why it does not.
        QVERIFY(server->click(bench.at(QPoint(60, 65 + 8))));
        waitFor([&] { return bench.box() || !near(bench.pixel(PageAt + probe), FirstPageBlue); }, 5000);
        const QRgb shown = bench.pixel(PageAt + probe);
        QVERIFY2(!near(shown, CanaryRed), "the view shows the canary");
        bench.stop();
        bench.finish(0);
        const QString leaks = bench.leaks();
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks));
    }

    // The hints the menu's buttons and the list's rows show are the disc's
    // text: shown, they read nothing beside the disc (as a picture they name
    // would be read, were they taken for rich text).
    void hintsReadNothingOffTheDisc_data()
    {
        QTest::addColumn<bool>("inList"); // an article's title in the archive browser's list, or a menu button's hint
        QTest::newRow("a menu button's hint") << false;
        QTest::newRow("an article's title in the list") << true;
    }
    void hintsReadNothingOffTheDisc()
    {
        QFETCH(bool, inList);
        Bench bench;
        QVERIFY(bench.make());
        const QByteArray hint = bench.fill("<img src=\"@OUTSIDE@/notes.txt\">Hostile");
        if (inList) {
            QVERIFY(bench.write("DATA/2002/2002.znt",
                                "2002rj002;" + hint + "\r\n" + readFile(DemoDisc + "/DATA/2002/2002.znt")));
        } else {
            const menu::ButtonMap map = menu::readButtonMapFile(disc::Disc::openFolder(QFile::encodeName(DemoDisc).toStdString()).value(), "pubcd/2002.brf");
            QByteArray brf = "[BRF INFO]\r\n" + QByteArray::number(qsizetype(map.blocks.size())) + "\r\n";
            int n = 0;
            for (const menu::ButtonBlock& b : map.blocks)
                brf += QStringLiteral("[Button%1]\r\n%2\r\n%3\r\n%4\r\n%5\r\n")
                           .arg(++n)
                           .arg(b.left)
                           .arg(b.top)
                           .arg(b.width)
                           .arg(b.height)
                           .toLatin1()
                    + QByteArray::fromStdString(b.cmdLine) + "\r\n" + hint + "\r\n";
            QVERIFY(bench.write("pubcd/2002.brf", brf));
        }
        QVERIFY(bench.write(FirstPage, plainPage(FirstPageBlue).toUtf8()));
        QVERIFY(bench.place("disc"));

        bench.start();
        QPoint over;
        if (inList) {
            QVERIFY2(bench.openBrowser(QPoint(300, 200), FirstPageBlue), bench.errors().constData());
            over = bench.at(QPoint(60, 65 + 8));
        } else {
            QVERIFY2(bench.waitForMenu(), bench.errors().constData());
            over = bench.menuButton("GAME");
        }
        QVERIFY(server->xdotool({ "mousemove", QString::number(over.x()), QString::number(over.y()) }));
        // The hint is a window of its own.
        const bool shown = waitFor([&] { return bench.box().has_value(); }, 5000);
        bench.stop();
        bench.finish(0);
        const QString leaks = bench.leaks();
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks));
        QVERIFY2(shown, "no hint was shown");
    }

    // The partner screen offers the document reader's installer from the
    // disc. Answered yes, nothing the disc names is run or handed on unless
    // it is the disc's own file: a missing installer in a folder whose name
    // has a blank is said, and never taken for a program and its arguments.
    void theReaderInstallerIsNeverRunFromTheDisc_data()
    {
        QTest::addColumn<bool>("linkedOutside"); // the installer's folder is a link off the disc
        QTest::addColumn<QString>("says");        // what the message after the answer names
        QTest::newRow("missing, a blank in the disc's folder") << false << "Acrobat.exe";
        QTest::newRow("its folder a link off the disc") << true << QString();
    }
    void theReaderInstallerIsNeverRunFromTheDisc()
    {
        QFETCH(bool, linkedOutside);
        QFETCH(QString, says);
        Bench bench;
        QVERIFY(bench.make());
        // What "Magazine CD/support/Acrobat.exe" starts with, up to the blank.
        QVERIFY(writeFile(bench.path("Magazine"),
                          QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1'\n").arg(bench.path("log/ran")).toUtf8(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                              | QFile::ReadGroup | QFile::ExeGroup));
        QVERIFY(bench.remove("support/Acrobat.exe"));
        if (linkedOutside) {
            QVERIFY(QDir(bench.path("building/support")).removeRecursively());
            QVERIFY(bench.link("support", bench.path("outside")));
        }
        QVERIFY(bench.place("Magazine CD"));

        bench.start();
        QVERIFY2(bench.waitForMenu(), bench.errors().constData());
        QVERIFY(server->click(bench.menuButton("OEM")));
        // Away from the buttons, whose hints would be windows too.
        QVERIFY(server->xdotool({ "mousemove", "799", "599" }));
        std::optional<Server::Shown> question;
        QVERIFY2(waitFor([&] { return (question = bench.box()).has_value(); }, 15000),
                 "the reader's question never came");
        // 是, the default answer.
        QVERIFY(server->xdotool({ "windowfocus", "--sync", QString::number(question->id), "key", "Return" }));
        std::optional<Server::Shown> message;
        waitFor([&] {
            message = bench.box();
            return QFile::exists(bench.path("log/ran")) || !bench.openerCalls().isEmpty()
                || (message && message->id != question->id);
        }, 5000);
        QVERIFY2(!QFile::exists(bench.path("log/ran")),
                 qPrintable("the disc's path was run as a command line: "
                            + QString::fromLocal8Bit(readFile(bench.path("log/ran")))));
        if (!says.isEmpty()) {
            QVERIFY2(message && message->id != question->id, "nothing was said about the missing installer");
            const QString text = bench.boxText(*message);
            QVERIFY2(text.contains(says), qPrintable("the message says: " + text));
        }
        bench.stop();
        bench.finish(0);
        const QString leaks = bench.leaks();
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks));
    }

    // A disc in a folder whose name is not UTF-8: the guide page reaches the
    // opener as the very bytes of its path.
    void aFolderNotInUtf8ReachesTheOpenerAsItsBytes()
    {
        Bench bench;
        QVERIFY(bench.make());
        QVERIFY(bench.place("\xb9\xe2\xc5\xcc")); // 光盘 in code page 936
        bench.start();
        QVERIFY2(bench.waitForMenu(), bench.errors().constData());
        QVERIFY(server->click(bench.menuButton("BOOK")));
        QVERIFY2(waitFor([&] { return !bench.openerCalls().isEmpty(); }, 15000), "the guide page was never opened");
        char* real = ::realpath((bench.disc() + "/html/html/vedizir.html").constData(), nullptr);
        QVERIFY(real);
        const QByteArray expected(real);
        std::free(real);
        bench.stop();
        bench.finish(0);
        const QString leaks = bench.leaks({ { "xdg-open", expected } });
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks));
    }
};

QTEST_GUILESS_MAIN(HostileDiscTest)
#include "HostileDiscTest.moc"
