// What a user waits for, measured from outside the program under an X server:
//  - start-up: from starting the program to the main menu's first frame,
//    against a bare frameless Qt window started the same way;
//  - the archive browser: from a click on EBOOK to the first frame of its
//    transition, from the transition's end to its controls, and from the
//    controls to the first page.
// The program reports its moments on standard error (discfront.timing);
// the click is a real one, sent through the XTEST extension.
//
// usage: startup_bench DISCFRONT BARE_WINDOW DISC

#include "Median.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

double nowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A program under watch: the moments it reported, by name, as the
// monotonic clock read them.
class Watched {
public:
    Watched(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("discfront.timing.debug=true"));
        if (!env.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        started = nowMs();
        m_process.start(program, arguments);
    }
    ~Watched()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits until the moment whose name contains `name` is reported.
    std::optional<double> waitFor(const QString& name, int timeoutMs = 15000)
    {
        const double deadline = nowMs() + timeoutMs;
        for (;;) {
            for (const auto& [moment, at] : m_moments)
                if (moment.contains(name))
                    return at;
            const double left = deadline - nowMs();
            if (left <= 0 || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(static_cast<int>(std::min(left, 100.0)));
            read();
        }
    }

    double started = 0;

private:
    void read()
    {
        static const QRegularExpression line(QStringLiteral("^(?:discfront\\.timing: )?(.*) at ([0-9.]+)$"));
        m_buffer += m_process.readAllStandardError();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString text = QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            const auto match = line.match(text);
            if (match.hasMatch())
                m_moments.emplace_back(match.captured(1), match.captured(2).toDouble());
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    std::vector<std::pair<QString, double>> m_moments;
};

void click(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// A ratio gets two decimals: with one, 1.34 would print as the 1.3 it misses.
void report(const char* what, double value, double goal, const char* unit = "ms")
{
    const int places = std::strcmp(unit, "ms") == 0 ? 1 : 2;
    std::printf("  %-58s %7.*f %s   goal <= %.*f %s  %s\n", what, places, value, unit, places, goal, unit,
                value <= goal ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_bench DISCFRONT BARE_WINDOW DISC\n");
        return 2;
    }
    const QString discfront = QString::fromLocal8Bit(argv[1]), bare = QString::fromLocal8Bit(argv[2]);
    const QStringList discArguments { QStringLiteral("--disc"), QString::fromLocal8Bit(argv[3]) };
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "startup_bench: needs an X server with the XTEST extension\n");
        return 2;
    }
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));

    // Start-up, the two programs taking turns. A shared machine's speed
    // drifts between runs: the ratio is taken within each round (the two
    // runs side by side), and its median reported. Single rounds on a
    // virtual machine vary by a third; 21 of them keep the median within a
    // few hundredths from one run of this program to the next.
    constexpr int StartupRounds = 21;
    std::vector<double> bareMs, menuMs, ratios;
    for (int round = 0; round < StartupRounds; ++round) {
        std::optional<double> bareAt, menuAt;
        {
            Watched w(bare, {});
            if (auto at = w.waitFor(QStringLiteral("painted")))
                bareAt = *at - w.started;
        }
        {
            Watched w(discfront, discArguments);
            if (auto at = w.waitFor(QStringLiteral("first frame: TForm1")))
                menuAt = *at - w.started;
        }
        if (!bareAt || !menuAt)
            continue;
        bareMs.push_back(*bareAt);
        menuMs.push_back(*menuAt);
        ratios.push_back(*menuAt / *bareAt);
    }
    if (ratios.empty()) {
        std::fprintf(stderr, "startup_bench: a program never showed its first frame\n");
        return 1;
    }
    std::printf("start-up under X (median of %zu runs each):\n", ratios.size());
    std::printf("  %-58s %7.1f ms\n", "a bare frameless Qt window, to its first paint", median(bareMs));
    std::printf("  %-58s %7.1f ms\n", "discfront, to the main menu's first frame", median(menuMs));
    report("discfront / bare window, in the same round", median(ratios), 1.3, "x ");

    // The archive browser, opened by a click on EBOOK once the menu has been
    // on screen for a moment.
    std::vector<double> toFrame, toControls, toPage, warm;
    const int clickX = (screenWidth - 800) / 2 + 230, clickY = (screenHeight - 600) / 2 + 255;
    for (int round = 0; round < 3; ++round) {
        Watched w(discfront, discArguments);
        const auto opening = w.waitFor(QStringLiteral("transition end: TForm1"));
        const auto ready = w.waitFor(QStringLiteral("web engine ready"));
        if (!opening || !ready) {
            std::fprintf(stderr, "startup_bench: the main menu never got ready\n");
            return 1;
        }
        warm.push_back(*ready - *opening);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double clicked = nowMs();
        click(display, clickX, clickY);
        const auto frame = w.waitFor(QStringLiteral("first frame: TForm2"));
        const auto end = w.waitFor(QStringLiteral("transition end: TForm2"));
        const auto controls = w.waitFor(QStringLiteral("archive controls shown"));
        const auto page = w.waitFor(QStringLiteral("first page shown"));
        if (!frame || !end || !controls || !page) {
            std::fprintf(stderr, "startup_bench: the archive browser did not open (click at %d,%d)\n", clickX, clickY);
            return 1;
        }
        toFrame.push_back(*frame - clicked);
        toControls.push_back(*controls - *end);
        toPage.push_back(*page - *controls);
    }
    std::printf("the archive browser (median of %zu runs):\n", toFrame.size());
    std::printf("  %-58s %7.1f ms\n", "web engine made ready after the menu's opening, in", median(warm));
    report("click on EBOOK to the first frame of its transition", median(toFrame), 50);
    report("end of the transition to its controls on screen", median(toControls), 50);
    report("controls on screen to the first page painted", median(toPage), 150);
    XCloseDisplay(display);
    return 0;
}
