/*
 * Parses the render arguments into Options, then either draws a contact sheet of every transition
 * style at one progress value or writes numbered PNG frames of one style. Pictures are loaded
 * through fileArgument, so each file is read the way the disc readers read it. FrameRenderer keeps
 * one FrameContext whose screen starts as a copy of OLD, and UpdateFrame updates that same bitmap
 * for every progress value, in the order given. Any bad argument, failed load or failed write ends
 * the process with status 2 through fail.
 */
#include "RenderCommand.h"
#include "DiscArguments.h"

#include "platform/pictures/PictureFile.h"
#include "platform/adapters/ErrorText.h"
#include "platform/pictures/QtAdapters.h"
#include "transition/Stepping.h"
#include "transition/UpdateFrame.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Everything the command line sets. style -1 means none was given: parse refuses that for frame
// output, but sheet mode ignores style because it draws every one.
struct Options {
    QString oldPath, newPath, outDir, sheetPath;
    int style = -1;
    int step = 4;
    std::vector<int> progress;
    bool transition = false;
    bool reverse = false;
};

// Ends the process with status 2 from anywhere in parsing or rendering, so callers never get back
// a value that failed.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "disctool render: %s\n", qPrintable(message));
    std::exit(2);
}

// Both bounds are inclusive. With lo 0 and hi 100, '100' passes, while '101' fails and so does
// '5x', because toInt rejects trailing text.
int parseNumber(const QString& text, const char* what, int lo, int hi)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi)
        fail(QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'")
                 .arg(what)
                 .arg(lo)
                 .arg(hi)
                 .arg(text));
    return v;
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as this option's value and moves i past it, so a value that
        // looks like an option is not read again as one.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                fail(a + " needs a value");
            return args[++i];
        };
        if (a == "--old")
            o.oldPath = value();
        else if (a == "--new")
            o.newPath = value();
        else if (a == "--out")
            o.outDir = value();
        else if (a == "--sheet")
            o.sheetPath = value();
        else if (a == "--style")
            o.style = parseNumber(value(), "--style", 0, 255);
        else if (a == "--step")
            o.step = parseNumber(value(), "--step", 0, 65535);
        else if (a == "--progress") {
            // '--progress 0,50,100' gives three values, with spaces around each trimmed; a
            // repeated --progress appends to the ones already given.
            for (const QString& p : value().split(','))
                o.progress.push_back(parseNumber(p.trimmed(), "each --progress value", 0, 100));
        } else if (a == "--transition")
            o.transition = true;
        else if (a == "--reverse")
            o.reverse = true;
        else
            fail("unknown argument '" + a + "'");
    }
    if (o.newPath.isEmpty())
        fail("--new NEW is required");
    // Sheet mode needs only NEW and a single progress value. OLD is optional and style is ignored,
    // so the checks below are skipped.
    if (!o.sheetPath.isEmpty()) {
        if (o.progress.size() != 1)
            fail("--sheet needs exactly one --progress value");
        return o;
    }
    if (o.oldPath.isEmpty() || o.outDir.isEmpty() || o.style < 0)
        fail("--old, --new, --style and --out are required");
    // Exactly one mode must be chosen: giving both, or neither, makes the two sides equal.
    if (o.transition == !o.progress.empty())
        fail("give either --progress P1,P2,... or --transition");
    if (o.reverse && !o.transition)
        fail("--reverse goes with --transition");
    return o;
}

gfx::Bitmap load(const QString& path)
{
    // Reads the picture through the folder that holds it, as every disc reader reaches a file; any
    // load error ends the process.
    const FileArgument file = fileArgument(path);
    auto picture = platform::loadPicture(file.disc, file.name);
    if (!picture)
        fail(platform::errorText(picture));
    return std::move(*picture);
}

// Drives UpdateFrame the way the transition control does, one frame per value.
class FrameRenderer {
public:
    // Holds references to old and picture, so both must outlive the renderer. The screen is a copy
    // of old, which is where the first frame starts.
    FrameRenderer(const gfx::Bitmap& old, const gfx::Bitmap& picture, int style, int step)
        : m_old(old)
        , m_picture(picture)
        , m_screen(old)
    {
        m_ctx.oldScreen = &m_old;
        m_ctx.picture = &m_picture;
        m_ctx.screen = &m_screen;
        m_ctx.style = static_cast<uint8_t>(style);
        // The step goes through clampStep, so step() can differ from the --step value.
        m_ctx.step = transition::clampStep(step);
    }
    const gfx::Bitmap& frame(int progress)
    {
        // Truncated to a byte. parse keeps --progress within 0..100, and the transition loop takes
        // its values from nextProgress.
        m_ctx.progress = static_cast<uint8_t>(progress);
        transition::UpdateFrame(m_ctx);
        return m_screen;
    }
    uint8_t progress() const { return m_ctx.progress; }
    uint16_t step() const { return m_ctx.step; }

private:
    const gfx::Bitmap& m_old;
    const gfx::Bitmap& m_picture;
    gfx::Bitmap m_screen;
    transition::FrameContext m_ctx;
};

// Names a frame by its order and its progress, both zero-padded to three digits: index 2 at
// progress 50 gives 002-p050.png, so the names sort in the order the frames were drawn.
void writeFrame(const QDir& dir, int index, int progress, const gfx::Bitmap& frame)
{
    const QString name = QStringLiteral("%1-p%2.png")
                             .arg(index, 3, 10, QLatin1Char('0'))
                             .arg(progress, 3, 10, QLatin1Char('0'));
    if (!platform::savePng(frame, dir.filePath(name)))
        fail("cannot write " + dir.filePath(name));
}

int renderSheet(const Options& o)
{
    // Painting the labels needs a QGuiApplication; when no platform is set, the offscreen one lets
    // it run from a terminal without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "disctool";
    char* argv[] = { name, nullptr };
    QGuiApplication app(argc, argv);

    const gfx::Bitmap picture = load(o.newPath);
    // Without OLD, each style starts from a flat dark grey the size of NEW.
    gfx::Bitmap old = o.oldPath.isEmpty() ? gfx::Bitmap(picture.width(), picture.height(), { 40, 40, 48 })
                                          : load(o.oldPath);
    if (old.size() != picture.size())
        fail("OLD and NEW must have the same size");
    if (picture.isEmpty())
        fail("NEW has no pixels");

    constexpr int columns = 12, thumbWidth = 160, label = 18, gap = 6;
    // Thumbnails keep NEW's aspect ratio: 600*160/800 gives 120 rows for an 800x600 picture. The
    // height is at least 1 even for very wide pictures.
    const int thumbHeight = std::max(1, picture.height() * thumbWidth / picture.width());
    const int count = transition::LastStyle + 1;
    // Ceiling division, so a partly filled last row still counts: 30 styles over 12 columns would
    // take 3 rows.
    const int rows = (count + columns - 1) / columns;
    QImage sheet(columns * (thumbWidth + gap) + gap, rows * (thumbHeight + label + gap) + gap,
                 QImage::Format_RGB888);
    sheet.fill(QColor(24, 24, 28));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int style = 0; style < count; ++style) {
        // A fresh renderer for each style, so every thumbnail starts from OLD rather than from the
        // previous style's frame.
        FrameRenderer renderer(old, picture, style, o.step);
        const QImage frame = platform::toQImage(renderer.frame(o.progress.front()));
        const int x = gap + (style % columns) * (thumbWidth + gap);
        const int y = gap + (style / columns) * (thumbHeight + label + gap);
        painter.drawImage(QRect(x, y + label, thumbWidth, thumbHeight), frame);
        painter.setPen(QColor(230, 230, 230));
        painter.drawText(QRect(x, y, thumbWidth, label), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1  %2").arg(style).arg(transition::styleFamily(style)));
    }
    painter.end();
    if (!sheet.save(o.sheetPath, "PNG"))
        fail("cannot write " + o.sheetPath);
    std::printf("%s\n", qPrintable(o.sheetPath));
    return 0;
}

} // namespace

int renderCommand(const QStringList& args)
{
    const Options o = parse(args);
    if (!o.sheetPath.isEmpty())
        return renderSheet(o);

    const gfx::Bitmap picture = load(o.newPath);
    const gfx::Bitmap old = load(o.oldPath);
    if (old.size() != picture.size())
        fail(QStringLiteral("OLD is %1x%2 but NEW is %3x%4: they must have the same size")
                 .arg(old.width())
                 .arg(old.height())
                 .arg(picture.width())
                 .arg(picture.height()));
    QDir dir(o.outDir);
    if (!dir.exists() && !QDir().mkpath(o.outDir))
        fail("cannot create " + o.outDir);

    FrameRenderer renderer(old, picture, o.style, o.step);
    int index = 0;
    if (!o.transition) {
        for (int p : o.progress)
            writeFrame(dir, ++index, p, renderer.frame(p));
        return 0;
    }

    // Prepare moves Progress to its start value; a fresh control holds 0, so
    // only a reversed run draws a frame here.
    uint8_t progress = 0;
    // Reversed runs start at 100, so that value is drawn first; the progress the renderer actually
    // holds afterwards is what the loop steps from.
    const uint8_t start = o.reverse ? 100 : 0;
    if (start != progress) {
        writeFrame(dir, ++index, start, renderer.frame(start));
        progress = renderer.progress();
    }
    // Each step asks nextProgress for the value after the one the renderer actually reached, until
    // transitionFinished reports the run done for this direction.
    while (!transition::transitionFinished(progress, o.reverse)) {
        const uint8_t next = transition::nextProgress(progress, renderer.step(), o.reverse);
        writeFrame(dir, ++index, next, renderer.frame(next));
        // Style 0 jumps to 100; reversed, it would never reach 0.
        if (o.reverse && renderer.progress() > next)
            break;
        progress = renderer.progress();
    }
    return 0;
}
