#pragma once

// The one place where our geometry and pictures meet Qt's.

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"

#include <QImage>
#include <QRect>

#include <cstring>

namespace platform {

inline QRect toQRect(const gfx::Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// A QImage that shares the bitmap's pixels; valid while the bitmap lives and
// keeps its size.
inline QImage toQImage(const gfx::Bitmap& b)
{
    if (b.isEmpty())
        return {};
    return QImage(b.scanLine(0), b.width(), b.height(), static_cast<qsizetype>(b.stride()),
                  QImage::Format_BGR888);
}

inline gfx::Bitmap fromQImage(const QImage& image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    gfx::Bitmap b(bgr.width(), bgr.height());
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(b.scanLine(y), bgr.constScanLine(y), 3 * static_cast<size_t>(bgr.width()));
    return b;
}

} // namespace platform
