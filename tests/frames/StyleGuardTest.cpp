// Every style's frames held to a deliberately simple model written from the
// catalogue's tables and the primitives' definitions: each pixel of a frame is
// the old picture's, or the new picture's pixel that the style's rectangles
// map it to, or the new picture's where its centre lies in the style's region,
// or what the cross-fade and rotation formulas give. Nothing here is shared
// with the composer, so a faster composer that slides a picture from the
// wrong side, swaps two bar patterns or draws at half height fails.

#include "support/RegionModel.h"
#include "transition/Random.h"
#include "transition/UpdateFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// An edge-exclusive rectangle in pixel coordinates. l and t are the first column and row inside
// it, and r and b are the first outside, so its width is r - l. Any edge may lie off the frame or
// be negative.
struct Box {
    int64_t l, t, r, b;
};

// The table's arithmetic, written out again: MulDiv rounds a half away from
// zero; half() truncates towards zero.
int64_t mulDiv(int64_t m, int64_t n, int64_t d)
{
    // A zero divisor gives -1 instead of dividing. progressed only divides by W or H, and neither
    // is zero for the sizes tested here.
    if (d == 0)
        return -1;
    const int64_t p = m * n;
    // The magnitude is rounded to nearest with halves upwards, then the sign is restored.
    // mulDiv(61, 33, 100) is (4026 + 100) / 200 = 20, mulDiv(1, 50, 100) is 1, and mulDiv(-1, 50,
    // 100) is -1.
    const int64_t q = (std::llabs(p) * 2 + std::llabs(d)) / (2 * std::llabs(d));
    return (p < 0) != (d < 0) ? -q : q;
}
// Plain integer division, so half(-3) is -1, not -2. The tables apply it to W - PW and to PW - W
// alike.
int64_t half(int64_t v) { return v / 2; }

// The progressed width and height: the longer side first, the other after it.
struct Progressed {
    // The progressed width and height in pixels: 0 and 0 at 0%, W and H at 100%.
    int64_t PW, PH;
};
Progressed progressed(int64_t W, int64_t H, int P)
{
    // The longer side is scaled from P and the shorter one is derived from it, which keeps the
    // aspect. For 61x47 at 33%, PW = 20 and PH = mulDiv(20, 47, 61) = 15. For 47x61 the two are
    // swapped. A square goes through the second branch.
    if (H > W) {
        const int64_t PH = mulDiv(H, P, 100);
        return { mulDiv(PH, W, H), PH };
    }
    const int64_t PW = mulDiv(W, P, 100);
    return { PW, mulDiv(PW, H, W) };
}

// The source pixel that target pixel t shows when the extent (s, sw) is
// stretched onto (d, dw), sampling at pixel centres; a negative extent runs
// from its origin backwards (a mirror). Nothing when t is outside the target.
std::optional<int64_t> sample(int64_t t, int64_t d, int64_t dw, int64_t s, int64_t sw)
{
    const int64_t dn = std::llabs(dw), sn = std::llabs(sw);
    // An empty target or source maps nothing.
    if (dn == 0 || sn == 0)
        return std::nullopt;
    // lo is the lowest target pixel covered. A mirrored target with d = 10 and dw = -10 covers
    // pixels 1 to 10, and pixel 10, its origin, takes the first source pixel.
    const int64_t lo = dw > 0 ? d : d + dw + 1;
    if (t < lo || t >= lo + dn)
        return std::nullopt;
    const int64_t i = dw > 0 ? t - d : d - t;
    // Sampling takes the centre of target pixel i, (i + 0.5) / dn of the way along, scales it to
    // the source and floors it. With dn = 10, sn = 20 and t = 3, j = 7 * 20 / 20 = 7. With equal
    // extents, j is always i.
    const int64_t j = (2 * i + 1) * sn / (2 * dn);
    // A negative source extent walks back from s, so s itself is the first source pixel taken.
    return sw > 0 ? s + j : s - j;
}

// One stretch copy of S of the picture onto D of the frame, as the drawing
// surface does it: clipped to the frame, source pixels inside the picture.
void stretch(gfx::Bitmap& frame, const gfx::Bitmap& picture, const Box& D, const Box& S)
{
    // Every frame pixel is tried, so D may lie partly or wholly off the frame. Pixels that sample
    // nothing, or sample outside the picture, keep what the frame already holds. That is how the
    // part not yet revealed keeps the old picture.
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
    // Clamping S to the picture narrows the source while D stays the same, so a source strip
    // hanging off the picture is squeezed rather than cut.
    S = { std::max<int64_t>(S.l, 0), std::max<int64_t>(S.t, 0), std::min<int64_t>(S.r, picture.width()),
          std::min<int64_t>(S.b, picture.height()) };
    // Swapping the ends with one pixel to spare makes the extent negative. For D.l = 20 and D.r =
    // 26, the target runs from 27 back to 19 and covers columns 20 to 27. Column 27 takes the
    // first source column.
    if (horizontally)
        D = { D.r + 1, D.t, D.l - 1, D.b };
    // This is applied after the horizontal swap when both flags are set; the several-piece table
    // sets only one.
    if (vertically)
        D = { D.l, D.b + 1, D.r, D.t - 1 };
    stretch(frame, picture, D, S);
}

using Rects = std::function<std::pair<Box, Box>(int64_t W, int64_t H, int64_t PW, int64_t PH)>;

// One row of the one-copy catalogue. The frame is the old picture with a single stretch of S of
// the new picture onto D, drawn only once P is above 0.
struct OneCopy {
    int style;
    // D first, then S, both computed from W, H, PW and PH.
    Rects rects; // D and S
};


// Builds every one-copy style's D and S as functions of the frame size and the progressed size. A
// D that runs past the frame slides the picture in from that side. A D equal to S uncovers the
// picture in place. A whole-picture S on a small D squeezes the picture.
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
    // Ignores the progressed size, so the whole picture is always the source.
    auto W_ = [whole](int64_t W, int64_t H, int64_t, int64_t) { return whole(W, H); };
    // Horizontal.
    add(1, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; }, W_);
    // Style 2 squeezes the whole picture into the left PW columns; style 1, above it, squeezes it
    // into the right PW columns.
    add(2, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; }, W_);
    // Style 3 keeps the picture at full size and clips it. At 33% of 61 columns, D runs from 41 to
    // 81, so frame columns 41 to 60 show picture columns 0 to 19, and the picture's left edge
    // enters from the right.
    add(3, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, 2 * W - PW, H }; }, W_);
    // Style 4 is the same slide from the left: frame column 0 shows picture column W - PW.
    add(4, [](auto W, auto H, auto PW, auto) { return B { PW - W, 0, PW, H }; }, W_);
    // Equal D and S copy the strip unscaled, so the picture is uncovered where it will finally
    // sit.
    add(5, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; }, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; });
    add(6, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; }, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; });
    // Style 7 stretches the PW revealed columns across 2W - PW target columns, which narrows to W
    // at 100%. Style 8 does the same from the right.
    add(7, [](auto W, auto H, auto PW, auto) { return B { 0, 0, 2 * W - PW, H }; }, [](auto, auto H, auto PW, auto) { return B { 0, 0, PW, H }; });
    add(8, [](auto W, auto H, auto PW, auto) { return B { PW - W, 0, W, H }; }, [](auto W, auto H, auto PW, auto) { return B { W - PW, 0, W, H }; });
    // Style 9 widens a centred source slice past both frame edges. At 100%, both D and S are the
    // whole picture.
    add(9, [](auto W, auto H, auto PW, auto) { return B { PW - W, 0, 2 * W - PW, H }; },
        [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; });
    // Style 10 squeezes the whole picture into a centred strip, and style 11 uncovers that strip
    // in place. Because half truncates, W = 61 at 33% gives columns 20 to 39, one column left of
    // true centre.
    add(10, [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; }, W_);
    add(11, [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; },
        [](auto W, auto H, auto PW, auto) { return B { half(W - PW), 0, half(W + PW), H }; });
    // Vertical.
    add(18, [](auto W, auto H, auto, auto PH) { return B { 0, H - PH, W, H }; }, W_);
    // Styles 18 to 28 repeat styles 1 to 11 on rows, with H and PH in place of W and PW.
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
    // Styles 35 to 38 squeeze the whole picture into a corner. Styles 39 to 42 slide it in from a
    // corner, 43 to 46 uncover a corner in place, and 47 to 50 stretch from a corner. Styles 51 to
    // 53 use the centre as 9 to 11 do.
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
    return rows;
}

// The styles of several pieces: every piece but the last is copied at once
// (also at 0%); the last is the tail's, as for the one-copy styles.
struct Piece {
    // d and s work as in a one-copy row. Either mirror flag sends the piece through mirrorCopy
    // instead of stretch.
    Box d, s;
    bool mirrorH = false, mirrorV = false;
};
using Pieces = std::function<std::vector<Piece>(int64_t W, int64_t H, int64_t PW, int64_t PH)>;

// The fold width of styles 14 and 31 (front at X of L), and of 15 and 32.
int64_t foldFromStart(int64_t L, int64_t X)
{
    // For L = 61, L / 5 is 12. A front before 12 folds half its distance (X = 5 gives 2). A front
    // past 49 folds half of what is left (X = 55 gives 3). In between, the fold is L / 10 = 6.
    if (X < L / 5)
        return half(X);
    if (L < L / 5 + X)
        return half(L - X);
    return L / 10;
}
int64_t foldFromEnd(int64_t L, int64_t X)
{
    // K is the distance still to go, so the same cases are measured from the far end. X = 5 (K =
    // 56) gives half(5) = 2, and X = 55 (K = 6) gives 3.
    const int64_t K = L - X;
    if (L < L / 5 + K)
        return half(X);
    if (K < L / 5)
        return half(K);
    return L / 10;
}

// Lists each several-piece style with a function that returns its pieces in drawing order. A later
// piece overwrites an earlier one where they overlap.
std::vector<std::pair<int, Pieces>> severalPieces()
{
    using V = std::vector<Piece>;
    std::vector<std::pair<int, Pieces>> rows;
    // Style 12 uncovers a left and a right strip in place, each half(PW) + 1 wide, so at 100% they
    // share column 30. At 0% the left strip is one column wide, and because it is not the last
    // piece it already shows picture column 0.
    rows.push_back({ 12, [](auto W, auto H, auto PW, auto) {
                        return V { { { 0, 0, half(PW) + 1, H }, { 0, 0, half(PW) + 1, H } },
                                   { { W - half(PW) - 1, 0, W, H }, { W - half(PW) - 1, 0, W, H } } };
                    } });
    // Style 13 squeezes the left half(W) + 1 picture columns into the left strip, and the right
    // half into the right strip.
    rows.push_back({ 13, [](auto W, auto H, auto PW, auto) {
                        return V { { { 0, 0, half(PW) + 1, H }, { 0, 0, half(W) + 1, H } },
                                   { { W - half(PW) - 1, 0, W, H }, { half(W), 0, W, H } } };
                    } });
    // Style 14 draws an E-wide fold just right of the uncovered part, then the uncovered part at
    // full scale. For W = 61 at 33%, PW = 20 and E = 6, so frame columns 27 down to 20 show
    // picture columns 26 up to 31, mirrored.
    rows.push_back({ 14, [](auto W, auto H, auto PW, auto) {
                        const int64_t E = foldFromStart(W, PW);
                        return V { { { PW, 0, PW + E, H }, { PW + E, 0, PW + 2 * E, H }, true },
                                   { { 0, 0, PW, H }, { 0, 0, PW, H } } };
                    } });
    rows.push_back({ 15, [](auto W, auto H, auto PW, auto) {
                        // Style 15 folds from the right: K = W - PW columns stay old, the fold
                        // ends at K, and the tail uncovers columns K to W in place.
                        const int64_t E = foldFromEnd(W, PW), K = W - PW;
                        return V { { { K - E, 0, K, H }, { K - 2 * E, 0, K - E, H }, true }, { { K, 0, W, H }, { K, 0, W, H } } };
                    } });
    rows.push_back({ 16, [](auto W, auto H, auto PW, auto) {
                        // Style 16 uncovers the left PW columns and smears the next W / 20 picture
                        // columns (3 for W = 61) over the rest of the frame. Style 17 does the
                        // same from the right.
                        return V { { { 0, 0, PW, H }, { 0, 0, PW, H } }, { { PW, 0, W, H }, { PW, 0, PW + W / 20, H } } };
                    } });
    rows.push_back({ 17, [](auto W, auto H, auto PW, auto) {
                        const int64_t K = W - PW;
                        return V { { { K, 0, W, H }, { K, 0, W, H } }, { { 0, 0, K, H }, { K - W / 20, 0, K, H } } };
                    } });
    rows.push_back({ 29, [](auto W, auto H, auto, auto PH) {
                        // Styles 29 to 34 repeat styles 12 to 17 on rows.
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
                        // Style 54 uncovers, in place, top and bottom bands half(PH) deep and left
                        // and right bands half(PW) wide, without the extra pixel the other pieces
                        // add.
                        return V { { { 0, 0, W, half(PH) }, { 0, 0, W, half(PH) } },
                                   { { 0, H - half(PH), W, H }, { 0, H - half(PH), W, H } },
                                   { { 0, 0, half(PW), H }, { 0, 0, half(PW), H } },
                                   { { W - half(PW), 0, W, H }, { W - half(PW), 0, W, H } } };
                    } });
    rows.push_back({ 55, [](auto W, auto H, auto PW, auto PH) {
                        // Style 55 uncovers the four corners in place, each half(PW) + 1 by
                        // half(PH) + 1.
                        const Box a { 0, 0, half(PW) + 1, half(PH) + 1 }, b { 0, H - half(PH) - 1, half(PW) + 1, H },
                            c { W - half(PW) - 1, H - half(PH) - 1, W, H }, d { W - half(PW) - 1, 0, W, half(PH) + 1 };
                        return V { { a, a }, { b, b }, { c, c }, { d, d } };
                    } });
    rows.push_back({ 56, [](auto W, auto H, auto PW, auto PH) {
                        // Style 56 squeezes each picture quadrant into the matching corner.
                        return V { { { 0, 0, half(PW) + 1, half(PH) + 1 }, { 0, 0, half(W) + 1, half(H) + 1 } },
                                   { { 0, H - half(PH), half(PW) + 1, H }, { 0, half(H) + 1, half(W) + 1, H } },
                                   { { W - half(PW), H - half(PH), W, H }, { half(W) + 1, half(H) + 1, W, H } },
                                   { { W - half(PW), 0, W, half(PH) + 1 }, { half(W) + 1, 0, W, half(H) + 1 } } };
                    } });
    rows.push_back({ 57, [](auto W, auto H, auto PW, auto PH) {
                        // Style 57 slides each quadrant in. half(PW - W) is negative before 100%,
                        // so the top-left quadrant enters from beyond the left edge. At 100% it
                        // sits at {0, 0, half(W) + 1, half(H) + 1}.
                        return V { { { half(PW - W), 0, half(PW) + 1, half(H) + 1 }, { 0, 0, half(W) + 1, half(H) + 1 } },
                                   { { half(W) - 1, half(PH - H), W, half(PH) + 1 }, { half(W) - 1, 0, W, half(H) + 1 } },
                                   { { W - half(PW), half(H) - 1, W + half(W - PW), H }, { half(W) + 1, half(H) - 1, W, H } },
                                   { { 0, H - half(PH), half(W) + 1, H + half(H - PH) }, { 0, half(H) + 1, half(W) + 1, H } } };
                    } });
    return rows;
}

// Builds a test picture whose colours encode position. Red 4x + seed differs for every column
// below 64, and green 5y + seed (modulo 256) differs for every row below 256, so a pixel taken
// from the wrong place shows. The seeds 91 and 7 differ by 84 in red, so the old and new pictures
// never agree at any pixel.
gfx::Bitmap coded(int w, int h, int seed)
{
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, { uint8_t(x * 4 + seed), uint8_t(y * 5 + seed), uint8_t((x * 7 + y * 3) ^ seed) });
    return b;
}

// The composer's frame for a style at one stage.
gfx::Bitmap compose(int style, const gfx::Bitmap& old, const gfx::Bitmap& picture, int P)
{
    // The old picture and the new one are always made the same size here, because the model reads
    // both at the same coordinates.
    gfx::Bitmap screen(picture.width(), picture.height());
    transition::FrameContext ctx;
    ctx.oldScreen = &old;
    ctx.picture = &picture;
    ctx.screen = &screen;
    ctx.style = static_cast<uint8_t>(style);
    // The model takes no step, so only progress varies between frames.
    ctx.step = 4;
    ctx.progress = static_cast<uint8_t>(P);
    transition::UpdateFrame(ctx);
    return screen;
}

// How many pixels of two frames differ (only where `checked` says), and the first of them.
struct Differences {
    // x and y stay -1 when no checked pixel differs.
    int count = 0, x = -1, y = -1;
};
Differences differences(const gfx::Bitmap& a, const gfx::Bitmap& b,
                        const std::function<bool(int, int)>& checked = [](int, int) { return true; })
{
    Differences d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (checked(x, y) && !(a.pixel(x, y) == b.pixel(x, y)) && d.count++ == 0) {
                d.x = x;
                d.y = y;
            }
    return d;
}

} // namespace

namespace {

// Pixels the new picture shows through, for the region styles.
using Inside = std::function<bool(int64_t x, int64_t y)>;

// Boxes are half-open, so a pixel on r or b is outside. An empty list contains nothing.
bool inAny(const std::vector<Box>& boxes, int64_t x, int64_t y)
{
    for (const Box& b : boxes)
        if (x >= b.l && x < b.r && y >= b.t && y < b.b)
            return true;
    return false;
}

// Straight bars, 5 pixels thick on a 10-pixel pitch, as the primitives define them.
std::vector<Box> bars(int64_t A, int64_t B, int64_t W, int64_t H, int64_t J, int rowPattern, int columnPattern)
{
    std::vector<Box> out;
    if (rowPattern) {
        // Once A passes W, the bars of the first pass are drawn whole (rows y - 5 to y) and the
        // gaps between them fill. For style 60 at 77% of 61, A = 94, so each stripe gets {0, y -
        // 5, 61, y} and {28, y, 61, y + 5}.
        const bool second = A > W;
        int64_t a = A;
        // Running to H + 5 lets the last stripe reach past the bottom when H is not a multiple of
        // 10; the part beyond the frame covers nothing.
        for (int64_t y = second ? 5 : 0; y < H + 5; y += 10) {
            if (second) {
                out.push_back({ 0, y - 5, W, y });
                // In the second pass, pattern 4 fills from the right and pattern 5 from the left,
                // the reverse of their first pass. Pattern 3 gets no second band; its rows all
                // pass an extent of PW, which never exceeds W.
                if (rowPattern == 1 || rowPattern == 4)
                    out.push_back({ 2 * W - A, y, W, y + 5 });
                else if (rowPattern == 2 || rowPattern == 5)
                    out.push_back({ 0, y, A - W, y + 5 });
                continue;
            }
            // A bar within J of the full width is drawn full. With W = 61 and J = 3, A = 59
            // becomes 61, while A = 58 stays.
            if (a + J > W)
                a = W;
            // Patterns 1 and 5 grow from the right and 2 and 4 from the left. Pattern 3 alternates
            // a right-growing and a left-growing bar in 5-row stripes.
            if (rowPattern == 1 || rowPattern == 5)
                out.push_back({ W - a, y, W, y + 5 });
            else if (rowPattern == 2 || rowPattern == 4)
                out.push_back({ 0, y, a, y + 5 });
            else {
                out.push_back({ W - a, y, W, y + 5 });
                out.push_back({ 0, y + 5, a, y + 10 });
            }
        }
    }
    if (columnPattern) {
        // Columns repeat the rows with x, H and B in place of y, W and A. A style with both adds
        // both sets, so its region is their union.
        const bool second = B > H;
        int64_t b = B;
        for (int64_t x = second ? 5 : 0; x < W + 5; x += 10) {
            if (second) {
                out.push_back({ x - 5, 0, x, H });
                if (columnPattern == 1 || columnPattern == 4)
                    out.push_back({ x, 2 * H - B, x + 5, H });
                else if (columnPattern == 2 || columnPattern == 5)
                    out.push_back({ x, 0, x + 5, B - H });
                continue;
            }
            if (b + J > H)
                b = H;
            if (columnPattern == 1 || columnPattern == 5)
                out.push_back({ x, H - b, x + 5, H });
            else if (columnPattern == 2 || columnPattern == 4)
                out.push_back({ x, 0, x + 5, b });
            else {
                out.push_back({ x, H - b, x + 5, H });
                out.push_back({ x + 5, 0, x + 10, b });
            }
        }
    }
    return out;
}

// The generator of the ragged bars, written out again from its definition.
struct Generator {
    uint32_t state;
    int64_t next(int64_t n)
    {
        // The state advances on every call, even when n is 0 and the result is fixed at 0, so the
        // number of calls matters as much as the values returned.
        state = state * 134775813u + 1u;
        // The top 32 bits of state times n scale the state into 0 to n - 1.
        return n <= 0 ? 0 : int64_t((uint64_t(state) * uint64_t(n)) >> 32);
    }
};

std::vector<Box> jagged(Generator& g, int64_t A, int64_t B, int64_t W, int64_t H, int rowPattern, int columnPattern)
{
    std::vector<Box> out;
    if (rowPattern) {
        // The jitter bound Q is W / 7 while the front is short of the edge: 8 for W = 61, so r1 -
        // r2 ranges from -7 to 7. Once the front reaches the edge, Q is 0 and the draws still
        // happen but return 0.
        const int64_t Q = A < W ? W / 7 : 0;
        for (int64_t y = 0; y < H; y += 5) {
            // Each 5-row band reaches H % 5 rows further and overlaps the next. For H = 47, the
            // last band starts at row 45 and ends at 52, past the frame.
            const int64_t bottom = y + 5 + H % 5;
            // The draw order must follow the composer's, since both start from one seed: two draws
            // per row, two more for patterns 3 and 4, and every row before any column.
            const int64_t r1 = g.next(Q), r2 = g.next(Q);
            if (rowPattern == 1)
                out.push_back({ W - A + r1 - r2, y, W, bottom });
            else if (rowPattern == 2)
                out.push_back({ 0, y, A + r1 - r2, bottom });
            else {
                const int64_t r3 = g.next(Q), r4 = g.next(Q);
                if (rowPattern == 3) {
                    // Pattern 3 grows from the centre both ways. Pattern 4 grows in from both
                    // edges, each side covering half the extent.
                    out.push_back({ half(W - A + r1 - r2), y, half(W), bottom });
                    out.push_back({ half(W), y, half(W + A + r3 - r4), bottom });
                } else {
                    out.push_back({ W - half(A + r1 - r2), y, W, bottom });
                    out.push_back({ 0, y, half(A + r3 - r4), bottom });
                }
            }
        }
    }
    if (columnPattern) {
        const int64_t Q = B < H ? H / 7 : 0;
        for (int64_t x = 0; x < W; x += 5) {
            const int64_t right = x + 5 + W % 5;
            const int64_t r1 = g.next(Q), r2 = g.next(Q);
            if (columnPattern == 1)
                out.push_back({ x, H - B + r1 - r2, right, H });
            else if (columnPattern == 2)
                out.push_back({ x, 0, right, B + r1 - r2 });
            else {
                const int64_t r3 = g.next(Q), r4 = g.next(Q);
                if (columnPattern == 3) {
                    out.push_back({ x, half(H - B + r1 - r2), right, half(H) });
                    out.push_back({ x, half(H), right, half(H + B + r3 - r4) });
                } else {
                    out.push_back({ x, H - half(B + r1 - r2), right, H });
                    out.push_back({ x, 0, right, half(B + r3 - r4) });
                }
            }
        }
    }
    return out;
}

using Tri = std::vector<gfx::Point>;
Tri tri(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3)
{
    // The corners are narrowed to 32 bits; the triangles here reach at most twice the frame size.
    return { { int32_t(x1), int32_t(y1) }, { int32_t(x2), int32_t(y2) }, { int32_t(x3), int32_t(y3) } };
}
bool inAnyTriangle(const std::vector<Tri>& tris, int64_t x, int64_t y)
{
    for (const Tri& t : tris)
        if (model::insidePolygon(t, x + 0.5, y + 0.5))
            return true;
    return false;
}

// The region of a style at one stage, or nothing for the styles not modelled here.
std::optional<Inside> regionOf(int style, int64_t W, int64_t H, int64_t PW, int64_t PH, int64_t J, Generator& g)
{
    // Both helpers copy the shapes into the function they return, which outlives this call.
    auto boxes = [](std::vector<Box> b) -> Inside { return [b](int64_t x, int64_t y) { return inAny(b, x, y); }; };
    auto tris = [](std::vector<Tri> t) -> Inside { return [t](int64_t x, int64_t y) { return inAnyTriangle(t, x, y); }; };
    struct BarRow {
        int style;
        bool twice; // the extent is twice the progressed one
        // snap passes J so that nearly full bars are drawn full. Without it J is 0, and no bar
        // snaps, since those rows never give an A above W.
        bool snap;
        // The bars() patterns for rows and columns, 0 for none.
        int rows, columns;
        // Which progressed extent feeds A and B; the other is passed as 0.
        bool horizontal, vertical;
    };
    static const BarRow barRows[] = {
        { 60, true, true, 1, 0, true, false },  { 61, true, true, 2, 0, true, false },  { 62, true, true, 4, 0, true, false },
        { 63, true, true, 5, 0, true, false },  { 64, false, false, 3, 0, true, false }, { 71, true, true, 0, 1, false, true },
        { 72, true, true, 0, 2, false, true },  { 73, true, true, 0, 4, false, true },  { 74, true, true, 0, 5, false, true },
        { 75, false, false, 0, 3, false, true }, { 86, true, true, 1, 1, true, true },   { 87, true, true, 1, 2, true, true },
        { 88, true, true, 2, 1, true, true },   { 89, true, true, 2, 2, true, true },   { 90, true, true, 4, 4, true, true },
        { 91, true, true, 4, 5, true, true },   { 92, true, true, 5, 4, true, true },   { 93, true, true, 5, 5, true, true },
        { 94, false, true, 1, 3, true, true },  { 95, false, true, 2, 3, true, true },  { 96, false, true, 3, 1, true, true },
        { 97, false, true, 3, 2, true, true },  { 98, false, false, 3, 3, true, true },
    };
    for (const BarRow& r : barRows)
        if (r.style == style) {
            // Style 61 at 33% of 61x47 has A = 2 * 20 = 40 and J = 3, so every row bar covers
            // columns 0 to 39.
            const int64_t k = r.twice ? 2 : 1;
            return boxes(bars(r.horizontal ? k * PW : 0, r.vertical ? k * PH : 0, W, H, r.snap ? J : 0, r.rows, r.columns));
        }
    // Style 99 shows the new picture only where the bars growing from the right and bottom overlap
    // those growing from the left and top.
    if (style == 99) {
        const auto a = bars(2 * PW, 2 * PH, W, H, J, 1, 1), b = bars(2 * PW, 2 * PH, W, H, J, 2, 2);
        return [a, b](int64_t x, int64_t y) { return inAny(a, x, y) && inAny(b, x, y); };
    }
    struct JaggedRow {
        int style, rows, columns;
    };
    static const JaggedRow jaggedRows[] = {
        { 65, 1, 0 }, { 66, 2, 0 }, { 67, 3, 0 }, { 68, 4, 0 }, { 76, 0, 1 }, { 77, 0, 2 }, { 78, 0, 3 }, { 79, 0, 4 },
        { 100, 1, 1 }, { 101, 1, 2 }, { 102, 2, 1 }, { 103, 2, 2 }, { 104, 1, 3 }, { 105, 2, 3 }, { 106, 3, 1 },
        { 107, 3, 2 }, { 108, 3, 3 }, { 109, 4, 4 },
    };
    // Only the patterns in use get an extent. The generator is shared, so building a ragged region
    // consumes draws.
    for (const JaggedRow& r : jaggedRows)
        if (r.style == style)
            return boxes(jagged(g, r.rows ? PW : 0, r.columns ? PH : 0, W, H, r.rows, r.columns));
    switch (style) {
    // The corner triangles have legs 2PW and 2PH, so their long side reaches the far corner
    // exactly at 100%.
    case 110: return tris({ tri(0, 0, 2 * PW, 0, 0, 2 * PH) });
    case 111: return tris({ tri(W, 0, W - 2 * PW, 0, W, 2 * PH) });
    case 112: return tris({ tri(0, H, 2 * PW, H, 0, H - 2 * PH) });
    case 113: return tris({ tri(W, H, W - 2 * PW, H, W, H - 2 * PH) });
    // Style 114 grows one triangle from the left edge, widening to the bottom, and one from the
    // right edge, widening to the top. Style 115 does the same from the top and bottom edges.
    case 114: return tris({ tri(0, H, 0, 0, PW, H), tri(W, H, W, 0, W - PW, 0) });
    case 115: return tris({ tri(W, 0, 0, 0, W, PH), tri(W, H, 0, H, 0, H - PH) });
    case 116:
        // Style 116 uses four triangles that meet at the centre, each with a PW- or PH-long base
        // along one edge.
        return tris({ tri(half(W), half(H), 0, H, 0, H - PH), tri(0, 0, PW, 0, half(W), half(H)),
                      tri(W - PW, H, half(W), half(H), W, H), tri(half(W), half(H), W, 0, W, PH) });
    case 117: {
        std::vector<Tri> grid;
        // At 50% of 61x47, PW = 31, so each of the 100 triangles has legs a = 6 and b = mulDiv(6,
        // 47, 61) = 5. They are set at columns k * 61 / 10: 0, 6, 12 and so on up to 54.
        const int64_t a = PW / 5, b = mulDiv(PW / 5, H, W);
        for (int64_t i = 0; i < 10; ++i)
            for (int64_t k = 0; k < 10; ++k) {
                const int64_t x = k * W / 10, y = i * H / 10;
                grid.push_back(tri(x, y, x + a, y, x, y + b));
            }
        return tris(grid);
    }
    // The rounded fronts, and the styles handled before regions, give nothing.
    default: return std::nullopt;
    }
}

// A rounded rectangle (corners quarter ellipses of ew x eh, reduced to the
// rectangle), grown by `by` pixels all round: whether a point lies inside.
bool inRoundRect(const Box& r, int64_t ew, int64_t eh, double by, double px, double py)
{
    const double l = r.l - by, t = r.t - by, rr = r.r + by, b = r.b + by;
    if (px < l || px >= rr || py < t || py >= b)
        return false;
    // Each corner radius is half the requested ellipse, capped at the box's size and grown with
    // it. For style 84 at 50% of 61x47, the box is 62 wide and ew = 55, so a = 27.5 + by.
    const double a = std::min<double>(std::max<int64_t>(ew, 0), double(r.r - r.l)) / 2 + by;
    const double c = std::min<double>(std::max<int64_t>(eh, 0), double(r.b - r.t)) / 2 + by;
    // A radius of zero or less leaves a plain rectangle, already tested above.
    if (a <= 0 || c <= 0)
        return true;
    // The point is compared with the nearest point of the inner rectangle on which the corner
    // ellipses are centred. Along the straight sides that nearest point is the point itself, so
    // the distance is 0.
    const double cx = px < l + a ? l + a : px > rr - a ? rr - a : px;
    const double cy = py < t + c ? t + c : py > b - c ? b - c : py;
    const double dx = (px - cx) / a, dy = (py - cy) / c;
    return dx * dx + dy * dy <= 1;
}

// The rounded fronts: a pixel whose centre lies more than a pixel inside or
// outside the curve must be the new or the old picture; the pixels along the
// curve are the drawing surface's to decide.
std::optional<std::pair<Box, std::pair<int64_t, int64_t>>> roundFront(int style, int64_t W, int64_t H, int64_t PW, int64_t PH)
{
    using R = std::pair<Box, std::pair<int64_t, int64_t>>;
    switch (style) {
    // Style 58's box reaches far past the left, top and bottom, so only its right side crosses the
    // frame. That side is a half-ellipse W deep, with its tip at column 2PW. Styles 59, 69 and 70
    // are the same front from the right, top and bottom.
    case 58: return R { { -2 * W, -5, 2 * PW, H + 5 }, { 2 * W, 2 * W } };
    case 59: return R { { W - 2 * PW, -5, 3 * W, H + 5 }, { 2 * W, 2 * W } };
    case 69: return R { { -5, -2 * H, W + 5, 2 * PH }, { 2 * H, 2 * H } };
    case 70: return R { { -5, H - 2 * PH, W + 5, 3 * H }, { 2 * H, 2 * H } };
    // Styles 80 to 83 grow from a corner in the same way, curving on both free sides.
    case 80: return R { { -2 * W, -2 * H, 2 * PW, 2 * PH }, { 2 * W, 2 * H } };
    case 81: return R { { W - 2 * PW, -2 * H, 3 * W, 2 * PH }, { 2 * W, 2 * H } };
    case 82: return R { { -2 * W, H - 2 * PH, 2 * PW, 3 * H }, { 2 * W, 2 * H } };
    case 83: return R { { W - 2 * PW, H - 2 * PH, 3 * W, 3 * H }, { 2 * H, 2 * H } };
    // Style 84 grows a 2PW by 2PH box from the centre, with ellipse axes 9/10 of its sides. Style
    // 85 shrinks a box from beyond the frame down to the centre, reaching zero size at 100%.
    case 84: return R { { half(W) - PW, half(H) - PH, half(W) + PW, half(H) + PH }, { 9 * PW / 5, 9 * PH / 5 } };
    case 85:
        return R { { PW - half(W), PH - half(H), half(3 * W) - PW, half(3 * H) - PH }, { 9 * (W - PW) / 5, 9 * (H - PH) / 5 } };
    default: return std::nullopt;
    }
}

// The pixel styles, as the primitives define them.
void blend(gfx::Bitmap& frame, const gfx::Bitmap& picture, int p)
{
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const gfx::Color a = frame.pixel(x, y), b = picture.pixel(x, y);
            // Each term is truncated on its own. p = 33 mixing 200 with 100 gives 67 * 200 / 100 +
            // 33 * 100 / 100 = 134 + 33 = 167. At p = 100 the result is the new pixel exactly.
            auto mix = [p](int s, int t) { return uint8_t((100 - p) * s / 100 + p * t / 100); };
            frame.setPixel(x, y, { mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b) });
        }
}

void rotate(gfx::Bitmap& frame, const gfx::Bitmap& picture, int64_t cx, int64_t cy, int P)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    // The angle falls from a quarter turn at 0% to none at 100%. It is rounded to double before
    // its sine and cosine are taken, and that precision matters because a source coordinate near a
    // half can round either way.
    const double angle = static_cast<double>(static_cast<long double>(100 - P) * pi / static_cast<long double>(200.0f));
    const long double s = std::sin(static_cast<long double>(angle)), c = std::cos(static_cast<long double>(angle));
    for (int64_t y = 0; y < frame.height(); ++y)
        for (int64_t x = 0; x < frame.width(); ++x) {
            const long double dx = x - cx, dy = y - cy;
            // Each target pixel's offset from the pivot is turned by the angle to find its source,
            // rounded by llrint. At an angle of 0, every pixel takes its own.
            const int64_t sx = cx + std::llrint(dx * c - dy * s), sy = cy + std::llrint(dx * s + dy * c);
            // A source that falls off the picture leaves the old pixel, which fills the part the
            // turned picture has not yet covered.
            if (sx >= 0 && sx < frame.width() && sy >= 0 && sy < frame.height())
                frame.setPixel(int(x), int(y), picture.pixel(int(sx), int(sy)));
        }
}

} // namespace

namespace {

// The frame the catalogue asks for, for every style but the rounded fronts
// (nothing for those): the one-copy and several-piece tables, the regions
// and the pixel styles, with the ragged bars drawing from `g`.
std::optional<gfx::Bitmap> expectedFrame(int style, const gfx::Bitmap& old, const gfx::Bitmap& picture, int P, Generator& g)
{
    const int64_t W = picture.width(), H = picture.height();
    const auto [PW, PH] = progressed(W, H, P);
    // J, the snap distance for the bars, is 4/90 of the longer side: 3 for both 61x47 and 47x61.
    const int64_t J = mulDiv(std::max(W, H), 4, 90);
    // Style 0 shows the new picture at every stage, and every style shows it at 100%; a style
    // above transition::LastStyle shows the old picture instead.
    if (style == 0 || P == 100) {
        // Jagged styles still draw from the generator at 100%.
        if (P == 100 && style >= 58 && style <= 117)
            regionOf(style, W, H, PW, PH, J, g);
        return style > transition::LastStyle ? old : picture;
    }
    // At any stage, a style above transition::LastStyle leaves the old picture.
    if (style > transition::LastStyle)
        return old;
    gfx::Bitmap frame = old;
    for (const OneCopy& row : catalogue())
        if (row.style == style) {
            // At 0% the copy is skipped, so nothing of the new picture shows.
            if (P != 0) {
                const auto [D, S] = row.rects(W, H, PW, PH);
                stretch(frame, picture, D, S);
            }
            return frame;
        }
    for (const auto& [number, pieces] : severalPieces())
        if (number == style) {
            const std::vector<Piece> list = pieces(W, H, PW, PH);
            // Every piece but the last is drawn at every stage, 0% included.
            for (size_t i = 0; i + 1 < list.size(); ++i) {
                if (list[i].mirrorH || list[i].mirrorV)
                    mirrorCopy(frame, picture, list[i].d, list[i].s, list[i].mirrorH, list[i].mirrorV);
                else
                    stretch(frame, picture, list[i].d, list[i].s);
            }
            if (P != 0)
                stretch(frame, picture, list.back().d, list.back().s);
            return frame;
        }
    // Style 118 cross-fades the whole frame by P percent.
    if (style == 118) {
        blend(frame, picture, P);
        return frame;
    }
    if (style >= 119) {
        // The pivot sits one pixel outside a corner: (-1, -1) for style 119, (-1, H) for 120, (W,
        // -1) for 121, and (W, H) for the others.
        rotate(frame, picture, style == 119 || style == 120 ? -1 : W, style == 119 || style == 121 ? -1 : H, P);
        return frame;
    }
    // The region is built even at 0%, so the ragged bars draw from the generator at every stage. A
    // style with no region makes the whole expectation nothing.
    const auto inside = regionOf(style, W, H, PW, PH, J, g);
    if (!inside)
        return std::nullopt;
    if (P != 0)
        for (int64_t y = 0; y < H; ++y)
            for (int64_t x = 0; x < W; ++x)
                if ((*inside)(x, y))
                    frame.setPixel(int(x), int(y), picture.pixel(int(x), int(y)));
    return frame;
}

} // namespace

namespace {

// One landscape and one portrait size, so progressed takes each of its branches.
const std::pair<int, int> Sizes[] = { { 61, 47 }, { 47, 61 } };

// Every style of the list at every stage, on both picture shapes, against
// the model; the ragged bars start from the same generator state each time.
void expectModelled(const std::vector<int>& styles, const std::vector<int>& stages)
{
    for (const auto& [w, h] : Sizes) {
        const gfx::Bitmap old = coded(w, h, 91), picture = coded(w, h, 7);
        for (const int style : styles)
            for (const int P : stages) {
                // The generator and the composer's random state are reset for every frame, so each
                // stage is checked on its own from the same draws.
                Generator g { 12345u };
                const auto expected = expectedFrame(style, old, picture, P, g);
                // A style the model cannot produce fails here rather than passing unchecked.
                ASSERT_TRUE(expected) << style;
                transition::Random::setState(12345u);
                const Differences d = differences(compose(style, old, picture, P), *expected);
                EXPECT_EQ(d.count, 0) << "style " << style << " at " << P << "% on " << w << "x" << h << ": " << d.count
                                      << " pixels, first at " << d.x << "," << d.y;
            }
    }
}

// Inclusive at both ends, skipping any style listed in except.
std::vector<int> styleRange(int first, int last, const std::vector<int>& except = {})
{
    std::vector<int> out;
    for (int s = first; s <= last; ++s)
        if (std::find(except.begin(), except.end(), s) == except.end())
            out.push_back(s);
    return out;
}

} // namespace

TEST(StyleGuard, OneCopyStylesMatchTheCatalogueAtEveryStage)
{
    std::vector<int> styles;
    for (const OneCopy& row : catalogue())
        styles.push_back(row.style);
    // At 1% and 2%, PW on 61 columns is 1 (0.61 and 1.22 round to 1), so the first column is
    // checked. At 98% and 99% it is 60, one short of the jump to 100.
    expectModelled(styles, { 0, 1, 2, 33, 50, 77, 98, 99, 100 });
}

TEST(StyleGuard, SeveralPieceStylesMatchTheCatalogueAtEveryStage)
{
    std::vector<int> styles;
    for (const auto& [style, pieces] : severalPieces())
        styles.push_back(style);
    // Stages 10, 19 and 85 put the fold front at 6, 12 and 52 of 61, one in each case of
    // foldFromStart.
    expectModelled(styles, { 0, 1, 2, 10, 19, 33, 50, 77, 85, 98, 99, 100 });
}

TEST(StyleGuard, RegionAndPixelStylesMatchTheCatalogueAtEveryStage)
{
    // All but the rounded fronts, which have a test of their own.
    expectModelled(styleRange(60, 122, { 69, 70, 80, 81, 82, 83, 84, 85 }), { 0, 1, 2, 24, 33, 44, 50, 52, 77, 98, 99, 100 });
}

TEST(StyleGuard, RoundedFrontsMatchTheCatalogueAwayFromTheirCurve)
{
    for (const auto& [w, h] : Sizes) {
        const gfx::Bitmap old = coded(w, h, 91), picture = coded(w, h, 7);
        for (const int style : { 58, 59, 69, 70, 80, 81, 82, 83, 84, 85 })
            for (const int P : { 0, 1, 2, 24, 33, 50, 77, 98, 99, 100 }) {
                const auto [PW, PH] = progressed(w, h, P);
                const auto front = *roundFront(style, w, h, PW, PH);
                const auto [ew, eh] = front.second;
                // Whether a pixel's centre lies inside the curve moved out (or in) by a pixel.
                auto inside = [&](int x, int y, double by) { return inRoundRect(front.first, ew, eh, by, x + 0.5, y + 0.5); };
                // The ends are exact: the old picture at 0% and the new one at 100%. Between them,
                // a pixel is expected new only when its centre is more than a pixel inside the
                // curve, or outside it for style 85.
                gfx::Bitmap expected = P == 100 ? picture : old;
                if (P != 0 && P != 100)
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            if ((style == 85) != inside(x, y, -1.0)) // style 85 shows the new picture outside its box
                                expected.setPixel(x, y, picture.pixel(x, y));
                // The pixels along the curve are the drawing surface's to decide.
                const Differences d = differences(compose(style, old, picture, P), expected, [&](int x, int y) {
                    // A pixel is checked only where the shrunk and grown curves agree, that is,
                    // more than a pixel from the front. At 0% and 100% every pixel is checked.
                    return P == 0 || P == 100 || inside(x, y, -1.0) == inside(x, y, 1.0);
                });
                EXPECT_EQ(d.count, 0) << "style " << style << " at " << P << "% on " << w << "x" << h << ": " << d.count
                                      << " pixels, first at " << d.x << "," << d.y;
            }
    }
}

// Whole transitions, forwards and backwards, frame after frame as the
// control asks for them (the ragged bars drawing on from frame to frame),
// and the styles at the ends of the catalogue.
TEST(StyleGuard, WholeTransitionsBothWays)
{
    const gfx::Bitmap old = coded(61, 47, 91), picture = coded(61, 47, 7);
    for (const int style : { 0, 13, 51, 57, 74, 99, 104, 109, 117, 118, 121, 123, 200 })
        for (const bool reverse : { false, true }) {
            // Both generators are seeded once per direction, not per frame. The ragged bars must
            // therefore draw exactly as many values per frame as the composer, or every later
            // frame disagrees.
            transition::Random::setState(777u);
            Generator g { 777u };
            for (int step = 1; step <= 25; ++step) {
                // Forwards runs 4%, 8% and so on up to 100%; backwards runs from 96% down to 0%.
                const int P = reverse ? 100 - 4 * step : 4 * step;
                const gfx::Bitmap screen = compose(style, old, picture, P);
                const auto expected = expectedFrame(style, old, picture, P, g);
                ASSERT_TRUE(expected) << style;
                EXPECT_EQ(differences(screen, *expected).count, 0) << "style " << style << (reverse ? " backwards" : " forwards") << " at " << P << "%";
                if (style == 0)
                    break; // the whole picture at once, and the transition ends
            }
        }
}
