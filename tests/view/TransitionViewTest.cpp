#include "platform/pictures/QtAdapters.h"
#include "transition/TTransitionView.h"
#include "transition/UpdateFrame.h"

#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The threads this process runs: a transition that runs on a worker adds one.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

gfx::Bitmap solid(int w, int h, gfx::Color c) { return gfx::Bitmap(w, h, c); }

// A picture whose every pixel is told apart by its place and seed.
gfx::Bitmap coded(int seed, int w = 301, int h = 163)
{
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, { uint8_t(x * seed), uint8_t(y + seed), uint8_t((x ^ y) * seed) });
    return b;
}

QImage rgb(const gfx::Bitmap& b) { return platform::toQImage(b).convertToFormat(QImage::Format_RGB888); }

// What the paint buffer holds over the view.
QImage bufferOf(TTransitionView* v) { return v->PaintBuffer().copy(v->rect()).convertToFormat(QImage::Format_RGB888); }

struct Recorder {
    std::vector<int> progress;
    QStringList events;
    int completes = 0;
    int changes = 0;
    void attach(TTransitionView& v)
    {
        v.OnProgress = [this](QObject* s) {
            progress.push_back(static_cast<TTransitionView*>(s)->Progress());
            events << QStringLiteral("progress");
        };
        v.OnComplete = [this](QObject*) {
            ++completes;
            events << QStringLiteral("complete");
        };
        v.OnChange = [this](QObject*) { ++changes; };
    }
};

} // namespace

class TransitionViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_form;
    TTransitionView* makeView(int w = 200, int h = 100)
    {
        m_form = std::make_unique<QWidget>();
        m_form->resize(w, h);
        auto* v = new TTransitionView(m_form.get());
        v->setAutoSize(false);
        v->setGeometry(0, 0, w, h);
        v->setDelay(0);
        m_form->show();
        return v;
    }

    // A 301 x 163 view at an odd place in a form not yet shown: a pixel taken
    // from the wrong place in the window shows.
    TTransitionView* makePlacedView()
    {
        m_form = std::make_unique<QWidget>();
        m_form->resize(340, 200);
        auto* v = new TTransitionView(m_form.get());
        v->setAutoSize(false);
        v->setGeometry(17, 11, 301, 163);
        v->setDelay(0);
        return v;
    }

    // The X window's pixels at the view's place.
    QImage onScreen(const QWidget* v) const
    {
        return m_form->screen()->grabWindow(m_form->winId()).toImage().copy(v->geometry())
            .convertToFormat(QImage::Format_RGB888);
    }

    // Runs a transition while the form is hidden, shows the form and waits
    // for the view's first paint, which `shown` gets; then makes the changes
    // of the test's row, with no paint after them.
    bool showThenChange(TTransitionView* v, QImage& shown)
    {
        QFETCH(bool, clear);
        QFETCH(QColor, color);
        QFETCH(QSize, viewSize);
        QFETCH(QSize, pictureSize);
        v->Picture()->setGraphic(coded(5));
        v->Execute();
        if (!QTest::qWaitFor([v] { return !v->Busy(); }))
            return false;
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get())
            || !QTest::qWaitFor([&] { return onScreen(v) == rgb(v->Screen()); }))
            return false;
        shown = onScreen(v);
        if (clear)
            v->Clear();
        if (color.isValid())
            v->setColor(color);
        if (!viewSize.isEmpty())
            v->resize(viewSize);
        if (pictureSize.isEmpty())
            pictureSize = QSize(301, 163);
        v->Picture()->setGraphic(coded(7, pictureSize.width(), pictureSize.height()));
        return true;
    }

private slots:
    void cleanup() { m_form.reset(); }

    void stepIsKeptWithinOneToHundred()
    {
        TTransitionView* v = makeView();
        v->setStep(0);
        QCOMPARE(v->Step(), 1);
        v->setStep(250);
        QCOMPARE(v->Step(), 100);
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(200, 100, { 255, 0, 0 }));
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        QCOMPARE(r.progress, std::vector<int> { 100 });
    }

    void framesMoveByStepForwardAndBack()
    {
        TTransitionView* v = makeView();
        Recorder r;
        r.attach(*v);
        v->setStep(30);
        v->Picture()->setGraphic(solid(200, 100, { 0, 255, 0 }));
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        QCOMPARE(r.progress, (std::vector<int> { 30, 60, 90, 100 }));
        QVERIFY(v->Screen() == *v->Picture()->graphic());

        r.progress.clear();
        v->setReverse(true);
        v->Execute();
        QTRY_COMPARE(r.completes, 2);
        // Progress is already 100, so nothing is drawn before the first step.
        QCOMPARE(r.progress, (std::vector<int> { 70, 40, 10, 0 }));
        QCOMPARE(v->Progress(), 0);
        QVERIFY(!v->Busy());
    }

    void secondExecuteDuringATransitionDoesNothing()
    {
        TTransitionView* v = makeView();
        v->setDelay(20);
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(200, 100, { 1, 2, 3 }));
        v->Execute();
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        QTest::qWait(100);
        QCOMPARE(r.completes, 1);
        QCOMPARE(r.progress.size(), size_t(25));
    }

    void executeWithoutPictureIsIgnored()
    {
        TTransitionView* v = makeView();
        Recorder r;
        r.attach(*v);
        v->Execute();
        QVERIFY(!v->Busy());
        QTest::qWait(20);
        QVERIFY(r.events.isEmpty());
    }

    // A picture of no pixels is still a picture: the transition runs, draws
    // nothing and completes, so a screen waiting for OnComplete goes on.
    void zeroSizedPictureCompletes_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("worker, 0x0") << true << 0 << 0;
        QTest::newRow("worker, 5x0") << true << 5 << 0;
        QTest::newRow("in line, 0x7") << false << 0 << 7;
    }
    void zeroSizedPictureCompletes()
    {
        QFETCH(bool, threaded);
        QFETCH(int, width);
        QFETCH(int, height);
        TTransitionView* v = makeView();
        v->setThreaded(threaded);
        v->setStep(50);
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(width, height, {}));
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        QCOMPARE(r.progress, (std::vector<int> { 50, 100 }));
        QVERIFY(!v->Busy());
    }

    void inlineLoopCompletesBeforeExecuteReturns()
    {
        TTransitionView* v = makeView();
        v->setThreaded(false);
        v->setStep(25);
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(200, 100, { 9, 9, 9 }));
        const int threads = threadCount();
        v->Execute();
        QCOMPARE(r.completes, 1);
        QCOMPARE(r.progress, (std::vector<int> { 25, 50, 75, 100 }));
        QCOMPARE(threadCount(), threads); // no worker was started
    }

    void newPictureReportsAChangeButDrawsNothing()
    {
        TTransitionView* v = makeView();
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(200, 100, { 10, 10, 10 }));
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        const gfx::Bitmap before = v->Screen();
        v->Picture()->setGraphic(solid(200, 100, { 200, 10, 10 }));
        QCOMPARE(r.changes, 2);
        QTest::qWait(20);
        QVERIFY(v->Screen() == before);
    }

    void manualDrivingHoldsTheTransition()
    {
        TTransitionView* v = makeView();
        Recorder r;
        r.attach(*v);
        v->setStyle(5); // uncovered from the left
        v->setManual(true);
        v->Picture()->setGraphic(solid(200, 100, { 0, 0, 255 }));
        const int threads = threadCount();
        v->Execute();
        QVERIFY(v->Busy());
        QCOMPARE(threadCount(), threads); // no worker steps it
        v->setProgress(50);
        QCOMPARE(v->Screen().pixel(99, 50), (gfx::Color { 0, 0, 255 }));
        QVERIFY(v->Screen().pixel(100, 50) != (gfx::Color { 0, 0, 255 }));
        QCOMPARE(r.completes, 0);
        v->setManual(false);
        QTRY_COMPARE(r.completes, 1);
        QCOMPARE(v->Progress(), 100);
        QVERIFY(!v->Busy());
    }

    void manualWhileIdleSetsTheEndValueWithoutDrawing()
    {
        TTransitionView* v = makeView();
        Recorder r;
        r.attach(*v);
        v->setReverse(true);
        v->setManual(true);
        QCOMPARE(v->Progress(), 100);
        QVERIFY(v->Screen().isEmpty());
        QVERIFY(r.events.isEmpty());
        v->setProgress(40); // not busy: ignored
        QCOMPARE(v->Progress(), 100);
    }

    void clearDropsTheImageOnlyWhenIdle()
    {
        TTransitionView* v = makeView();
        v->setDelay(30);
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(200, 100, { 5, 6, 7 }));
        v->Execute();
        v->Clear();
        QVERIFY(!v->Screen().isEmpty());
        QTRY_COMPARE(r.completes, 1);
        v->Clear();
        QVERIFY(v->Screen().isEmpty());
    }

    void centredPictureLargerThanTheControlIsCutEqually()
    {
        TTransitionView* v = makeView(200, 100);
        v->setCenter(true);
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(300, 160, { 1, 1, 1 }));
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        QCOMPARE(v->PicRect(), (gfx::Rect { -50, -30, 250, 130 }));
    }

    void paintedFramesAreTheComposedFrames_data()
    {
        QTest::addColumn<int>("style");
        // Slides and squeezes, folds, magnification, combs, ragged bars
        // (random each frame), triangles, the cross-fade and a rotation.
        for (int style : { 1, 3, 14, 31, 51, 56, 74, 65, 104, 110, 117, 118, 121 })
            QTest::addRow("style %d", style) << style;
    }

    void paintedFramesAreTheComposedFrames()
    {
        // A frame paints only the areas its composing named: the screen
        // buffer must still hold every frame exactly, forwards, going back,
        // and in the next transition.
        QFETCH(int, style);
        TTransitionView* v = makeView(301, 163);
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto paintedMatches = [v](int progress) {
            const QImage shown = v->PaintBuffer().copy(0, 0, 301, 163).convertToFormat(QImage::Format_RGB888);
            const QImage composed = platform::toQImage(v->Screen()).convertToFormat(QImage::Format_RGB888);
            if (shown == composed)
                return true;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixel(x, y) != composed.pixel(x, y)) {
                        qWarning("frame at %d%% differs from what was composed, first at %d,%d", progress, x, y);
                        return false;
                    }
            return false;
        };
        v->setManual(true);
        v->Picture()->setGraphic(coded(3));
        v->setStyle(static_cast<uint8_t>(style));
        v->Execute();
        for (int p : { 0, 7, 14, 50, 51, 93, 100, 60, 20, 21, 0 }) {
            v->setProgress(p);
            QVERIFY(paintedMatches(p));
        }
        // A second transition, from the screen the first one left.
        v->setProgress(100);
        v->setManual(false);
        QTRY_VERIFY(!v->Busy());
        QVERIFY(paintedMatches(100));
        v->setManual(true);
        v->Picture()->setGraphic(coded(5));
        v->Execute();
        for (int p : { 10, 40, 90, 30 }) {
            v->setProgress(p);
            QVERIFY(paintedMatches(p));
        }
    }

    void aViewComposedWhileHiddenShowsItsFrame()
    {
        // A screen composes its opening before its window is shown: the
        // window must then show exactly the composed frame at the view's
        // place in it, and the frames after it too.
        TTransitionView* v = makePlacedView();
        v->setManual(true);
        v->setStyle(110);
        v->Picture()->setGraphic(coded(3));
        v->Execute();
        v->setProgress(37);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTRY_COMPARE(onScreen(v), rgb(v->Screen()));
        QCOMPARE(bufferOf(v), onScreen(v));
        // What the view says it shows stays that frame while frames go on
        // being composed unseen.
        const QImage shown = onScreen(v);
        m_form->hide();
        v->setProgress(45);
        QCOMPARE(bufferOf(v), shown);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        for (int p : { 46, 60, 20 }) {
            v->setProgress(p);
            QTRY_COMPARE(onScreen(v), rgb(v->Screen()));
            QCOMPARE(bufferOf(v), onScreen(v));
        }
    }

    // After a view's first paint, what may change in the same turn before
    // the next paint: none of it is on screen yet.
    void aNewTransitionStartsFromWhatWasShown_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QColor>("color");      // invalid: kept
        QTest::addColumn<QSize>("viewSize");    // empty: kept
        QTest::addColumn<QSize>("pictureSize"); // the new picture's; 301 x 163 when empty
        QTest::newRow("a new picture") << false << QColor() << QSize() << QSize();
        QTest::newRow("cleared") << true << QColor() << QSize() << QSize();
        QTest::newRow("cleared, another colour") << true << QColor(Qt::red) << QSize() << QSize();
        QTest::newRow("cleared, a smaller view") << true << QColor() << QSize(250, 140) << QSize();
        QTest::newRow("cleared, a smaller picture") << true << QColor() << QSize() << QSize(200, 120);
    }

    void aNewTransitionStartsFromWhatWasShown()
    {
        TTransitionView* v = makePlacedView();
        QImage shown;
        QVERIFY(showThenChange(v, shown));
        // A style past the last leaves the old screen as it is, every pixel
        // of it to be seen.
        v->setManual(true);
        v->setStyle(transition::LastStyle + 1);
        v->Execute();
        v->setProgress(50);
        QCOMPARE(rgb(v->Screen()), shown.copy(0, 0, v->Screen().width(), v->Screen().height()));
    }

    void thePaintBufferHoldsWhatWasShown_data() { aNewTransitionStartsFromWhatWasShown_data(); }

    void thePaintBufferHoldsWhatWasShown()
    {
        TTransitionView* v = makePlacedView();
        QImage shown;
        QVERIFY(showThenChange(v, shown));
        QCOMPARE(v->PaintBuffer().convertToFormat(QImage::Format_RGB888), shown);
        // Then what the paints after the changes show, whole and in part.
        v->repaint();
        QTRY_COMPARE(onScreen(v), bufferOf(v));
        v->setManual(true);
        v->setStyle(110);
        v->Execute();
        for (int p : { 30, 60, 20 }) {
            v->setProgress(p);
            QTRY_COMPARE(onScreen(v), bufferOf(v));
        }
    }

    void handlerPixelsReachTheWindow_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("style");
        // Uncovering from the left changes the left part only; style 0 is the
        // one that calls OnCustomDraw.
        QTest::newRow("OnAfterNewFrame") << QStringLiteral("OnAfterNewFrame") << 5;
        QTest::newRow("OnBeforeNewFrame") << QStringLiteral("OnBeforeNewFrame") << 5;
        QTest::newRow("OnCustomDraw") << QStringLiteral("OnCustomDraw") << 0;
    }

    void handlerPixelsReachTheWindow()
    {
        // A handler may draw where the style changes nothing: the window and
        // the paint buffer must show it all the same.
        QFETCH(QString, handler);
        QFETCH(int, style);
        TTransitionView* v = makePlacedView();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        TCustomDrawEvent& slot = handler == QLatin1String("OnAfterNewFrame") ? v->OnAfterNewFrame
            : handler == QLatin1String("OnBeforeNewFrame")                   ? v->OnBeforeNewFrame
                                                                             : v->OnCustomDraw;
        // A mark in the bottom right corner, another at each frame.
        slot = [](QObject* sender, const gfx::Bitmap&, gfx::Bitmap& s) {
            const int progress = static_cast<TTransitionView*>(sender)->Progress();
            for (int y = s.height() - 20; y < s.height(); ++y)
                for (int x = s.width() - 20; x < s.width(); ++x)
                    s.setPixel(x, y, { uint8_t(2 * progress), 0, 255 });
        };
        v->setManual(true);
        v->setStyle(static_cast<uint8_t>(style));
        v->Picture()->setGraphic(coded(3));
        v->Execute();
        for (int p : { 10, 30, 20 }) {
            v->setProgress(p);
            QCOMPARE(v->Screen().pixel(300, 162), (gfx::Color { uint8_t(2 * p), 0, 255 }));
            QCOMPARE(bufferOf(v), rgb(v->Screen()));
            QTRY_COMPARE(onScreen(v), rgb(v->Screen()));
        }
    }

    void stretchFineKeepsTheAspectRatio()
    {
        QCOMPARE(TTransitionView::FitRect({ 800, 600 }, { 0, 0, 400, 400 }), (gfx::Rect { 0, 50, 400, 350 }));
        QCOMPARE(TTransitionView::FitRect({ 600, 800 }, { 0, 0, 400, 400 }), (gfx::Rect { 50, 0, 350, 400 }));
        QCOMPARE(TTransitionView::FitRect({ 400, 400 }, { 10, 10, 410, 410 }), (gfx::Rect { 10, 10, 410, 410 }));

        TTransitionView* v = makeView(400, 400);
        v->setStretch(true);
        v->setStretchFine(true);
        v->setColor(Qt::black);
        Recorder r;
        r.attach(*v);
        v->Picture()->setGraphic(solid(800, 600, { 255, 255, 255 }));
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        QTRY_COMPARE(v->PaintBuffer().pixelColor(200, 50), QColor(Qt::white));
        QCOMPARE(v->PaintBuffer().pixelColor(200, 49), QColor(Qt::black));
        QCOMPARE(v->PaintBuffer().pixelColor(200, 349), QColor(Qt::white));
        QCOMPARE(v->PaintBuffer().pixelColor(200, 350), QColor(Qt::black));
    }

    void tiledBackgroundRepeatsFromTheTopLeft()
    {
        TTransitionView* v = makeView(800, 600);
        gfx::Bitmap tile(300, 200, { 0, 0, 0 });
        tile.setPixel(50, 50, { 255, 0, 0 });
        tile.setPixel(299, 199, { 0, 255, 0 });
        v->BgPicture()->setGraphic(tile);
        QTRY_VERIFY(!v->PaintBuffer().isNull());
        v->repaint();
        const QImage& b = v->PaintBuffer();
        // 4 rows of 3 tiles; the fourth row starts at y = 600, below the control.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                QCOMPARE(b.pixelColor(50 + 300 * col, 50 + 200 * row), QColor(255, 0, 0));
        QCOMPARE(b.pixelColor(599, 599), QColor(0, 255, 0));
    }

    void autoSizeLeavesAnAlignedControlAlone()
    {
        m_form = std::make_unique<QWidget>();
        m_form->resize(320, 240);
        auto* v = new TTransitionView(m_form.get());
        v->setAlign(alClient);
        v->Picture()->setGraphic(solid(50, 40, { 1, 1, 1 }));
        QCOMPARE(v->size(), QSize(320, 240));
        auto* free = new TTransitionView(m_form.get());
        free->Picture()->setGraphic(solid(50, 40, { 1, 1, 1 }));
        QCOMPARE(free->size(), QSize(50, 40));
        m_form->show();
        m_form->resize(400, 300);
        QTRY_COMPARE(v->size(), QSize(400, 300));
    }

    void frameEventsComeInOrder()
    {
        TTransitionView* v = makeView();
        Recorder r;
        r.attach(*v);
        v->setStyle(0);
        v->OnBeforeNewFrame = [&](QObject*, const gfx::Bitmap&, gfx::Bitmap&) { r.events << QStringLiteral("before"); };
        v->OnCustomDraw = [&](QObject*, const gfx::Bitmap& p, gfx::Bitmap& s) {
            r.events << QStringLiteral("custom");
            s.draw(p);
        };
        v->OnAfterNewFrame = [&](QObject*, const gfx::Bitmap&, gfx::Bitmap&) { r.events << QStringLiteral("after"); };
        v->setStep(50);
        v->Picture()->setGraphic(solid(200, 100, { 3, 3, 3 }));
        v->Execute();
        QTRY_COMPARE(r.completes, 1);
        const QStringList frame { "before", "custom", "after", "progress" };
        QCOMPARE(r.events, frame + frame + QStringList { "complete" });
    }

    void destroyingDuringATransitionIsQuick()
    {
        TTransitionView* v = makeView(800, 600);
        v->setDelay(40);
        int completes = 0;
        v->OnComplete = [&](QObject*) { ++completes; };
        v->Picture()->setGraphic(solid(800, 600, { 90, 90, 90 }));
        v->Execute();
        QTest::qWait(60);
        QElapsedTimer timer;
        timer.start();
        m_form.reset();
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
        QTest::qWait(50);
        QCOMPARE(completes, 0);
    }
};

QTEST_MAIN(TransitionViewTest)
#include "TransitionViewTest.moc"
