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

// The source pixel that target pixel t shows when the extent (s, sw) is
// stretched onto (d, dw), sampling at pixel centres; a negative extent runs
// from its origin backwards (a mirror). Nothing when t is outside the target.
std::optional<int64_t> sample(int64_t t, int64_t d, int64_t dw, int64_t s, int64_t sw)
{
    const int64_t dn = std::llabs(dw), sn = std::llabs(sw);
    if (dn == 0 || sn == 0)
        return std::nullopt;
    const int64_t lo = dw > 0 ? d : d + dw + 1;
    if (t < lo || t >= lo + dn)
        return std::nullopt;
    const int64_t i = dw > 0 ? t - d : d - t;
    const int64_t j = (2 * i + 1) * sn / (2 * dn);
    return sw > 0 ? s + j : s - j;
}

// One stretch copy of S of the picture onto D of the frame, as the drawing
// surface does it: clipped to the frame, source pixels inside the picture.
void stretch(gfx::Bitmap& frame, const gfx::Bitmap& picture, const Box& D, const Box& S)
{
    for (int64_t y = 0; y < frame.height(); ++y)
        for (int64_t x = 0; x < frame.width(); ++x) {
            const auto sx = sample(x, D.l, D.r - D.l, S.l, S.r - S.l);
            const auto sy = sample(y, D.t, D.b - D.t, S.t, S.b - S.t);
            if (sx && sy && *sx >= 0 && *sx < picture.width() && *sy >= 0 && *sy < picture.height())
                frame.setPixel(int(x), int(y), picture.pixel(int(*sx), int(*sy)));
        }
}

// The mirrored copy of the primitives: the source kept inside the picture,
// the target turned round its own edges (one pixel beyond each).
void mirrorCopy(gfx::Bitmap& frame, const gfx::Bitmap& picture, Box D, Box S, bool horizontally, bool vertically)
{
    S = { std::max<int64_t>(S.l, 0), std::max<int64_t>(S.t, 0), std::min<int64_t>(S.r, picture.width()),
          std::min<int64_t>(S.b, picture.height()) };
    if (horizontally)
        D = { D.r + 1, D.t, D.l - 1, D.b };
    if (vertically)
        D = { D.l, D.b + 1, D.r, D.t - 1 };
    stretch(frame, picture, D, S);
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

// The styles of several pieces: every piece but the last is copied at once
// (also at 0%); the last is the tail's, as for the one-copy styles.
struct Piece {
    Box d, s;
    bool mirrorH = false, mirrorV = false;
};
using Pieces = std::function<std::vector<Piece>(int64_t W, int64_t H, int64_t PW, int64_t PH)>;

// The fold width of styles 14 and 31 (front at X of L), and of 15 and 32.
int64_t foldFromStart(int64_t L, int64_t X)
{
    if (X < L / 5)
        return half(X);
    if (L < L / 5 + X)
        return half(L - X);
    return L / 10;
}
int64_t foldFromEnd(int64_t L, int64_t X)
{
    const int64_t K = L - X;
    if (L < L / 5 + K)
        return half(X);
    if (K < L / 5)
        return half(K);
    return L / 10;
}

std::vector<std::pair<int, Pieces>> severalPieces()
{
    using V = std::vector<Piece>;
    std::vector<std::pair<int, Pieces>> rows;
    rows.push_back({ 12, [](auto W, auto H, auto PW, auto) {
                        return V { { { 0, 0, half(PW) + 1, H }, { 0, 0, half(PW) + 1, H } },
                                   { { W - half(PW) - 1, 0, W, H }, { W - half(PW) - 1, 0, W, H } } };
                    } });
    rows.push_back({ 13, [](auto W, auto H, auto PW, auto) {
                        return V { { { 0, 0, half(PW) + 1, H }, { 0, 0, half(W) + 1, H } },
                                   { { W - half(PW) - 1, 0, W, H }, { half(W), 0, W, H } } };
                    } });
    rows.push_back({ 14, [](auto W, auto H, auto PW, auto) {
                        const int64_t E = foldFromStart(W, PW);
                        return V { { { PW, 0, PW + E, H }, { PW + E, 0, PW + 2 * E, H }, true },
                                   { { 0, 0, PW, H }, { 0, 0, PW, H } } };
                    } });
    rows.push_back({ 15, [](auto W, auto H, auto PW, auto) {
                        const int64_t E = foldFromEnd(W, PW), K = W - PW;
                        return V { { { K - E, 0, K, H }, { K - 2 * E, 0, K - E, H }, true }, { { K, 0, W, H }, { K, 0, W, H } } };
                    } });
    rows.push_back({ 16, [](auto W, auto H, auto PW, auto) {
                        return V { { { 0, 0, PW, H }, { 0, 0, PW, H } }, { { PW, 0, W, H }, { PW, 0, PW + W / 20, H } } };
                    } });
    rows.push_back({ 17, [](auto W, auto H, auto PW, auto) {
                        const int64_t K = W - PW;
                        return V { { { K, 0, W, H }, { K, 0, W, H } }, { { 0, 0, K, H }, { K - W / 20, 0, K, H } } };
                    } });
    rows.push_back({ 29, [](auto W, auto H, auto, auto PH) {
                        return V { { { 0, 0, W, half(PH) + 1 }, { 0, 0, W, half(PH) + 1 } },
                                   { { 0, H - half(PH) - 1, W, H }, { 0, H - half(PH) - 1, W, H } } };
                    } });
    rows.push_back({ 30, [](auto W, auto H, auto, auto PH) {
                        return V { { { 0, 0, W, half(PH) + 1 }, { 0, 0, W, half(H) + 1 } },
                                   { { 0, H - half(PH) - 1, W, H }, { 0, half(H), W, H } } };
                    } });
    rows.push_back({ 31, [](auto W, auto H, auto, auto PH) {
                        const int64_t E = foldFromStart(H, PH);
                        return V { { { 0, PH, W, PH + E }, { 0, PH + E, W, PH + 2 * E }, false, true },
                                   { { 0, 0, W, PH }, { 0, 0, W, PH } } };
                    } });
    rows.push_back({ 32, [](auto W, auto H, auto, auto PH) {
                        const int64_t E = foldFromEnd(H, PH), K = H - PH;
                        return V { { { 0, K - E, W, K }, { 0, K - 2 * E, W, K - E }, false, true }, { { 0, K, W, H }, { 0, K, W, H } } };
                    } });
    rows.push_back({ 33, [](auto W, auto H, auto, auto PH) {
                        return V { { { 0, 0, W, PH }, { 0, 0, W, PH } }, { { 0, PH, W, H }, { 0, PH, W, PH + H / 20 } } };
                    } });
    rows.push_back({ 34, [](auto W, auto H, auto, auto PH) {
                        const int64_t K = H - PH;
                        return V { { { 0, K, W, H }, { 0, K, W, H } }, { { 0, 0, W, K }, { 0, K - H / 20, W, K } } };
                    } });
    rows.push_back({ 54, [](auto W, auto H, auto PW, auto PH) {
                        return V { { { 0, 0, W, half(PH) }, { 0, 0, W, half(PH) } },
                                   { { 0, H - half(PH), W, H }, { 0, H - half(PH), W, H } },
                                   { { 0, 0, half(PW), H }, { 0, 0, half(PW), H } },
                                   { { W - half(PW), 0, W, H }, { W - half(PW), 0, W, H } } };
                    } });
    rows.push_back({ 55, [](auto W, auto H, auto PW, auto PH) {
                        const Box a { 0, 0, half(PW) + 1, half(PH) + 1 }, b { 0, H - half(PH) - 1, half(PW) + 1, H },
                            c { W - half(PW) - 1, H - half(PH) - 1, W, H }, d { W - half(PW) - 1, 0, W, half(PH) + 1 };
                        return V { { a, a }, { b, b }, { c, c }, { d, d } };
                    } });
    rows.push_back({ 56, [](auto W, auto H, auto PW, auto PH) {
                        return V { { { 0, 0, half(PW) + 1, half(PH) + 1 }, { 0, 0, half(W) + 1, half(H) + 1 } },
                                   { { 0, H - half(PH), half(PW) + 1, H }, { 0, half(H) + 1, half(W) + 1, H } },
                                   { { W - half(PW), H - half(PH), W, H }, { half(W) + 1, half(H) + 1, W, H } },
                                   { { W - half(PW), 0, W, half(PH) + 1 }, { half(W) + 1, 0, W, half(H) + 1 } } };
                    } });
    rows.push_back({ 57, [](auto W, auto H, auto PW, auto PH) {
                        return V { { { half(PW - W), 0, half(PW) + 1, half(H) + 1 }, { 0, 0, half(W) + 1, half(H) + 1 } },
                                   { { half(W) - 1, half(PH - H), W, half(PH) + 1 }, { half(W) - 1, 0, W, half(H) + 1 } },
                                   { { W - half(PW), half(H) - 1, W + half(W - PW), H }, { half(W) + 1, half(H) - 1, W, H } },
                                   { { 0, H - half(PH), half(W) + 1, H + half(H - PH) }, { 0, half(H) + 1, half(W) + 1, H } } };
                    } });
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
    stretch(frame, picture, D, S);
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

TEST(StyleGuard, SeveralPieceStylesMatchTheCatalogueAtEveryStage)
{
    const std::pair<int, int> sizes[] = { { 61, 47 }, { 47, 61 } };
    const int stages[] = { 0, 1, 2, 10, 19, 33, 50, 77, 85, 98, 99, 100 };
    for (const auto& [w, h] : sizes) {
        const gfx::Bitmap old = coded(w, h, 91), picture = coded(w, h, 7);
        for (const auto& [style, pieces] : severalPieces())
            for (const int P : stages) {
                gfx::Bitmap screen(w, h);
                transition::FrameContext ctx;
                ctx.oldScreen = &old;
                ctx.picture = &picture;
                ctx.screen = &screen;
                ctx.style = static_cast<uint8_t>(style);
                ctx.step = 4;
                ctx.progress = static_cast<uint8_t>(P);
                transition::UpdateFrame(ctx);

                const int64_t W = w, H = h;
                const int64_t PW = H > W ? mulDiv(mulDiv(H, P, 100), W, H) : mulDiv(W, P, 100);
                const int64_t PH = H > W ? mulDiv(H, P, 100) : mulDiv(PW, H, W);
                gfx::Bitmap expected = old;
                const std::vector<Piece> list = pieces(W, H, PW, PH);
                for (size_t i = 0; i + 1 < list.size(); ++i) {
                    if (list[i].mirrorH || list[i].mirrorV)
                        mirrorCopy(expected, picture, list[i].d, list[i].s, list[i].mirrorH, list[i].mirrorV);
                    else
                        stretch(expected, picture, list[i].d, list[i].s);
                }
                if (P == 100)
                    expected = picture;
                else if (P != 0)
                    stretch(expected, picture, list.back().d, list.back().s);

                int wrong = 0, firstX = -1, firstY = -1;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (!(screen.pixel(x, y) == expected.pixel(x, y)) && wrong++ == 0) {
                            firstX = x;
                            firstY = y;
                        }
                EXPECT_EQ(wrong, 0) << "style " << style << " at " << P << "% on " << w << "x" << h << ": " << wrong
                                    << " pixels, first at " << firstX << "," << firstY;
            }
    }
}
