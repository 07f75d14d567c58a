/*
 * Paints the demo disc's pictures with QPainter: 800x600 screens for the menu, farewell, archive
 * and games pages, and 320x192 game thumbnails. Each full screen starts from a black canvas and
 * lays down the shared backdrop of a vertical gradient, soft glows and diagonal lines, then draws
 * its own text and shapes on top. Every font comes from one face, chosen by pixel size and weight.
 */
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

const QString Face = QStringLiteral("WenQuanYi Zen Hei");

QFont font(int px, bool bold = false)
{
    QFont f(Face);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

QImage canvas()
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// A night sky with soft rings: the disc's house style.
void backdrop(QPainter& p, QColor top, QColor bottom)
{
    QLinearGradient g(0, 0, 0, 600);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, 800, 600, g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 7; ++i) {
        // Seven glows step 90 pixels left from x 640 and cycle through three heights (120, 260,
        // 400), with radii growing by 12 from 140. Their white is only alpha 26 at the centre, so
        // overlapping glows brighten gently.
        QRadialGradient glow(QPointF(640 - i * 90, 120 + (i % 3) * 140), 140 + i * 12);
        glow.setColorAt(0, QColor(255, 255, 255, 26));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(glow);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(640 - i * 90, 120 + (i % 3) * 140), 140 + i * 12, 140 + i * 12);
    }
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int x = 0; x < 800; x += 40)
        p.drawLine(x, 560, x + 200, 600);
}

void title(QPainter& p, const QString& text, const QString& subtitle)
{
    p.setFont(font(40, true));
    // A drop shadow: the same text in translucent black, 3 pixels right and down, drawn under the
    // gold title.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(QRect(3, 43, 800, 60), Qt::AlignHCenter, text);
    p.setPen(QColor(255, 230, 140));
    p.drawText(QRect(0, 40, 800, 60), Qt::AlignHCenter, text);
    p.setFont(font(18));
    p.setPen(QColor(210, 230, 255));
    p.drawText(QRect(0, 105, 800, 30), Qt::AlignHCenter, subtitle);
}

void button(QPainter& p, const MenuButton& b, bool lit)
{
    QPainterPath path;
    // Inset 2 pixels inside the button's rectangle so the 2-pixel outline stays within it.
    path.addRoundedRect(QRectF(b.rect).adjusted(2, 2, -2, -2), 14, 14);
    QLinearGradient g(b.rect.topLeft(), b.rect.bottomLeft());
    // lit applies to every button in the call, so one image shows all of them in the orange
    // highlighted look or all in the dark blue one.
    if (lit) {
        g.setColorAt(0, QColor(255, 214, 90));
        g.setColorAt(1, QColor(230, 120, 20));
    } else {
        g.setColorAt(0, QColor(40, 80, 140, 220));
        g.setColorAt(1, QColor(20, 40, 90, 220));
    }
    p.setPen(QPen(lit ? QColor(255, 250, 210) : QColor(140, 180, 240), 2));
    p.setBrush(g);
    p.drawPath(path);
    p.setFont(font(26, true));
    p.setPen(lit ? QColor(90, 30, 0) : QColor(235, 245, 255));
    p.drawText(b.rect, Qt::AlignCenter, b.caption);
}

} // namespace

namespace pictures {

QImage menu(const QString& text, const QString& subtitle, const QVector<MenuButton>& buttons, bool lit)
{
    QImage image = canvas();
    QPainter p(&image);
    backdrop(p, QColor(8, 24, 60), QColor(20, 90, 120));
    title(p, text, subtitle);
    for (const MenuButton& b : buttons)
        button(p, b, lit);
    p.setFont(font(12));
    p.setPen(QColor(200, 220, 240));
    p.drawText(QRect(0, 570, 790, 20), Qt::AlignRight, QStringLiteral("演示光盘 · 用 discfront 制作"));
    return image;
}

QImage farewell()
{
    QImage image = canvas();
    QPainter p(&image);
    backdrop(p, QColor(50, 10, 40), QColor(200, 90, 60));
    p.setFont(font(64, true));
    p.setPen(QColor(255, 240, 200));
    p.drawText(QRect(0, 200, 800, 100), Qt::AlignHCenter, QStringLiteral("感谢您的使用"));
    p.setFont(font(24));
    p.drawText(QRect(0, 320, 800, 40), Qt::AlignHCenter, QStringLiteral("五年的文章，随时等您回来阅读"));
    p.setFont(font(16));
    p.setPen(QColor(255, 255, 255, 180));
    p.drawText(QRect(0, 520, 800, 30), Qt::AlignHCenter, QStringLiteral("点击任意处退出"));
    return image;
}

QImage archive()
{
    QImage image = canvas();
    QPainter p(&image);
    backdrop(p, QColor(10, 40, 70), QColor(30, 60, 90));
    // Light bars at the top and bottom and a white column on the left cover the backdrop, leaving
    // it visible only in the area between them.
    p.fillRect(0, 0, 800, 62, QColor(230, 235, 245));
    p.setFont(font(24, true));
    p.setPen(QColor(20, 50, 110));
    p.drawText(QRect(14, 14, 420, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("电子期刊 · 五年合订本"));
    p.setPen(QPen(QColor(20, 50, 110), 1));
    p.drawLine(440, 54, 792, 54);
    p.fillRect(6, 62, 158, 508, QColor(255, 255, 255));
    p.fillRect(0, 568, 800, 32, QColor(230, 235, 245));
    p.setFont(font(13));
    p.setPen(QColor(20, 50, 110));
    p.drawText(QRect(90, 574, 54, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("查找："));
    // The browser's white 返回 caption and its button sit on a dark plate:
    // white on the bar's light blue would be all but unreadable (1.1:1).
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 50, 110));
    // A dark rounded plate at the right end of the bottom bar.
    p.drawRoundedRect(QRectF(716, 571, 80, 26), 6, 6);
    return image;
}

QImage games()
{
    QImage image = canvas();
    QPainter p(&image);
    backdrop(p, QColor(20, 10, 60), QColor(10, 70, 60));
    p.setFont(font(44, true));
    p.setPen(QColor(255, 220, 120));
    p.drawText(QRect(60, 60, 700, 70), Qt::AlignLeft, QStringLiteral("游戏天地"));
    p.setFont(font(16));
    p.setPen(QColor(200, 230, 255));
    p.drawText(QRect(64, 130, 700, 30), Qt::AlignLeft, QStringLiteral("六款精选小游戏，点击左侧名称查看介绍"));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 220, 120), 2));
    p.setBrush(QColor(0, 0, 0, 90));
    // Three dark, translucent panels with gold outlines, at fixed positions on the 800x600 screen.
    p.drawRoundedRect(QRect(434, 215, 244, 153), 8, 8);
    p.drawRoundedRect(QRect(462, 366, 264, 166), 8, 8);
    p.drawRoundedRect(QRect(694, 236, 36, 122), 8, 8);
    return image;
}

QImage game(const QString& name, int seed)
{
    QImage image(320, 192, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 192);
    // seed sets the hues. The gradient starts at hue seed*57 mod 360 and ends 120 degrees further
    // on: seed 2 goes from hue 114 to hue 234.
    g.setColorAt(0, QColor::fromHsv((seed * 57) % 360, 160, 200));
    g.setColorAt(1, QColor::fromHsv((seed * 57 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv((seed * 31 + i * 29) % 360, 120, 255, 120));
        p.setPen(Qt::NoPen);
        // Twelve circles trace a looping path around the centre (160, 96), reaching 120 pixels
        // sideways and 60 up or down, with radii growing from 14 to 25. seed shifts the angle, so
        // each game gets its own pattern.
        const double a = i * 0.5 + seed;
        p.drawEllipse(QPointF(160 + 120 * std::cos(a), 96 + 60 * std::sin(a * 1.3)), 14 + i, 14 + i);
    }
    p.setFont(font(30, true));
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, name);
    return image;
}

} // namespace pictures
