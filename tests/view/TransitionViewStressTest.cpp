#include "transition/TTransitionView.h"

#include <QElapsedTimer>
#include <QTest>

#include <random>

// Starts transitions and destroys the control, or the screen holding it, at
// random moments: nothing may hang, crash or report a completion afterwards.
class TransitionViewStressTest : public QObject {
    Q_OBJECT
private slots:
    void destroyAtRandomMoments()
    {
        std::mt19937 rng(2002);
        qint64 slowest = 0;
        for (int round = 0; round < 200; ++round) {
            auto form = std::make_unique<QWidget>();
            form->resize(160, 120);
            auto* view = new TTransitionView(form.get());
            view->setAlign(alClient);
            view->setStyle(static_cast<uint8_t>(rng() % 123));
            view->setDelay(static_cast<uint16_t>(rng() % 20));
            view->setStep(static_cast<int>(1 + rng() % 30));
            view->setReverse(rng() % 4 == 0);
            bool completedAfterDestruction = false;
            bool destroyed = false;
            view->OnComplete = [&](QObject*) { completedAfterDestruction = destroyed; };
            view->Picture()->setGraphic(gfx::Bitmap(160, 120, { uint8_t(round), 80, 160 }));
            form->show();
            view->Execute();
            if (rng() % 3 == 0)
                view->setManual(true);
            QElapsedTimer wait;
            wait.start();
            const int ms = static_cast<int>(rng() % 40);
            while (wait.elapsed() < ms)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QElapsedTimer timer;
            timer.start();
            destroyed = true;
            if (rng() % 2)
                delete view;
            form.reset();
            slowest = std::max(slowest, timer.elapsed());
            QCoreApplication::processEvents();
            QVERIFY(!completedAfterDestruction);
        }
        qInfo("slowest destruction: %lld ms", slowest);
        QVERIFY2(slowest < 250, qPrintable(QString::number(slowest)));
    }
};

QTEST_MAIN(TransitionViewStressTest)
#include "TransitionViewStressTest.moc"
