/*
 * Hides and restores X11 panels by finding every window of the dock window type and unmapping or
 * mapping it over a private Xlib connection. hide() first starts a copy of this program with
 * --dock-guard and the window ids, and only then unmaps them. The guard waits for its standard
 * input to close, which happens when the destructor closes the write channel or the program dies,
 * and then maps the same windows again. X errors are ignored around every batch of requests, since
 * windows can vanish between the walk and a request.
 */
#include "Taskbar.h"

#include <QCoreApplication>
#include <QStringList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {

// Our own connection: independent of the toolkit's, and usable in the guard.
class Connection {
public:
    Connection()
    {
        const char* name = std::getenv("DISPLAY");
        // With WAYLAND_DISPLAY set, or DISPLAY unset or empty, no connection is made, and every
        // operation below does nothing.
        if (name && *name && !std::getenv("WAYLAND_DISPLAY"))
            m_display = XOpenDisplay(name);
        else if (name && *name)
            m_display = nullptr; // Wayland session: panels are not ours to hide
    }
    ~Connection()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display* get() const { return m_display; }

private:
    Display* m_display = nullptr;
};

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool isDock(Display* d, Window w, Atom typeAtom, Atom dockAtom)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only the first 32 items of the type list are read; a window without the property, or with a
    // type of another form, counts as not a dock.
    if (XGetWindowProperty(d, w, typeAtom, 0, 32, False, XA_ATOM, &actual, &format, &count, &after, &data)
            != Success
        || !data)
        return false;
    bool dock = false;
    if (actual == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            dock = dock || atoms[i] == dockAtom;
    }
    XFree(data);
    return dock;
}

void walk(Display* d, Window w, Atom typeAtom, Atom dockAtom, QList<unsigned long>& docks, int depth)
{
    // Windows more than eight levels below the root are never examined, which bounds the
    // recursion.
    if (depth > 8)
        return;
    if (isDock(d, w, typeAtom, dockAtom))
        docks.append(w);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    // A window destroyed during the walk makes this query fail, and its subtree is simply skipped.
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return;
    for (unsigned int i = 0; i < n; ++i)
        walk(d, children[i], typeAtom, dockAtom, docks, depth + 1);
    if (children)
        XFree(children);
}

} // namespace

Taskbar::Taskbar() = default;

Taskbar::~Taskbar()
{
    if (m_guard) {
        // Closing its input lets the guard finish: it shows the docks again,
        // which is harmless when they already are.
        m_guard->closeWriteChannel();
        // Waits at most two seconds, so quitting does not hang on a guard that is stuck.
        m_guard->waitForFinished(2000);
    }
}

QList<unsigned long> Taskbar::findDocks()
{
    QList<unsigned long> docks;
    Connection c;
    if (!c.get())
        return docks;
    // Errors are swallowed until XSync has flushed and answered every request, so late errors for
    // vanished windows still reach ignoreErrors.
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    const Atom typeAtom = XInternAtom(c.get(), "_NET_WM_WINDOW_TYPE", False);
    const Atom dockAtom = XInternAtom(c.get(), "_NET_WM_WINDOW_TYPE_DOCK", False);
    walk(c.get(), DefaultRootWindow(c.get()), typeAtom, dockAtom, docks, 0);
    XSync(c.get(), False);
    XSetErrorHandler(previous);
    return docks;
}

void Taskbar::setDocksVisible(const QList<unsigned long>& docks, bool visible)
{
    if (docks.isEmpty())
        return;
    Connection c;
    if (!c.get())
        return;
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    for (unsigned long w : docks) {
        if (visible)
            XMapWindow(c.get(), w);
        else
            XUnmapWindow(c.get(), w);
    }
    XSync(c.get(), False);
    XSetErrorHandler(previous);
}

void Taskbar::hide()
{
    const QList<unsigned long> docks = findDocks();
    if (docks.isEmpty())
        return;
    // Only the first hide() starts a guard; later calls reuse it, and it keeps the ids it was
    // given then, for example "23068679,23068711".
    if (!m_guard) {
        QStringList ids;
        for (unsigned long w : docks)
            ids << QString::number(w);
        m_guard = std::make_unique<QProcess>();
        m_guard->setProcessChannelMode(QProcess::ForwardedChannels);
        m_guard->start(QCoreApplication::applicationFilePath(),
                       { QStringLiteral("--dock-guard"), ids.join(',') });
        m_guard->waitForStarted(2000);
    }
    setDocksVisible(docks, false);
}

void Taskbar::show()
{
    setDocksVisible(findDocks(), true);
}

int Taskbar::runGuard(const QList<unsigned long>& docks)
{
    // Outlive the program whatever signal it gets, and keep out of its
    // terminal's process group.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    // setsid moves the guard into a new session, so signals sent to the terminal's process group
    // no longer reach it.
    setsid();
    char buffer[64];
    while (true) {
        // What is read is discarded; only end of file or a real error ends the loop, and EINTR
        // simply reads again.
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    setDocksVisible(docks, true);
    return 0;
}

} // namespace platform
