#include "ScriptedRun.h"

#include "ExitStatus.h"
#include "Gallery.h"
#include "TForm1.h"
#include "TScreen.h"
#include "platform/desktop/MessageBoxes.h"
#include "transition/TTransitionView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// A scripted run ends by itself long before this: the opening transition
// takes a second, a screen opened from the menu a few more.
constexpr int RunLimitMs = 60000;
// The main menu's opening takes about a second; one that has not ended long
// after (a disc whose picture never completes) is taken as it is.
constexpr int OpeningLimitMs = 20000;
// A screen opened from the menu settles within a few seconds of showing (its
// transition is a second; a first page a fraction more). One that has not
// (a page that never ends loading) is taken as it is.
constexpr int ScreenSettleLimitMs = 15000;
// The gallery's picture shows this style (a squeeze) half way through.
constexpr int GalleryShotStyle = 2;
constexpr int GalleryShotProgress = 50;

} // namespace

ScriptedRun::ScriptedRun(const QString& file, QObject* parent)
    : QObject(parent)
    , m_file(file)
{
    auto boxes = std::make_unique<platform::UnattendedMessageBoxes>();
    m_boxes = boxes.get();
    platform::MessageBoxes::install(std::move(boxes));
    QTimer::singleShot(RunLimitMs, this, [] {
        std::fprintf(stderr, "discfront: the screenshot run did not finish in time\n");
        QCoreApplication::exit(ExitOutOfTime);
    });
}

void ScriptedRun::takeMainMenu(TForm1* menu, const QByteArray& command)
{
    m_menu = menu;
    m_command = command;
    // Its opening started as it was shown, unless its picture could not be
    // read: then there is nothing to wait for.
    const TTransitionView* opening = menu->VSS1->BgShow();
    if (!opening || !opening->Busy()) {
        QMetaObject::invokeMethod(this, &ScriptedRun::menuOpened, Qt::QueuedConnection);
        return;
    }
    // Queued: after what the opening's last frame set going (the hover
    // picture read, its message if it cannot be).
    connect(opening, &TCustomTransitionView::completed, this, &ScriptedRun::menuOpened,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(OpeningLimitMs, this, &ScriptedRun::menuOpened);
}

void ScriptedRun::menuOpened()
{
    if (std::exchange(m_menuOpened, true) || !m_menu)
        return;
    if (m_command.isEmpty()) {
        take(nullptr);
        return;
    }
    // The screen the command opens is watched for as the menu shows it.
    m_watching = true;
    qApp->installEventFilter(this);
    QMetaObject::invokeMethod(
        m_menu.data(),
        [menu = m_menu, command = m_command] { menu->VSS1BtnClick(nullptr, command, command[0]); },
        Qt::QueuedConnection);
}

bool ScriptedRun::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && m_watching)
        if (auto* screen = qobject_cast<TScreen*>(watched)) {
            m_watching = false;
            qApp->removeEventFilter(this);
            // Seen before the screen's own show handler runs, so a screen
            // that settles at once (its picture unreadable) is not missed.
            watchScreen(screen);
        }
    return QObject::eventFilter(watched, event);
}

void ScriptedRun::watchScreen(TScreen* screen)
{
    const QPointer<TScreen> shown(screen);
    connect(
        screen, &TScreen::settled, this, [this, shown] { take(shown.data()); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(ScreenSettleLimitMs, screen, [this, shown] {
        std::fprintf(stderr, "discfront: the screen had not finished opening; taken as it was\n");
        take(shown.data());
    });
}

void ScriptedRun::takeGallery(Gallery* gallery)
{
    // Once that frame is composed: out of the handler that reports it.
    gallery->view()->OnProgress = [this, gallery](QObject*) {
        if (gallery->style() != GalleryShotStyle
            || gallery->view()->Progress() < GalleryShotProgress)
            return;
        gallery->view()->OnProgress = nullptr;
        QMetaObject::invokeMethod(
            this, [this, gallery] { take(gallery); }, Qt::QueuedConnection);
    };
}

void ScriptedRun::take(QWidget* shown)
{
    if (std::exchange(m_taken, true))
        return;
    QWidget* window = shown ? shown : m_menu.data();
    if (!window)
        return;
    if (window->grab().save(m_file, "PNG")) {
        std::printf("%s\n", qPrintable(m_file));
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "discfront: cannot write %s\n", qPrintable(m_file));
        m_writeFailed = true;
    }
    if (!m_menu) { // the gallery
        QCoreApplication::quit();
        return;
    }
    if (shown)
        shown->close();
    m_menu->endProgram();
}

int ScriptedRun::status(int loopStatus) const
{
    if (loopStatus != ExitOk)
        return loopStatus;
    if (m_writeFailed)
        return ExitFailed;
    // The picture was saved, but the disc had something to say.
    return m_boxes->count() > 0 ? ExitDiscComplained : ExitOk;
}
