/*
 * Builds test pictures: patternPicture stores each pixel's coordinates and the tag in its
 * channels, so pictures with different tags differ. solidPicture fills one colour throughout.
 */
#pragma once

#include "gfx/Bitmap.h"

// Pictures whose every pixel tells where it came from.
inline gfx::Bitmap patternPicture(int32_t w, int32_t h, uint8_t tag)
{
    gfx::Bitmap b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.setPixel(x, y, { static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                               static_cast<uint8_t>(tag ^ ((x >> 8) | ((y >> 8) << 4))) });
    return b;
}

inline gfx::Bitmap solidPicture(int32_t w, int32_t h, gfx::Color c)
{
    return gfx::Bitmap(w, h, c);
}
