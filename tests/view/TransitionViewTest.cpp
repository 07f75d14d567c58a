#include "platform/QtAdapters.h"
#include "transition/TTransitionView.h"
#include "transition/UpdateFrame.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

gfx::Bitmap solid(int w, int h, gfx::Color c) { return gfx::Bitmap(w, h, c); }

// A 301 x 163 picture whose every pixel is told apart by its place and seed.
gfx::Bitmap coded(int seed)
{
    gfx::Bitmap b(301, 163);
    for (int y = 0; y < 163; ++y)
        for (int x = 0; x < 301; ++x)
            b.setPixel(x, y, { uint8_t(x * seed), uint8_t(y + seed), uint8_t((x ^ y) * seed) });
    return b;
}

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
        v->Execute();
        QCOMPARE(r.completes, 1);
        QCOMPARE(r.progress, (std::vector<int> { 25, 50, 75, 100 }));
        QVERIFY(!v->hasWorker());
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
        v->Execute();
        QVERIFY(v->Busy());
        QVERIFY(!v->hasWorker());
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

    void aFirstPaintWithoutBufferShowsTheComposedFrame()
    {
        // A view whose picture covers it puts its first paint straight into the
        // window: the window must show exactly the composed frame at the view's
        // place in it, the frames after it too, and the next transition must
        // start from what was shown.
        m_form = std::make_unique<QWidget>();
        m_form->resize(340, 200);
        auto* v = new TTransitionView(m_form.get());
        v->setAutoSize(false);
        v->setGeometry(17, 11, 301, 163);
        v->setDelay(0);
        auto onScreen = [this] {
            return m_form->screen()->grabWindow(m_form->winId()).toImage().copy(17, 11, 301, 163)
                .convertToFormat(QImage::Format_RGB888);
        };
        auto composed = [&v] { return platform::toQImage(v->Screen()).convertToFormat(QImage::Format_RGB888); };

        // Composed before the window is shown, as a screen's opening is.
        v->setManual(true);
        v->setStyle(110);
        v->Picture()->setGraphic(coded(3));
        v->Execute();
        v->setProgress(37);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTRY_COMPARE(onScreen(), composed());
        // What the view says it shows stays that frame while frames go on
        // being composed unseen.
        const QImage shown = composed();
        m_form->hide();
        v->setProgress(45);
        QCOMPARE(v->PaintBuffer().copy(0, 0, 301, 163).convertToFormat(QImage::Format_RGB888), shown);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        for (int p : { 46, 60, 20 }) {
            v->setProgress(p);
            QTRY_COMPARE(onScreen(), composed());
            QCOMPARE(v->PaintBuffer().copy(0, 0, 301, 163).convertToFormat(QImage::Format_RGB888), composed());
        }

        // The next transition starts from the last frame shown, also when
        // that frame was painted straight: a new view shows a finished
        // transition with one paint, and the next one must find its picture
        // as the old screen (where a triangle of style 110 has not reached).
        m_form = std::make_unique<QWidget>();
        m_form->resize(340, 200);
        v = new TTransitionView(m_form.get());
        v->setAutoSize(false);
        v->setGeometry(17, 11, 301, 163);
        v->setDelay(0);
        v->Picture()->setGraphic(coded(5));
        v->Execute();
        QTRY_VERIFY(!v->Busy());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTRY_COMPARE(onScreen(), composed());
        v->setManual(true);
        v->setStyle(110);
        v->Picture()->setGraphic(coded(7));
        v->Execute();
        v->setProgress(30);
        gfx::Bitmap old = coded(5), picture = coded(7), expected = coded(5);
        transition::FrameContext frame;
        frame.oldScreen = &old;
        frame.picture = &picture;
        frame.screen = &expected;
        frame.style = 110;
        frame.step = static_cast<uint16_t>(v->Step());
        for (uint8_t p : { 0, 30 }) {
            frame.progress = p;
            transition::UpdateFrame(frame);
        }
        QCOMPARE(v->Screen().pixel(300, 150), old.pixel(300, 150));
        QVERIFY(v->Screen() == expected);
        QTRY_COMPARE(onScreen(), composed());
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
