// Any style, step, progress and picture size through the frame composer,
// with handlers that scribble on the frame: no fault, and the frame keeps its
// size. (Changed areas may reach past the frame, as a piece sliding in from
// outside does; the control clips them.)
#include "transition/UpdateFrame.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 70);
    const int32_t h = in.ConsumeIntegralInRange<int32_t>(0, 70);
    const gfx::Bitmap oldScreen(w, h, { 10, 20, 30 });
    const gfx::Bitmap picture(w, h, { 200, 100, 50 });
    gfx::Bitmap screen(w, h, { 1, 2, 3 });

    transition::FrameContext ctx;
    ctx.oldScreen = &oldScreen;
    ctx.picture = &picture;
    ctx.screen = &screen;
    ctx.style = in.ConsumeIntegral<uint8_t>();
    ctx.step = in.ConsumeIntegralInRange<uint16_t>(1, 100);
    ctx.painting = in.ConsumeBool();
    const bool handlers = in.ConsumeBool();
    const bool customDraw = in.ConsumeBool();
    if (handlers) {
        ctx.onBeforeNewFrame = [](const gfx::Bitmap&, gfx::Bitmap& s) { s.fill({ 9, 9, 9 }); };
        ctx.onAfterNewFrame = [](const gfx::Bitmap&, gfx::Bitmap& s) {
            if (!s.isEmpty())
                s.setPixel(0, 0, { 255, 255, 255 });
        };
    }
    if (customDraw)
        ctx.onCustomDraw = [](const gfx::Bitmap& p, gfx::Bitmap& s) { s.draw(p); };
    ctx.invalidate = [](const gfx::Rect&) {};
    ctx.update = [] {};
    // A few frames of one transition, in the order the control asks for them.
    while (in.remaining_bytes() > 0) {
        ctx.progress = in.ConsumeIntegralInRange<uint8_t>(0, 100);
        transition::UpdateFrame(ctx);
        if (screen.width() != w || screen.height() != h || ctx.progress > 100)
            std::abort();
    }
    return 0;
}
