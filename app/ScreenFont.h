#pragma once

#include <QFont>

// A face of the screens' layouts at a character height in pixels.
inline QFont screenFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
