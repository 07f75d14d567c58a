#pragma once

#include "gfx/Bitmap.h"

#include <cstdint>
#include <functional>

namespace transition {

// The last style number that draws anything; higher numbers leave the old
// picture on screen.
constexpr uint8_t LastStyle = 122;

// Handler of the per-frame events: the new picture and the frame being built.
using CustomDrawHandler = std::function<void(const gfx::Bitmap& picture, gfx::Bitmap& screen)>;

// Everything one frame needs. The three bitmaps have the same size; the
// composer reads `oldScreen` and `picture` and rebuilds `screen`.
struct FrameContext {
    const gfx::Bitmap* oldScreen = nullptr;
    const gfx::Bitmap* picture = nullptr;
    gfx::Bitmap* screen = nullptr;
    uint8_t style = 51;
    uint16_t step = 4;
    uint8_t progress = 0; // 0..100; style 0 may set it to 100
    CustomDrawHandler onBeforeNewFrame;
    CustomDrawHandler onCustomDraw;
    CustomDrawHandler onAfterNewFrame;
    std::function<void(const gfx::Rect&)> invalidate; // a rectangle of `screen` changed
    std::function<void()> update;                     // repaint pending areas now
    // False once a handler has ended the frame (deleted the control, or ended
    // or restarted its transition): the composer then stops touching anything.
    std::function<bool()> alive;
    bool painting = false;
};

// Composes the frame for ctx.progress into ctx.screen.
void UpdateFrame(FrameContext& ctx);

// The family a style belongs to, for people choosing one.
const char* styleFamily(int style);

} // namespace transition
