#pragma once

#include "Bitmap.h"
#include "Region.h"

#include <cstring>

namespace gfx {

// Draws `src` unscaled at (0, 0) of `dst`, but only through `clip`.
void drawThroughRegion(Bitmap& dst, const Bitmap& src, const Region& clip);

// Draws `inside` through `clip` and `outside` everywhere else, writing each
// pixel of `dst` once. All three bitmaps must have the same size.
void drawSplitByRegion(Bitmap& dst, const Bitmap& inside, const Bitmap& outside,
                       const Region& clip);

// Copies the pixels at the byte offsets offsets[0 .. n - 1] of `in` into n
// consecutive pixels of `out`. All but the last move four bytes at once: the
// fourth lands on the next pixel, which is written after it, and rows carry
// slack for the load. The last does not touch the pixel beyond.
inline void gatherPixels(uint8_t* out, const uint8_t* in, const int32_t* offsets, size_t n)
{
    if (n == 0)
        return;
    for (size_t i = 0; i + 1 < n; ++i) {
        uint32_t v;
        std::memcpy(&v, in + offsets[i], 4);
        std::memcpy(out + 3 * i, &v, 4);
    }
    std::memcpy(out + 3 * (n - 1), in + offsets[n - 1], 3);
}

// Writes the pixels of `area` of `src` as 32-bit words 0xffRRGGBB (what
// 32-bit screens and images hold) into `dst`, whose rows are `dstStride`
// bytes apart, each pixel (x, y) landing at (x + dx, y + dy). The caller
// makes sure the target rectangle lies inside `dst`.
void convertToXrgb32(const Bitmap& src, Rect area, uint8_t* dst, size_t dstStride, int32_t dx,
                     int32_t dy);

// Copies the source area at (sx, sy) with extents (sw, sh) of `src` into the
// target area at (dx, dy) with extents (dw, dh) of `dst`, nearest neighbour.
// A negative extent runs leftwards (upwards) from its origin and covers the
// pixels origin + extent + 1 .. origin; when the signs of the two extents
// differ the copy is mirrored. Pixels outside either bitmap are skipped.
void stretchCopy(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Bitmap& src,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh);

// The same with rectangles: width and height are right - left and
// bottom - top, so a rectangle with right < left has a negative extent.
inline void stretchCopy(Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& s)
{
    stretchCopy(dst, d.left, d.top, d.width(), d.height(), src, s.left, s.top, s.width(),
                s.height());
}

} // namespace gfx
