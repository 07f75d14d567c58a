// How a transition is paced on screen: 25 frames at Delay 40 on an 800x600
// control, from Execute to OnComplete, and what composing and painting one
// frame costs.

#include "transition/TTransitionView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget form;
    form.resize(800, 600);
    auto* view = new TTransitionView(&form);
    view->setAlign(alClient);
    form.show();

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
        stepped->show();
        QApplication::processEvents();
        stepped->setManual(true);
        stepped->Picture()->setGraphic(round % 2 ? a : b);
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
    std::printf("gaps between frames at 800x600 (ideally 40): median %.1f ms, 90th percentile %.1f ms, max %.1f ms (%zu gaps)\n",
                gapMs[gapMs.size() / 2], gapMs[gapMs.size() * 9 / 10], gapMs.back(), gapMs.size());
    std::sort(frameMs.begin(), frameMs.end());
    std::sort(shownMs.begin(), shownMs.end());
    std::printf("compose and paint one frame at 800x600 (styles 51 and 74): median %.2f ms, 90th percentile %.2f ms\n",
                frameMs[frameMs.size() / 2], frameMs[frameMs.size() * 9 / 10]);
    std::printf("... and until the X server has drawn it: median %.2f ms, 90th percentile %.2f ms\n",
                shownMs[shownMs.size() / 2], shownMs[shownMs.size() * 9 / 10]);
    return 0;
}
