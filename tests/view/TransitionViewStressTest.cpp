/*
 * Stress-tests TTransitionView against re-entry and teardown. The first test runs one transition
 * per row: on the third call of the chosen handler it makes the row's action on the control, then
 * waits up to five seconds for the run to end, turn manual or lose its control. Unless the control
 * was deleted, a held manual run is then driven to its end and a completion must follow. The
 * second test builds 200 controls with seeded random settings, lets each run briefly, then deletes
 * it or only its form, and requires no late completion and a quick teardown.
 */
#include "transition/TTransitionView.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <random>

// Starts transitions and destroys the control, or the screen holding it, at
// random moments: nothing may hang, crash or report a completion afterwards.
namespace {

// The event the test hooks; Action below is what that hook does to the control.
enum class Handler { Progress, BeforeNewFrame, AfterNewFrame, CustomDraw };
enum class Action { ManualOnOff, ManualOn, Execute, Clear, NewPicture, Delete };

} // namespace

// These declarations let the enums serve as QTest data columns and be read back by QFETCH.
Q_DECLARE_METATYPE(Handler)
Q_DECLARE_METATYPE(Action)

class TransitionViewStressTest : public QObject {
    Q_OBJECT
private slots:
    // Each of the control's own events may call back into it, or delete it:
    // nothing may touch a freed worker or control (ASan and TSan watch).
    void handlersMayCallBackIntoTheControl_data()
    {
        QTest::addColumn<Handler>("handler");
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("threaded");
        const std::pair<const char*, Handler> handlers[] = { { "OnProgress", Handler::Progress },
                                                             { "OnBeforeNewFrame", Handler::BeforeNewFrame },
                                                             { "OnAfterNewFrame", Handler::AfterNewFrame },
                                                             { "OnCustomDraw", Handler::CustomDraw } };
        const std::pair<const char*, Action> actions[] = { { "Manual on and off", Action::ManualOnOff },
                                                           { "Manual on", Action::ManualOn },
                                                           { "Execute", Action::Execute },
                                                           { "Clear", Action::Clear },
                                                           { "new Picture", Action::NewPicture },
                                                           { "delete", Action::Delete } };
        // 4 handlers, 6 actions and 2 threading modes give 48 rows; in-line rows get the ", in
        // line" suffix.
        for (const auto& [hName, h] : handlers)
            for (const auto& [aName, a] : actions)
                for (const bool threaded : { true, false })
                    QTest::addRow("%s: %s%s", hName, aName, threaded ? "" : ", in line") << h << a << threaded;
    }

    void handlersMayCallBackIntoTheControl()
    {
        QFETCH(Handler, handler);
        QFETCH(Action, action);
        QFETCH(bool, threaded);
        auto form = std::make_unique<QWidget>();
        form->resize(120, 90);
        // QPointer turns null once the control is deleted, even from inside its own handler, so
        // every later check of view sees it gone.
        QPointer<TTransitionView> view = new TTransitionView(form.get());
        view->setAlign(alClient);
        view->setThreaded(threaded);
        // Style 0 is the one that calls OnCustomDraw for its frames.
        view->setStyle(handler == Handler::CustomDraw ? 0 : 7);
        view->setStep(10);
        view->setDelay(1);
        view->Picture()->setGraphic(gfx::Bitmap(120, 90, { 10, 200, 30 }));
        int calls = 0, completions = 0;
        auto act = [&] {
            // Acting on the third call makes sure the transition is under way; every later call
            // does nothing, and so does any call after the control is gone.
            if (++calls != 3 || !view)
                return;
            switch (action) {
            case Action::ManualOnOff:
                view->setManual(true);
                view->setManual(false);
                break;
            case Action::ManualOn: view->setManual(true); break;
            case Action::Execute: view->Execute(); break;
            case Action::Clear: view->Clear(); break;
            case Action::NewPicture: view->Picture()->setGraphic(gfx::Bitmap(60, 40, { 200, 0, 0 })); break;
            // Deletes the control from within its own event, while that event is still running.
            case Action::Delete: delete view.data(); break;
            }
        };
        auto frame = [&](QObject*, const gfx::Bitmap&, gfx::Bitmap&) { act(); };
        switch (handler) {
        case Handler::Progress: view->OnProgress = [&](QObject*) { act(); }; break;
        case Handler::BeforeNewFrame: view->OnBeforeNewFrame = frame; break;
        case Handler::AfterNewFrame: view->OnAfterNewFrame = frame; break;
        case Handler::CustomDraw:
            // Style 0 with a custom draw runs until the handler moves it on.
            view->OnCustomDraw = [&](QObject* s, const gfx::Bitmap& p, gfx::Bitmap& b) {
                frame(s, p, b);
                // Two calls past the action, progress is set to 100, so the style 0 run can end
                // and the wait below stops.
                if (view && calls >= 5)
                    view->setProgress(100);
            };
            break;
        }
        view->OnComplete = [&](QObject*) { ++completions; };
        form->show();
        view->Execute();
        QElapsedTimer clock;
        clock.start();
        // The wait ends when the control is gone, idle, or held by a manual run, which never ends
        // by itself; taking five seconds counts as a hang.
        while (view && view->Busy() && !view->Manual() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(clock.elapsed() < 5000);
        if (action == Action::Delete) {
            QVERIFY(!view);
            // A control deleted during its run must never report a completion.
            QCOMPARE(completions, 0);
            return;
        }
        QVERIFY(calls >= 3);
        // The control still works: a manual transition is driven to its end.
        if (view->Manual()) {
            // A manual run does not step on its own, so it is moved to 100 and released before
            // waiting for idle.
            view->setProgress(100);
            view->setManual(false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!view->Busy(), 5000);
        QVERIFY(completions >= 1);
        QCoreApplication::processEvents(); // retired workers go
    }

    void destroyAtRandomMoments()
    {
        // The fixed seed makes every run draw the same 200 rounds.
        std::mt19937 rng(2002);
        qint64 slowest = 0;
        for (int round = 0; round < 200; ++round) {
            auto form = std::make_unique<QWidget>();
            form->resize(160, 120);
            auto* view = new TTransitionView(form.get());
            view->setAlign(alClient);
            // Draws style 0 to 122, delay 0 to 19 and step 1 to 30; one round in four runs in
            // reverse.
            view->setStyle(static_cast<uint8_t>(rng() % 123));
            view->setDelay(static_cast<uint16_t>(rng() % 20));
            view->setStep(static_cast<int>(1 + rng() % 30));
            view->setReverse(rng() % 4 == 0);
            bool completedAfterDestruction = false;
            bool destroyed = false;
            // The flag is true only if OnComplete fires after destroyed is set below.
            view->OnComplete = [&](QObject*) { completedAfterDestruction = destroyed; };
            view->Picture()->setGraphic(gfx::Bitmap(160, 120, { uint8_t(round), 80, 160 }));
            form->show();
            view->Execute();
            // One round in three holds the transition manual, so it waits with no worker stepping
            // it.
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
            // Half the rounds delete the control first; in the rest it goes as a child of the
            // form. The timer covers both deletes.
            if (rng() % 2)
                delete view;
            form.reset();
            slowest = std::max(slowest, timer.elapsed());
            QCoreApplication::processEvents();
            QVERIFY(!completedAfterDestruction);
        }
        qInfo("slowest destruction: %lld ms", slowest);
        // The slowest teardown of all 200 rounds must stay under 250 ms.
        QVERIFY2(slowest < 250, qPrintable(QString::number(slowest)));
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TransitionViewStressTest)
#include "TransitionViewStressTest.moc"
