// How a transition is paced on screen: 25 frames at Delay 40 on an 800x600
// control, from Execute to OnComplete, and what composing and painting one
// frame costs. With --full-screen, the same on a window that fills the
// screen (run it on a 1920x1080 one): the 800x600 layout shown scaled and
// centred as F11 shows it, against a Qt program drawing the same frames on
// 32-bit images and scaling them smoothly onto its window.

#include "Median.h"
#include "controls/DesignScale.h"
#include "transition/TTransitionView.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cstring>
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The peer: a Qt program's own frames, composed with QPainter on 32-bit
// images at 800x600 (its fast path; style 74's bars and style 51's zoom at
// the frame's progress) and drawn smoothly scaled onto the window, whole.
class PeerView : public QWidget {
public:
    PeerView(QWidget* parent, const gfx::Bitmap& old, const gfx::Bitmap& picture)
        : QWidget(parent)
        , m_old(toImage(old))
        , m_picture(toImage(picture))
        , m_frame(800, 600, QImage::Format_RGB32)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    int style = 74;
    int progress = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const int W = 800, H = 600, PW = W * progress / 100, PH = H * progress / 100;
        {
            QPainter g(&m_frame);
            g.drawImage(0, 0, m_old);
            if (style == 74) {
                QRegion bars;
                for (int x = 0; x < W + 5; x += 10)
                    bars += QRect(x, H - std::min(2 * PH, H), 5, std::min(2 * PH, H));
                g.setClipRegion(bars);
                g.drawImage(0, 0, m_picture);
            } else {
                g.drawImage(QRect((W - PW) / 2, (H - PH) / 2, PW, PH), m_picture);
            }
        }
        QPainter out(this);
        out.setRenderHint(QPainter::SmoothPixmapTransform);
        out.drawImage(rect(), m_frame);
    }

private:
    static QImage toImage(const gfx::Bitmap& b)
    {
        QImage image(b.width(), b.height(), QImage::Format_RGB32);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const gfx::Color c = b.pixel(x, y);
                image.setPixel(x, y, qRgb(c.r, c.g, c.b));
            }
        return image;
    }
    QImage m_old, m_picture, m_frame;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool fullScreen = argc > 1 && std::strcmp(argv[1], "--full-screen") == 0;
    QWidget form;
    // Full screen, the window is the screen's size and its layout's 800x600
    // fills the middle, scaled uniformly: the factor and that area are what
    // the program's full screen gives a window and its picture control.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const qreal factor = fullScreen ? std::min(screen.width() / 800.0, screen.height() / 600.0) : 1.0;
    const QRect client = fullScreen ? QRect((screen.width() - qRound(800 * factor)) / 2,
                                            (screen.height() - qRound(600 * factor)) / 2, qRound(800 * factor),
                                            qRound(600 * factor))
                                    : QRect(0, 0, 800, 600);
    const auto inLayout = [&](QWidget* control) {
        if (!fullScreen)
            return;
        control->setProperty(design::GeometryProperty, QRect(0, 0, 800, 600));
        control->setGeometry(client);
    };
    if (fullScreen) {
        form.setGeometry(screen);
        form.setProperty(design::ScaleProperty, factor);
        form.setProperty(design::ClientProperty, client);
        form.setProperty(design::LayoutProperty, QSize(800, 600));
        QPalette black = form.palette();
        black.setColor(QPalette::Window, Qt::black);
        form.setPalette(black);
        form.setAutoFillBackground(true);
    } else {
        form.resize(800, 600);
    }
    auto* view = new TTransitionView(&form);
    view->setAlign(alClient);
    inLayout(view);
    form.show();
    const QString where = fullScreen ? QStringLiteral("%1x%2 full screen (the 800x600 layout at %3x%4, %5x)")
                                           .arg(screen.width())
                                           .arg(screen.height())
                                           .arg(client.width())
                                           .arg(client.height())
                                           .arg(factor, 0, 'f', 2)
                                     : QStringLiteral("800x600");

    gfx::Bitmap a(800, 600), b(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            a.setPixel(x, y, { uint8_t(x), uint8_t(y), 90 });
            b.setPixel(x, y, { 200, uint8_t(x ^ y), uint8_t(y) });
        }

    // Composing and painting one frame, stepped by hand: from setting the
    // progress to the frame handed to the window system.
    while (!form.windowHandle() || !form.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<double> frameMs, shownMs;
    // A request the X server answers only after everything sent before it:
    // the frame is then on its screen.
    auto roundTrip = [] {
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    };
    for (int round = 0; round < 6; ++round) {
        auto* stepped = new TTransitionView(&form);
        stepped->setGeometry(0, 0, 800, 600);
        inLayout(stepped);
        stepped->show();
        QApplication::processEvents();
        stepped->setManual(true);
        stepped->Picture()->setGraphic(round % 2 ? a : b);
        inLayout(stepped); // (the picture sized it to itself)
        stepped->setStyle(static_cast<uint8_t>(round % 2 ? 51 : 74));
        stepped->Execute();
        for (int p = 4; p <= 100; p += 4) {
            QElapsedTimer t;
            t.start();
            stepped->setProgress(p);
            frameMs.push_back(t.nsecsElapsed() / 1e6);
            roundTrip();
            shownMs.push_back(t.nsecsElapsed() / 1e6);
        }
        delete stepped;
    }
    // Full screen, the peer's frames, the same ones, stepped the same way
    // (before the event loop has run: its end closes the window).
    std::vector<double> peerMs, peerShownMs;
    if (fullScreen) {
        auto* peer = new PeerView(&form, a, b);
        peer->setGeometry(client);
        peer->show();
        QApplication::processEvents();
        for (int round = 0; round < 6; ++round) {
            peer->style = round % 2 ? 51 : 74;
            for (int p = 4; p <= 100; p += 4) {
                QElapsedTimer t;
                t.start();
                peer->progress = p;
                peer->repaint();
                peerMs.push_back(t.nsecsElapsed() / 1e6);
                roundTrip();
                peerShownMs.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        delete peer;
    }
    // No frame handler is set: they would turn off the drawing path being
    // measured. Progress reports stamp the frames; the gaps between them are
    // what the eye sees.
    QElapsedTimer clock;
    qint64 lastFrame = -1;
    std::vector<double> gapMs;
    std::vector<double> runs;
    view->OnProgress = [&](QObject*) {
        const qint64 now = clock.nsecsElapsed();
        if (lastFrame >= 0)
            gapMs.push_back((now - lastFrame) / 1e6);
        lastFrame = now;
    };
    int run = 0;
    qint64 started = 0;
    std::function<void()> next = [&] {
        view->Picture()->setGraphic(run % 2 ? a : b);
        view->setStyle(static_cast<uint8_t>(run % 2 ? 51 : 74));
        started = clock.nsecsElapsed();
        lastFrame = -1;
        view->Execute();
    };
    view->OnComplete = [&](QObject*) {
        runs.push_back((clock.nsecsElapsed() - started) / 1e6);
        if (++run < 6)
            QTimer::singleShot(50, next);
        else
            app.quit();
    };
    clock.start();
    QTimer::singleShot(300, next);
    app.exec();

    std::sort(gapMs.begin(), gapMs.end());
    std::printf("transitions of 25 frames at Delay 40 (Execute to OnComplete, ideally 1000):");
    for (double r : runs)
        std::printf(" %.0f", r);
    std::printf(" ms\n");
    std::printf("gaps between frames at %s (ideally 40): median %.1f ms, 90th percentile %.1f ms, max %.1f ms (%zu gaps)\n",
                qPrintable(where), gapMs[gapMs.size() / 2], gapMs[gapMs.size() * 9 / 10], gapMs.back(), gapMs.size());
    std::sort(frameMs.begin(), frameMs.end());
    std::sort(shownMs.begin(), shownMs.end());
    std::printf("compose and paint one frame at %s (styles 51 and 74): median %.2f ms, 90th percentile %.2f ms\n",
                qPrintable(where), frameMs[frameMs.size() / 2], frameMs[frameMs.size() * 9 / 10]);
    std::printf("... and until the X server has drawn it: median %.2f ms, 90th percentile %.2f ms\n",
                shownMs[shownMs.size() / 2], shownMs[shownMs.size() * 9 / 10]);
    if (!fullScreen)
        return 0;

    const double ours = median(frameMs), theirs = median(peerMs);
    std::printf("the same frames drawn by QPainter on 32-bit images and scaled smoothly: median %.2f ms "
                "(until drawn %.2f ms); ours / QPainter = %.2f (until drawn %.2f)\n",
                theirs, median(peerShownMs), ours / theirs, median(shownMs) / median(peerShownMs));
    return 0;
}
