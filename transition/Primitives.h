#pragma once

#include "gfx/Bitmap.h"
#include "gfx/Region.h"

#include <cstdint>

namespace transition {

// Stretch copy of `source` (clipped to the bitmap) into `target`, optionally
// mirrored. A mirrored side of the target runs from right + 1 to left - 1.
void MirrorCopy(gfx::Bitmap& canvas, gfx::Rect target, const gfx::Bitmap& bitmap,
                gfx::Rect source, bool mirrorHorizontally, bool mirrorVertically);

// Straight bars 5 pixels thick on a 10-pixel pitch. Row bars grow across the
// width with extent a, column bars down the height with extent b; an extent
// within `snap` of the side completes at once, an extent past the side fills
// the odd bars by the excess. Patterns 0..5; 0 adds nothing.
gfx::Region CreateBarsRgn(int32_t a, int32_t b, int32_t w, int32_t h, int32_t snap,
                          uint8_t rowPattern, uint8_t columnPattern,
                          const gfx::Rect& clip = gfx::Region::NoClip);

// Ragged bars whose ends jitter, drawn from the process-wide generator.
gfx::Region CreateJaggedBarsRgn(int32_t a, int32_t b, int32_t w, int32_t h, int32_t rowPattern,
                                int32_t columnPattern,
                                const gfx::Rect& clip = gfx::Region::NoClip);

gfx::Region CreateTriangleRgn(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                              int32_t y3, const gfx::Rect& clip = gfx::Region::NoClip);

// Every byte becomes ((100 - percent) * screen) div 100 + (percent * picture) div 100.
void BlendBitmaps(gfx::Bitmap& screen, const gfx::Bitmap& picture, uint8_t percent);
// The same, reading the screen's bytes from `old` instead (out may not alias).
void BlendInto(gfx::Bitmap& out, const gfx::Bitmap& old, const gfx::Bitmap& picture,
               uint8_t percent);

// Each screen pixel fetches the picture pixel that a rotation by `angle` about
// (cx, cy) brings to it; pixels that fetch from outside keep the old picture.
void RotateBitmap(gfx::Bitmap& screen, const gfx::Bitmap& picture, int32_t cx, int32_t cy,
                  double angle);
// The same with the kept pixels taken from `old` (out may not alias).
void RotateInto(gfx::Bitmap& out, const gfx::Bitmap& old, const gfx::Bitmap& picture, int32_t cx,
                int32_t cy, double angle);

} // namespace transition
