// Every frame of the one-copy styles held to a deliberately simple model
// written from the catalogue's table: each pixel of the frame is either the
// old picture's, or the new picture's pixel that the style's rectangles map
// it to. Nothing here is shared with the composer, so a faster composer that
// slides a picture from the wrong side, or draws it at half height, fails.

#include "transition/UpdateFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

struct Box {
    int64_t l, t, r, b;
};

// The table's arithmetic, written out again: MulDiv rounds a half away from
// zero; half() truncates towards zero.
int64_t mulDiv(int64_t m, int64_t n, int64_t d)
{
    if (d == 0)
        return -1;
    const int64_t p = m * n;
    const int64_t q = (std::llabs(p) * 2 + std::llabs(d)) / (2 * std::llabs(d));
    return (p < 0) != (d < 0) ? -q : q;
}
int64_t half(int64_t v) { return v / 2; }

// The pixel of an extent [s, s + sn) that target pixel t of [d, d + dn)
// shows, sampling at pixel centres; nothing when t is outside the target.
std::optional<int64_t> sample(int64_t t, int64_t d, int64_t dn, int64_t s, int64_t sn)
{
    if (dn <= 0 || t < d || t >= d + dn)
        return std::nullopt;
    return s + (2 * (t - d) + 1) * sn / (2 * dn);
}

using Rects = std::function<std::pair<Box, Box>(int64_t W, int64_t H, int64_t PW, int64_t PH)>;

struct OneCopy {
    int style;
    Rects rects; // D and S
};

const Box All { 0, 0, 0, 0 }; // stands for (0, 0, W, H)

std::vector<OneCopy> catalogue()
{
    auto whole = [](int64_t W, int64_t H) { return Box { 0, 0, W, H }; };
    std::vector<OneCopy> rows;
    auto add = [&](int style, std::function<Box(int64_t, int64_t, int64_t, int64_t)> d,
                   std::function<Box(int64_t, int64_t, int64_t, int64_t)> s) {
        rows.push_back({ style, [d, s](int64_t W, int64_t H, int64_t PW, int64_t PH) {
                            return std::pair { d(W, H, PW, PH), s(W, H, PW, PH) };
                        } });
    };
    using B = Box;
    auto W_ = [whole](int64_t W, int64_t H, int64_t, int64_t) { return whole(W, H); };
    // Horizontal.
    add(1, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; }, W_);
    add(2, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; }, W_);
    add(3, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, 2 * W - PW, H }; }, W_);
    add(4, [](auto W, auto H, auto PW, auto) { return B { PW - W, 0, PW, H }; }, W_);
    add(5, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; }, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; });
    add(6, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; }, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; });
    add(7, [](auto W, auto H, auto PW, auto) { return B { 0, 0, 2 * W - PW, H }; }, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; });
    add(8, [](auto W, auto H, auto PW, auto) { return B { PW - W, 0, W, H }; }, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; });
    add(9, [](auto W, auto H, auto PW, auto) { return B { PW - W, 0, 2 * W - PW, H }; },
        [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; });
    add(10, [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; }, W_);
    add(11, [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; },
        [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; });
    // Vertical.
    add(18, [](auto W, auto H, auto, auto PH) { return B { 0, H - PH, W, H }; }, W_);
    add(19, [](auto W, auto, auto, auto PH) { return B { 0, 0, W, PH }; }, W_);
    add(20, [](auto W, auto H, auto, auto PH) { return B { 0, H - PH, W, 2 * H - PH }; }, W_);
    add(21, [](auto W, auto H, auto, auto PH) { return B { 0, PH - H, W, PH }; }, W_);
    add(22, [](auto W, auto, auto, auto PH) { return B { 0, 0, W, PH }; }, [](auto W, auto, auto, auto PH) { return B { 0, 0, W, PH }; });
    add(23, [](auto W, auto H, auto, auto PH) { return B { 0, H - PH, W, H }; }, [](auto W, auto H, auto, auto PH) { return B { 0, H - PH, W, H }; });
    add(24, [](auto W, auto H, auto, auto PH) { return B { 0, 0, W, 2 * H - PH }; }, [](auto W, auto, auto, auto PH) { return B { 0, 0, W, PH }; });
    add(25, [](auto W, auto H, auto, auto PH) { return B { 0, PH - H, W, H }; }, [](auto W, auto H, auto, auto PH) { return B { 0, H - PH, W, H }; });
    add(26, [](auto W, auto H, auto, auto PH) { return B { 0, PH - H, W, 2 * H - PH }; },
        [](auto W, auto H, auto, auto PH) { return B { 0, half(H - PH), W, half(H + PH) }; });
    add(27, [](auto W, auto H, auto, auto PH) { return B { 0, half(H - PH), W, half(H + PH) }; }, W_);
    add(28, [](auto W, auto H, auto, auto PH) { return B { 0, half(H - PH), W, half(H + PH) }; },
        [](auto W, auto H, auto, auto PH) { return B { 0, half(H - PH), W, half(H + PH) }; });
    // Corners and centre.
    add(35, [](auto W, auto H, auto PW, auto PH) { return B { W - PW, H - PH, W, H }; }, W_);
    add(36, [](auto W, auto, auto PW, auto PH) { return B { W - PW, 0, W, PH }; }, W_);
    add(37, [](auto, auto, auto PW, auto PH) { return B { 0, 0, PW, PH }; }, W_);
    add(38, [](auto, auto H, auto PW, auto PH) { return B { 0, H - PH, PW, H }; }, W_);
    add(39, [](auto W, auto H, auto PW, auto PH) { return B { W - PW, H - PH, 2 * W - PW, 2 * H - PH }; }, W_);
    add(40, [](auto W, auto H, auto PW, auto PH) { return B { W - PW, PH - H, 2 * W - PW, PH }; }, W_);
    add(41, [](auto W, auto H, auto PW, auto PH) { return B { PW - W, PH - H, PW, PH }; }, W_);
    add(42, [](auto W, auto H, auto PW, auto PH) { return B { PW - W, H - PH, PW, 2 * H - PH }; }, W_);
    add(43, [](auto, auto, auto PW, auto PH) { return B { 0, 0, PW, PH }; }, [](auto, auto, auto PW, auto PH) { return B { 0, 0, PW, PH }; });
    add(44, [](auto, auto H, auto PW, auto PH) { return B { 0, H - PH, PW, H }; }, [](auto, auto H, auto PW, auto PH) { return B { 0, H - PH, PW, H }; });
    add(45, [](auto W, auto H, auto PW, auto PH) { return B { W - PW, H - PH, W, H }; },
        [](auto W, auto H, auto PW, auto PH) { return B { W - PW, H - PH, W, H }; });
    add(46, [](auto W, auto, auto PW, auto PH) { return B { W - PW, 0, W, PH }; }, [](auto W, auto, auto PW, auto PH) { return B { W - PW, 0, W, PH }; });
    add(47, [](auto W, auto H, auto PW, auto PH) { return B { 0, 0, 2 * W - PW, 2 * H - PH }; }, [](auto, auto, auto PW, auto PH) { return B { 0, 0, PW, PH }; });
    add(48, [](auto W, auto H, auto PW, auto PH) { return B { 0, PH - H, 2 * W - PW, H }; },
        [](auto, auto H, auto PW, auto PH) { return B { 0, H - PH, PW, H }; });
    add(49, [](auto W, auto H, auto PW, auto PH) { return B { PW - W, PH - H, W, H }; },
        [](auto W, auto H, auto PW, auto PH) { return B { W - PW, H - PH, W, H }; });
    add(50, [](auto W, auto H, auto PW, auto PH) { return B { PW - W, 0, W, 2 * H - PH }; },
        [](auto W, auto, auto PW, auto PH) { return B { W - PW, 0, W, PH }; });
    add(51, [](auto W, auto H, auto PW, auto PH) { return B { PW - W, PH - H, 2 * W - PW, 2 * H - PH }; },
        [](auto W, auto H, auto PW, auto PH) { return B { half(W - PW), half(H - PH), half(W + PW), half(H + PH) }; });
    add(52, [](auto W, auto H, auto PW, auto PH) { return B { half(W - PW), half(H - PH), half(W + PW), half(H + PH) }; }, W_);
    add(53, [](auto W, auto H, auto PW, auto PH) { return B { half(W - PW), half(H - PH), half(W + PW), half(H + PH) }; },
        [](auto W, auto H, auto PW, auto PH) { return B { half(W - PW), half(H - PH), half(W + PW), half(H + PH) }; });
    (void)All;
    return rows;
}

gfx::Bitmap coded(int w, int h, int seed)
{
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, { uint8_t(x * 4 + seed), uint8_t(y * 5 + seed), uint8_t((x * 7 + y * 3) ^ seed) });
    return b;
}

gfx::Bitmap model(const OneCopy& row, const gfx::Bitmap& old, const gfx::Bitmap& picture, int P)
{
    const int64_t W = picture.width(), H = picture.height();
    int64_t PW, PH;
    if (H > W) {
        PH = mulDiv(H, P, 100);
        PW = mulDiv(PH, W, H);
    } else {
        PW = mulDiv(W, P, 100);
        PH = mulDiv(PW, H, W);
    }
    gfx::Bitmap frame = old;
    if (P == 100)
        return picture;
    if (P == 0)
        return frame;
    const auto [D, S] = row.rects(W, H, PW, PH);
    for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < W; ++x) {
            const auto sx = sample(x, D.l, D.r - D.l, S.l, S.r - S.l);
            const auto sy = sample(y, D.t, D.b - D.t, S.t, S.b - S.t);
            if (sx && sy && *sx >= 0 && *sx < W && *sy >= 0 && *sy < H)
                frame.setPixel(int(x), int(y), picture.pixel(int(*sx), int(*sy)));
        }
    return frame;
}

} // namespace

TEST(StyleGuard, OneCopyStylesMatchTheCatalogueAtEveryStage)
{
    const std::pair<int, int> sizes[] = { { 61, 47 }, { 47, 61 } };
    const int stages[] = { 0, 1, 2, 33, 50, 77, 98, 99, 100 };
    for (const auto& [w, h] : sizes) {
        const gfx::Bitmap old = coded(w, h, 91), picture = coded(w, h, 7);
        for (const OneCopy& row : catalogue())
            for (const int P : stages) {
                gfx::Bitmap screen(w, h);
                transition::FrameContext ctx;
                ctx.oldScreen = &old;
                ctx.picture = &picture;
                ctx.screen = &screen;
                ctx.style = static_cast<uint8_t>(row.style);
                ctx.step = 4;
                ctx.progress = static_cast<uint8_t>(P);
                transition::UpdateFrame(ctx);
                const gfx::Bitmap expected = model(row, old, picture, P);
                int wrong = 0, firstX = -1, firstY = -1;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (!(screen.pixel(x, y) == expected.pixel(x, y)) && wrong++ == 0) {
                            firstX = x;
                            firstY = y;
                        }
                EXPECT_EQ(wrong, 0) << "style " << row.style << " at " << P << "% on " << w << "x" << h << ": first at "
                                    << firstX << "," << firstY;
            }
    }
}
