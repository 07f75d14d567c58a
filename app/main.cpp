// discfront: the front-end of the magazine's five-year article disc.

#include "AppFolder.h"
#include "DiscApplication.h"
#include "Gallery.h"
#include "TForm1.h"
#include "TScreen.h"
#include "platform/DiscLocation.h"
#include "platform/DiscPath.h"
#include "platform/Gbk.h"
#include "platform/MessageBoxes.h"
#include "platform/Settings.h"
#include "platform/Taskbar.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <unistd.h>

namespace {

// The taskbar guard is this same program started in a mode of its own.
int runDockGuard(const char* ids)
{
    QList<unsigned long> docks;
    for (const QByteArray& id : QByteArray(ids).split(','))
        if (!id.isEmpty())
            docks.append(id.toULong());
    return platform::Taskbar::runGuard(docks);
}

// A screenshot run ends by itself long before this: the opening transition
// takes a second, a screen opened from the menu a few more.
constexpr int ScreenshotRunLimitMs = 60000;
// The gallery's screenshot shows this style at work (a squeeze).
constexpr int GalleryShotStyle = 2;
// A screen opened for a screenshot settles within a few seconds of showing
// (its transition is a second; a first page a fraction more).
constexpr int ScreenSettleLimitMs = 15000;

void prepareEnvironment()
{
    // Qt 6.4's FFmpeg media backend crashes where there is no sound device.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // On a Wayland session the program goes through XWayland when the session
    // has it: its screens must sit exactly centred and the desktop's panels
    // be hidden on small screens, and Wayland leaves both to the compositor.
    // Without XWayland it runs natively (see showMainWindow).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The embedded web view refuses to run as root with its sandbox on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// Says that a folder holds no disc, naming what it lacks.
void sayNoDisc(const QString& dir)
{
    platform::MessageBoxes::current().show(
        nullptr,
        QStringLiteral("文件夹“%1”里没有光盘：缺少 %2。")
            .arg(QDir::toNativeSeparators(dir), platform::missingDiscFiles(dir).join(QStringLiteral("、"))),
        QStringLiteral("discfront"), platform::BoxIcon::Warning, platform::BoxButtons::Ok);
}

// Asks for the disc's folder until the user gives one that holds a disc, or
// gives up (an empty result). The choice is remembered for the next start.
QString askForDisc(QString start)
{
    for (;;) {
        const QString dir = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("请选择光盘所在的文件夹"), start);
        if (dir.isEmpty())
            return {};
        if (platform::holdsDisc(dir)) {
            platform::settings::setDiscFolder(dir);
            return dir;
        }
        sayNoDisc(dir);
        start = dir;
    }
}

// Where the disc is when the command line names none: the program's own
// folder, a mounted disc or folder, the folder chosen last time, or (when
// someone is there to answer) the user's choice.
QString locateDisc(bool mayAsk)
{
    const QString own = QCoreApplication::applicationDirPath();
    if (platform::holdsDisc(own))
        return own;
    if (const QString found = platform::findDisc(platform::mediaRoots()); !found.isEmpty())
        return found;
    const QString remembered = platform::settings::discFolder();
    if (!remembered.isEmpty() && platform::holdsDisc(remembered))
        return remembered;
    return mayAsk ? askForDisc(remembered.isEmpty() ? QDir::homePath() : remembered) : QString();
}

// Shows the main window. On native Wayland the window cannot be placed and
// the panels cannot be hidden: on a screen narrower than 1024 pixels the
// window fills the screen instead, the 800 x 600 picture centred on black.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* content)
        : m_content(content)
    {
        setWindowTitle(content->windowTitle());
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setAutoFillBackground(true);
        content->setParent(this, Qt::Widget);
    }
    // The main window outlives its backdrop: it is handed back, not deleted.
    ~Backdrop() override { m_content->setParent(nullptr); }

protected:
    // The window system's close request is the main window's own; once that
    // has closed (the program ending), the backdrop goes too.
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_content->isVisible())
            return;
        event->ignore();
        m_content->close();
    }
    void resizeEvent(QResizeEvent*) override
    {
        m_content->move((width() - m_content->width()) / 2, (height() - m_content->height()) / 2);
    }

private:
    QWidget* m_content;
};

std::unique_ptr<QWidget> showMainWindow(QWidget* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() == QLatin1String("wayland") && screen && screen->geometry().width() < 1024) {
        auto backdrop = std::make_unique<Backdrop>(form);
        form->show();
        backdrop->showFullScreen();
        form->setFocus();
        return backdrop;
    }
    form->show();
    // A window manager gives a new window the keyboard; an X server without
    // one (a kiosk, a test display) leaves that to the program, and a window
    // that is not active never shows which menu button the arrow keys are on.
    form->activateWindow();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dock-guard") == 0)
        return runDockGuard(argv[2]);

    // The command line is read before any window system is touched, so a bad
    // argument ends at once, with or without a display.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The front-end of the magazine's 1998-2002 article disc."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption disc(QStringLiteral("disc"),
                                  QStringLiteral("The disc's folder (default: the program's own folder, else a mounted disc, else ask)."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption gallery(QStringLiteral("gallery"),
                                     QStringLiteral("Play every transition style, for choosing one."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the main screen to FILE once its picture is shown, then end."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption openWord(QStringLiteral("open"),
                                      QStringLiteral("With --screenshot: choose this menu command first and take its screen."),
                                      QStringLiteral("COMMAND"));
    parser.addOptions({ help, version, disc, gallery, screenshot, openWord });
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The disc's folder (the same as --disc)."),
                                 QStringLiteral("[FOLDER]"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << platform::pathFromArgument(argv[i]);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "discfront: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("discfront"))));
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("discfront %s\n", DISCFRONT_VERSION);
        return 0;
    }
    if (parser.positionalArguments().size() > 1 || (parser.isSet(disc) && !parser.positionalArguments().isEmpty())) {
        std::fprintf(stderr, "discfront: name one disc folder\n");
        return 2;
    }
    QString named = parser.isSet(disc) ? parser.value(disc) : QString();
    if (!parser.positionalArguments().isEmpty()) {
        named = platform::folderFromArgument(parser.positionalArguments().constFirst());
        if (named.isEmpty()) {
            std::fprintf(stderr, "discfront: '%s' is not a folder\n", qPrintable(parser.positionalArguments().constFirst()));
            return 2;
        }
    }
    if (!named.isEmpty()) {
        const QString dir = named;
        const QFileInfo info(dir);
        if (!info.exists()) {
            std::fprintf(stderr, "discfront: the disc folder '%s' does not exist\n", qPrintable(dir));
            return 2;
        }
        if (!info.isDir()) {
            std::fprintf(stderr, "discfront: '%s' is not a folder\n", qPrintable(dir));
            return 2;
        }
    }

    // A disc named on the command line has its menu pictures decoded while
    // the application connects to the display.
    if (!parser.isSet(gallery) && !named.isEmpty()) {
        setApplicationFolder(named);
        TForm1::prefetchPictures(applicationFolder());
    }

    prepareEnvironment();
    // The web engine describes its OpenGL set-up on every start; that is for
    // Qt's developers, not for someone who opened a disc from a terminal.
    // QT_LOGGING_RULES still turns it back on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    DiscApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("discfront"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DISCFRONT_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("discfront"));
    platform::installTranslations();
    if (!platform::gbkAvailable()) {
        std::fprintf(stderr, "discfront: this system cannot decode GBK (code page 936) text\n");
        return 1;
    }

    auto save = [](QWidget* window, const QString& file) {
        if (!window->grab().save(file, "PNG")) {
            std::fprintf(stderr, "discfront: cannot write %s\n", qPrintable(file));
            return false;
        }
        std::printf("%s\n", qPrintable(file));
        std::fflush(stdout);
        return true;
    };

    if (parser.isSet(gallery)) {
        if (!named.isEmpty())
            setApplicationFolder(named);
        Gallery window(named.isEmpty() ? QString() : applicationFolder());
        window.show();
        if (parser.isSet(screenshot)) {
            // Taken half way through a style that shows both pictures side by
            // side, once that frame is composed.
            const QString file = QFileInfo(parser.value(screenshot)).absoluteFilePath();
            window.view()->OnProgress = [&window, file, save](QObject*) {
                if (window.style() != GalleryShotStyle || window.view()->Progress() < 50)
                    return;
                window.view()->OnProgress = nullptr;
                QMetaObject::invokeMethod(
                    &window, [&window, file, save] { QCoreApplication::exit(save(&window, file) ? 0 : 1); },
                    Qt::QueuedConnection);
            };
        }
        return app.exec();
    }

    // A scripted run has nobody to answer a message box: its text goes to
    // standard error and the run ends with a status that says so.
    platform::UnattendedMessageBoxes* unattended = nullptr;
    if (parser.isSet(screenshot)) {
        auto boxes = std::make_unique<platform::UnattendedMessageBoxes>();
        unattended = boxes.get();
        platform::MessageBoxes::install(std::move(boxes));
        // Whatever happens, a scripted run ends.
        QTimer::singleShot(ScreenshotRunLimitMs, qApp, [] {
            std::fprintf(stderr, "discfront: the screenshot run did not finish in time\n");
            QCoreApplication::exit(4);
        });
    }

    // A folder opened from the desktop that is not a disc is said so, and the
    // user may choose another.
    if (!named.isEmpty() && !parser.isSet(disc) && !platform::holdsDisc(named)) {
        sayNoDisc(named);
        named = parser.isSet(screenshot) ? QString() : askForDisc(named);
        if (named.isEmpty())
            return parser.isSet(screenshot) ? 3 : 0;
    }
    if (named.isEmpty()) {
        named = locateDisc(!parser.isSet(screenshot));
        if (named.isEmpty()) {
            if (parser.isSet(screenshot)) {
                std::fprintf(stderr, "discfront: no disc found; name its folder with --disc\n");
                return 2;
            }
            return 0; // the user chose not to open one
        }
    }
    setApplicationFolder(named);
    TForm1::prefetchPictures(applicationFolder()); // (a disc found here, not named)

    TForm1 form;
    if (parser.isSet(screenshot)) {
        const QString file = QFileInfo(parser.value(screenshot)).absoluteFilePath();
        const QByteArray word = parser.value(openWord).toLatin1();
        form.prepareBrowser = false;
        form.onOpeningShown = [&form, file, word, save] {
            auto taken = std::make_shared<bool>(false);
            auto take = [&form, file, save, taken](QWidget* shown) {
                if (std::exchange(*taken, true))
                    return;
                const bool ok = save(shown ? shown : &form, file);
                if (shown)
                    shown->close();
                form.endProgram();
                if (!ok)
                    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
            };
            if (word.isEmpty()) {
                // After the events the last frame queued (the panels over
                // the picture going).
                QMetaObject::invokeMethod(&form, [take] { take(nullptr); }, Qt::QueuedConnection);
                return;
            }
            // A screen opened from the menu is taken once it has settled: its
            // transition ended and, for the archive browser, its first page
            // on screen. The screen is looked for as the menu runs it.
            auto* poll = new QTimer(&form);
            QObject::connect(poll, &QTimer::timeout, &form, [poll, take] {
                QPointer<TScreen> screen = shownScreen();
                if (!screen || !screen->isVisible())
                    return;
                poll->stop();
                if (screen->isSettled()) {
                    take(screen.data());
                    return;
                }
                QObject::connect(screen.data(), &TScreen::settled, screen.data(), [screen, take] { take(screen.data()); },
                                 Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
                // One that never settles (a page that never ends loading) is
                // taken as it is.
                QTimer::singleShot(ScreenSettleLimitMs, screen.data(), [screen, take] {
                    std::fprintf(stderr, "discfront: the screen had not finished opening; taken as it was\n");
                    take(screen.data());
                });
            });
            poll->start(50);
            QTimer::singleShot(0, &form, [&form, word] { form.VSS1BtnClick(nullptr, word, word[0]); });
        };
        // A disc whose opening picture never completes still gets its screenshot.
        QTimer::singleShot(20000, &form, [&form] {
            if (form.onOpeningShown) {
                auto take = std::move(form.onOpeningShown);
                form.onOpeningShown = nullptr;
                take();
            }
        });
    }
    const auto backdrop = showMainWindow(&form);
    int status = app.exec();
    if (status == 0 && unattended && unattended->count() > 0)
        status = 3; // the picture was saved, but the disc had something to say
    return status;
}
