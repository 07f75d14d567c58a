// Draws the program's icon: as SVG for the scalable size and as PNG files for
// the fixed ones, from one description of its shapes.
//   makeicon OUTDIR   writes OUTDIR/discfront.svg and OUTDIR/NxN/discfront.png

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// A disc on a 256-unit canvas: its face, a band of colour sweeping across it
// as a transition does, its rim and the hole.
struct Circle {
    // Centre and radius are in units of the 256-unit canvas.
    double cx, cy, r;
    QColor fill;
};
// Face, hub and hole share the centre (128, 128); the hub (40) is drawn before the hole (22), so
// the hole stays visible over it.
const Circle Face { 128, 128, 116, QColor(0x2b, 0x4a, 0x7e) };
const Circle Hole { 128, 128, 22, QColor(0xf4, 0xf4, 0xf4) };
const Circle Hub { 128, 128, 40, QColor(0xc9, 0xd3, 0xe0) };
// The band: a wedge of the face between two angles (degrees, counter-clockwise from 3 o'clock).
constexpr double BandFrom = 20, BandSpan = 80;
const QColor Band(0xed, 0xbf, 0x45);
const QColor Rim(0x1a, 0x2c, 0x4d);
// The rim is stroked on radius Face.r - RimWidth / 2 = 113, so its outer edge meets the face's
// edge at 116.
constexpr double RimWidth = 6;

// Shapes go in the same order as in png: face, band, rim, hub, hole, each later one covering the
// earlier.
QString svg()
{
    auto circle = [](const Circle& c, const QString& extra = {}) {
        return QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"%5/>\n")
            .arg(c.cx).arg(c.cy).arg(c.r).arg(c.fill.name(), extra);
    };
    // SVG's y axis points down, so the end points use cy - r·sin to turn counter-clockwise: at 20°
    // the start is about (237.0, 88.3).
    const double a0 = qDegreesToRadians(BandFrom), a1 = qDegreesToRadians(BandFrom + BandSpan);
    const double r = Face.r;
    // Arc flags 0 0 pick the small arc and the counter-clockwise sweep on screen, right for a span
    // under 180°.
    const QString wedge = QStringLiteral("  <path d=\"M %1 %2 L %3 %4 A %5 %5 0 0 0 %6 %7 Z\" fill=\"%8\"/>\n")
                              .arg(Face.cx).arg(Face.cy)
                              .arg(Face.cx + r * std::cos(a0)).arg(Face.cy - r * std::sin(a0))
                              .arg(r)
                              .arg(Face.cx + r * std::cos(a1)).arg(Face.cy - r * std::sin(a1))
                              .arg(Band.name());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n")
        + circle(Face) + wedge
        + QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" stroke=\"%4\" stroke-width=\"%5\"/>\n")
              .arg(Face.cx).arg(Face.cy).arg(Face.r - RimWidth / 2).arg(Rim.name()).arg(RimWidth)
        + circle(Hub) + circle(Hole) + QStringLiteral("</svg>\n");
}

QImage png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn in 256-unit coordinates and scaled; at 16 pixels the factor is 0.0625.
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    auto circle = [&p](const Circle& c) {
        p.setBrush(c.fill);
        p.drawEllipse(QPointF(c.cx, c.cy), c.r, c.r);
    };
    circle(Face);
    QPainterPath wedge;
    wedge.moveTo(Face.cx, Face.cy);
    // arcTo takes degrees counter-clockwise from 3 o'clock, the same convention as BandFrom, so no
    // flip is needed here.
    wedge.arcTo(QRectF(Face.cx - Face.r, Face.cy - Face.r, 2 * Face.r, 2 * Face.r), BandFrom, BandSpan);
    wedge.closeSubpath();
    p.setBrush(Band);
    p.drawPath(wedge);
    // The rim is only stroked; the pen is cleared again afterwards so hub and hole get no outline.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Rim, RimWidth));
    const double rr = Face.r - RimWidth / 2;
    p.drawEllipse(QPointF(Face.cx, Face.cy), rr, rr);
    p.setPen(Qt::NoPen);
    circle(Hub);
    circle(Hole);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeicon OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates OUTDIR itself when it is missing.
    out.mkpath(QStringLiteral("."));
    QFile file(out.filePath(QStringLiteral("discfront.svg")));
    // Exits 1 when the SVG cannot be opened or written.
    if (!file.open(QIODevice::WriteOnly) || file.write(svg().toUtf8()) < 0)
        return 1;
    // Each size goes into its own NxN folder, e.g. 48x48/discfront.png.
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        const QString dir = QStringLiteral("%1x%1").arg(size);
        out.mkpath(dir);
        // The first failed save stops the run with exit 1.
        if (!png(size).save(out.filePath(dir + QStringLiteral("/discfront.png")), "PNG"))
            return 1;
    }
    return 0;
}
