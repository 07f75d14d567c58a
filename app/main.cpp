// discfront: the front-end of the magazine's five-year article disc.

#include "AppDisc.h"
#include "DiscApplication.h"
#include "DiscChoice.h"
#include "ExitStatus.h"
#include "Gallery.h"
#include "ScriptedRun.h"
#include "TForm1.h"
#include "disc/Cache.h"
#include "disc/Extract.h"
#include "platform/adapters/DiscLocation.h"
#include "platform/desktop/ArgumentPath.h"
#include "platform/adapters/Gbk.h"
#include "platform/desktop/Taskbar.h"
#include "platform/desktop/Translations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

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

// What the command line asks for.
struct Options {
    QString disc;               // the disc's folder, if named
    bool discByOption = false;  // named with --disc, not handed over by the desktop
    bool gallery = false;
    QString screenshot;         // where a scripted run's picture goes
    QByteArray open;            // the menu command whose screen it takes
};

// Reads the command line into `options`. A status means the program ends at
// once with it: help, the version, or a wrong argument (said on standard
// error).
std::optional<int> readCommandLine(int argc, char** argv, Options& options)
{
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
        return ExitUsage;
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("discfront"))));
        return ExitOk;
    }
    if (parser.isSet(version)) {
        std::printf("discfront %s\n", DISCFRONT_VERSION);
        return ExitOk;
    }
    if (parser.positionalArguments().size() > 1 || (parser.isSet(disc) && !parser.positionalArguments().isEmpty())) {
        std::fprintf(stderr, "discfront: name one disc\n");
        return ExitUsage;
    }
    options.discByOption = parser.isSet(disc);
    options.disc = options.discByOption ? parser.value(disc) : QString();
    if (!parser.positionalArguments().isEmpty()) {
        options.disc = platform::discFromArgument(parser.positionalArguments().constFirst());
        if (options.disc.isEmpty()) {
            std::fprintf(stderr, "discfront: '%s' is not a folder or a disc image\n",
                         qPrintable(parser.positionalArguments().constFirst()));
            return ExitUsage;
        }
    }
    if (!options.disc.isEmpty()) {
        const QFileInfo info(options.disc);
        if (!info.exists()) {
            std::fprintf(stderr, "discfront: the disc '%s' does not exist\n", qPrintable(options.disc));
            return ExitUsage;
        }
        if (!info.isDir() && !info.isFile()) {
            std::fprintf(stderr, "discfront: '%s' is not a folder or a disc image\n", qPrintable(options.disc));
            return ExitUsage;
        }
    }
    options.gallery = parser.isSet(gallery);
    if (parser.isSet(screenshot))
        options.screenshot = QFileInfo(parser.value(screenshot)).absoluteFilePath();
    options.open = parser.value(openWord).toLatin1();
    return std::nullopt;
}

// On a screen whose scale would make the 800 x 600 screens larger than the
// area they may take (a scale of 2 on a 1920 x 1080 screen makes them
// 1600 x 1200), the scale at which they just fit, as Qt's QT_SCALE_FACTOR
// for the next start; nothing where they fit, or where the screen is not
// scaled at all. Pictures and text scale alike, as the screen's scale would
// have made them.
std::optional<QByteArray> fittingScaleFactor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || qEnvironmentVariableIsSet("DISCFRONT_SCALE_FITTED"))
        return std::nullopt;
    const qreal scale = screen->devicePixelRatio();
    const QRect area = screen->availableGeometry(); // in the scaled pixels
    if (scale <= 1.0 || (area.width() >= 800 && area.height() >= 600))
        return std::nullopt;
    // In hundredths, rounded down, so that rounding never makes it overflow.
    const qreal fits = std::floor(std::min(area.width() * scale / 800, area.height() * scale / 600) * 100) / 100;
    const qreal wanted = std::clamp(fits, 1.0, scale);
    bool set = false;
    const qreal asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&set);
    return QByteArray::number((set && asked > 0 ? asked : 1.0) * wanted / scale, 'g', 6);
}

} // namespace

int main(int argc, char** argv)
{
    // Kept whole for a start at another scale (see fittingScaleFactor).
    const std::vector<char*> startArguments(argv, argv + argc + 1);
    if (argc == 3 && std::strcmp(argv[1], "--dock-guard") == 0)
        return runDockGuard(argv[2]);

    // The command line is read before any window system is touched, so a bad
    // argument ends at once, with or without a display.
    Options options;
    if (const std::optional<int> status = readCommandLine(argc, argv, options))
        return *status;

    // A disc named on the command line has its menu pictures decoded while
    // the application connects to the display.
    // (A packed image is unpacked later, where its progress can be shown.)
    if (!options.gallery && !options.disc.isEmpty() && !disc::isPackedImage(QFile::encodeName(options.disc).toStdString()))
        if (const auto opened = openDisc(options.disc)) {
            setApplicationDisc(*opened);
            TForm1::prefetchPictures(*opened);
        }

    // Copies a killed or crashed run took out of an image go now.
    disc::image::removeLeftoverCopies();
    // The cache within its budget, whatever the last run left in it.
    disc::cache::keepWithin(disc::cache::budget());
    prepareEnvironment();
    // The web engine describes its OpenGL set-up on every start; that is for
    // Qt's developers, not for someone who opened a disc from a terminal.
    // QT_LOGGING_RULES still turns it back on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    DiscApplication app(argc, argv);
    // The scale is Qt's from its start: the program starts again with it,
    // before it has shown anything.
    if (const auto factor = fittingScaleFactor()) {
        qputenv("QT_SCALE_FACTOR", *factor);
        qputenv("DISCFRONT_SCALE_FITTED", "1");
        ::execv("/proc/self/exe", startArguments.data());
        // Where it cannot start again, it runs at the screen's scale.
    }
    QCoreApplication::setApplicationName(QStringLiteral("discfront"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DISCFRONT_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("discfront"));
    platform::installTranslations();
    if (!platform::gbkAvailable()) {
        std::fprintf(stderr, "discfront: this system cannot decode GBK (code page 936) text\n");
        return ExitFailed;
    }

    std::unique_ptr<ScriptedRun> run;
    if (!options.screenshot.isEmpty())
        run = std::make_unique<ScriptedRun>(options.screenshot);
    const auto finish = [&run](int loopStatus) { return run ? run->status(loopStatus) : loopStatus; };

    if (options.gallery) {
        const auto opened = options.disc.isEmpty() ? disc::Result<disc::Disc>(disc::Error {}) : openDisc(options.disc);
        Gallery window(opened ? &*opened : nullptr);
        window.show();
        if (run)
            run->takeGallery(&window);
        return finish(app.exec());
    }

    const DiscChoice disc = chooseDisc(options.disc, options.discByOption, !run);
    if (!disc.disc)
        return disc.status;
    setApplicationDisc(*disc.disc);
    TForm1::prefetchPictures(*disc.disc); // (a disc found here, not named)

    TForm1 form;
    const auto backdrop = showMainWindow(&form);
    if (run)
        run->takeMainMenu(&form, options.open);
    return finish(app.exec());
}
