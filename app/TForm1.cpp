#include "TForm1.h"

#include "AppDisc.h"
#include "DiscApplication.h"
#include "FullScreen.h"
#include "ScreenFont.h"
#include "TForm2.h"
#include "browser/WarmWebView.h"
#include "disc/Layout.h"
#include "platform/desktop/Timing.h"
#include "TForm3.h"
#include "TForm4.h"
#include "TForm5.h"
#include "ScreenKeys.h"
#include "platform/desktop/Settings.h"
#include "TScreen.h"
#include "disc/Text936.h"
#include "platform/desktop/Launcher.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/pictures/PictureFile.h"
#include "platform/desktop/RegistryValue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TForm1* Form1 = nullptr;

// The publisher's web portal.
const QString TForm1::PortalAddress = QStringLiteral("https://www.example.com/");

namespace {

// The main menu is the program's main window, not a pane of one: a screen
// reader is told it is a frame, as the other screens are dialogs.
QAccessibleInterface* mainWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TForm1"))
        if (auto* form = qobject_cast<TForm1*>(object))
            return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

int screenWidth()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

template<typename Screen>
void showModal(Screen*& global)
{
    std::unique_ptr<Screen> screen(new Screen());
    global = screen.get();
    struct Clear {
        Screen*& g;
        ~Clear() { g = nullptr; }
    } clear { global };
    const platform::KeyboardReturn keyboard;
    screen->exec();
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window)
{
    Form1 = this;
    static const bool factory = (QAccessible::installFactory(mainWindowAccessible), true);
    Q_UNUSED(factory);
    // What a screen reader says as the window takes the keys at start.
    setAccessibleName(QStringLiteral("主菜单"));
    setFont(screenFont(QStringLiteral("SimSun"), 12));
    VSS1 = new TVSS(this);
    VSS1->OnBtnClick = [this](QObject* s, const QByteArray& cmd, char head) { VSS1BtnClick(s, cmd, head); };
    MediaPlayer1 = new platform::MediaPlayer(this);
    connect(MediaPlayer1, &platform::MediaPlayer::notify, this, &TForm1::MediaPlayer1Notify);
    MediaPlayer1->setMuted(platform::settings::muted());
    DiscApplication::setMusic(MediaPlayer1);
    fullscreen::attach(this);
    DiscApplication::guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    FormDestroy();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    fullscreen::place(this); // 800 x 600 centred, or full screen (F11)
    // On a narrow screen the desktop's panels go once the opening's first
    // frame is on screen (see setUpMenu): looking for them would hold it back.
    m_panelsToHide = screenWidth() < 1024;
    platform::RegistryValue::writeZent();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TForm1::FormShow()
{
    setUpMenu();
    QTimer::singleShot(200, this, [this] { startMusic(); });
}

void TForm1::setUpMenu()
{
    VSS1->setDisc(applicationDisc());
    VSS1->AttachForm(this);
    connect(VSS1->BgShow(), &TCustomTransitionView::firstFramePainted, this, &TForm1::hidePanels,
            Qt::QueuedConnection);
    VSS1->IsExecute = true;
    VSS1->ShowStyle = 74;
    VSS1->OnCompleted = [this](QObject*) {
        hidePanels(); // an opening that never painted a frame
        prepareBrowserSoon();
    };
    // A missing or damaged picture or button map is shown, and the screen goes
    // on with what is there: the music still starts and EXIT still works.
    DiscApplication::guarded([this] {
        VSS1->BgPicture = QString::fromLatin1(disc::layout::MainPicture);
        VSS1->Captions = disc::layout::MainCaptions;
        VSS1->RaiseCommands = true;
        VSS1->HoverPicture = QString::fromLatin1(disc::layout::MainHoverPicture);
        VSS1->ShowBackground();
    });
    if (!VSS1->BgShow()->Busy())
        hidePanels(); // no opening to wait for
    DiscApplication::guarded(
        [this] { VSS1->LoadButtons(QString::fromLatin1(disc::layout::MainButtonMap)); });
}

void TForm1::prefetchPictures(const disc::Disc& disc)
{
    // Only the picture of the opening's first frame: the hover picture is
    // read once that frame is on screen (see TVSS::ShowBackground).
    platform::prefetchPictures(disc, { disc::layout::MainPicture });
}

void TForm1::hidePanels()
{
    if (!m_panelsToHide || m_ending)
        return;
    m_panelsToHide = false;
    m_taskbar.hide();
}

void TForm1::prepareBrowserSoon()
{
    if (m_ending)
        return;
    // Out of the handler that asked, once the frame just drawn is on screen.
    QTimer::singleShot(0, this, [this] {
        if (m_ending || !isVisible())
            return;
        warmweb::prepare(this, applicationDisc(), QString::fromLatin1(disc::layout::OpeningYear.firstPage));
    });
}

void TForm1::startMusic()
{
    if (MediaPlayer1->isOpen())
        MediaPlayer1->close();
    // Music that cannot be played (missing, or leading off the disc) is
    // silence, not an error.
    MediaPlayer1->setDiscFile(applicationDisc(), disc::layout::Music);
    if (!MediaPlayer1->open()) {
        MediaPlayer1->setEnabled(false);
        return;
    }
    MediaPlayer1->play();
}

void TForm1::MediaPlayer1Notify(bool successful)
{
    if (!successful)
        return;
    MediaPlayer1->seekToStart();
    MediaPlayer1->play();
}

void TForm1::FormDestroy()
{
    // The width is measured again: nothing remembers what happened at start.
    if (screenWidth() < 1024)
        m_taskbar.show();
}

void TForm1::VSS1BtnClick(QObject* sender, const QByteArray& szCmdLine, char)
{
    const QByteArray command = QByteArray::fromStdString(text936::raiseAscii(szCmdLine.toStdString()));
    platform::markTime(QStringLiteral("menu command %1").arg(QLatin1String(command)));
    // The button that opens a screen has the keyboard back when it closes
    // (the buttons go should the menu be built again meanwhile).
    const QPointer<QObject> opener = sender;
    bool screenShown = false;
    // Each word is tested by itself, in this order.
    if (command == disc::layout::mainmenu::Archive) {
        showModal(Form2);
        screenShown = true;
        prepareBrowserSoon(); // for the next time
    }
    if (command == disc::layout::mainmenu::Partners) {
        showModal(Form5);
        screenShown = true;
    }
    if (command == disc::layout::mainmenu::Games) {
        showModal(Form4);
        screenShown = true;
    }
    if (command == disc::layout::mainmenu::Guide)
        DiscApplication::guarded([] { appdisc::open(disc::layout::GuidePage); });
    if (command == disc::layout::mainmenu::Portal)
        platform::Launcher::shellOpen(PortalAddress);
    if (command == disc::layout::mainmenu::Exit) {
        showModal(Form3);
        screenShown = true;
    }
    if (screenShown && opener && !m_ending)
        VSS1->returnFocusTo(opener);
}

void TForm1::endProgram()
{
    m_ending = true;
    close();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    const bool handled = handleScreenKey(
        event, [this] { VSS1BtnClick(this, QByteArray(disc::layout::mainmenu::Exit), 'E'); },
        [this](bool next) { focusNextPrevChild(next); });
    if (!handled)
        QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Any close but the program's own (the window system's close request,
    // Alt+F4) does what EXIT does: the exit screen, whose click ends the program.
    if (!m_ending) {
        event->ignore();
        if (!shownScreen())
            VSS1BtnClick(this, QByteArray(disc::layout::mainmenu::Exit), 'E');
        return;
    }
    // Closing the main form from the program ends the program. Posted, so
    // that an end asked for before the event loop runs (from a message box's
    // own loop during start-up) is not lost.
    QWidget::closeEvent(event);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
