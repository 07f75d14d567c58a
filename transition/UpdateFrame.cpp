/*
 * Composes one frame of a picture transition into ctx.screen from the old screen and the new
 * picture. measure turns the progress into extents PW and PH scaled to the picture, and the style
 * then selects one stretched copy, several pieces, a clip region, a cross-fade or a rotation about
 * a corner. UpdateFrame draws only as much of the old picture as the new one will not cover, runs
 * the style, copies the last piece or region in its tail, invalidates what it wrote and asks for
 * an update. Before, custom and after handlers may run between these steps, and the frame stops
 * when ctx.alive reports false after one of them.
 */
#include "UpdateFrame.h"

#include "Primitives.h"
#include "gfx/Draw.h"
#include "gfx/MulDiv.h"
#include "gfx/Region.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <optional>
#include <vector>

namespace transition {

using gfx::half;
using gfx::MulDiv;
using gfx::Point;
using gfx::Rect;
using gfx::Region;

namespace {

// The quantities every style is written in.
struct Frame {
    // Width and height of the new picture; every style's rectangles are measured in its pixels.
    int32_t W, H; // picture size
    // Progress as a percentage: measure divides by 100, so 100 means the transition is done.
    int32_t P;    // progress
    // The progress applied to the longer side, with the other side scaled to keep the picture's
    // aspect ratio; a square picture takes the width branch.
    int32_t PW, PH;
    // The longer side times the step over 90, handed to the bar regions as their snap size.
    int32_t J; // snap distance
    Rect whole() const { return { 0, 0, W, H }; }
};

// Worked: a 400 x 300 picture at 50 with step 9 gives PW = 200, PH = 150 and J = 40; a 300 x 600
// one at 25 gives PH = 150 and PW = 75, because the height leads there.
Frame measure(const gfx::Bitmap& picture, int32_t progress, int32_t step)
{
    Frame f {};
    f.W = picture.width();
    f.H = picture.height();
    f.P = progress;
    if (f.H > f.W) {
        f.PH = MulDiv(f.H, f.P, 100);
        f.PW = MulDiv(f.PH, f.W, f.H);
        f.J = MulDiv(f.H, step, 90);
    } else {
        f.PW = MulDiv(f.W, f.P, 100);
        f.PH = MulDiv(f.PW, f.H, f.W);
        f.J = MulDiv(f.W, step, 90);
    }
    return f;
}

// One stretch copy: the source rectangle s of the picture fills the destination d of the screen,
// which may be larger or smaller than s or lie partly off screen. Rectangles are left, top, right,
// bottom.
struct Piece {
    Rect d; // where in the screen
    Rect s; // from which part of the picture
    // Either flag routes the copy through MirrorCopy instead of a plain stretch copy.
    bool mirrorH = false;
    bool mirrorV = false;
};

// Styles 1-11, 18-28, 35-53: one stretch copy of S into D.
std::optional<Piece> oneCopy(int style, const Frame& f)
{
    // Worked with W = 400 and PW = 100: style 1 squeezes the whole picture into x 300 to 400;
    // style 3 slides it in at full size over x 300 to 700, three quarters off screen; style 5
    // uncovers the picture's own left 100 columns in place; style 7 stretches those 100 columns
    // over x 0 to 700. The later groups repeat these for the vertical axis, the corners and the
    // centre.
    const int32_t W = f.W, H = f.H, PW = f.PW, PH = f.PH;
    const Rect whole = f.whole();
    switch (style) {
    // clang-format off
    case 1:  return Piece { { W - PW, 0, W, H },                                  whole };
    case 2:  return Piece { { 0, 0, PW, H },                                      whole };
    case 3:  return Piece { { W - PW, 0, 2 * W - PW, H },                         whole };
    case 4:  return Piece { { PW - W, 0, PW, H },                                 whole };
    case 5:  return Piece { { 0, 0, PW, H },                                      { 0, 0, PW, H } };
    case 6:  return Piece { { W - PW, 0, W, H },                                  { W - PW, 0, W, H } };
    case 7:  return Piece { { 0, 0, 2 * W - PW, H },                              { 0, 0, PW, H } };
    case 8:  return Piece { { PW - W, 0, W, H },                                  { W - PW, 0, W, H } };
    case 9:  return Piece { { PW - W, 0, 2 * W - PW, H },                         { half(W - PW), 0, half(W + PW), H } };
    case 10: return Piece { { half(W - PW), 0, half(W + PW), H },                 whole };
    case 11: return Piece { { half(W - PW), 0, half(W + PW), H },                 { half(W - PW), 0, half(W + PW), H } };
    case 18: return Piece { { 0, H - PH, W, H },                                  whole };
    case 19: return Piece { { 0, 0, W, PH },                                      whole };
    case 20: return Piece { { 0, H - PH, W, 2 * H - PH },                         whole };
    case 21: return Piece { { 0, PH - H, W, PH },                                 whole };
    case 22: return Piece { { 0, 0, W, PH },                                      { 0, 0, W, PH } };
    case 23: return Piece { { 0, H - PH, W, H },                                  { 0, H - PH, W, H } };
    case 24: return Piece { { 0, 0, W, 2 * H - PH },                              { 0, 0, W, PH } };
    case 25: return Piece { { 0, PH - H, W, H },                                  { 0, H - PH, W, H } };
    case 26: return Piece { { 0, PH - H, W, 2 * H - PH },                         { 0, half(H - PH), W, half(H + PH) } };
    case 27: return Piece { { 0, half(H - PH), W, half(H + PH) },                 whole };
    case 28: return Piece { { 0, half(H - PH), W, half(H + PH) },                 { 0, half(H - PH), W, half(H + PH) } };
    case 35: return Piece { { W - PW, H - PH, W, H },                             whole };
    case 36: return Piece { { W - PW, 0, W, PH },                                 whole };
    case 37: return Piece { { 0, 0, PW, PH },                                     whole };
    case 38: return Piece { { 0, H - PH, PW, H },                                 whole };
    case 39: return Piece { { W - PW, H - PH, 2 * W - PW, 2 * H - PH },           whole };
    case 40: return Piece { { W - PW, PH - H, 2 * W - PW, PH },                   whole };
    case 41: return Piece { { PW - W, PH - H, PW, PH },                           whole };
    case 42: return Piece { { PW - W, H - PH, PW, 2 * H - PH },                   whole };
    case 43: return Piece { { 0, 0, PW, PH },                                     { 0, 0, PW, PH } };
    case 44: return Piece { { 0, H - PH, PW, H },                                 { 0, H - PH, PW, H } };
    case 45: return Piece { { W - PW, H - PH, W, H },                             { W - PW, H - PH, W, H } };
    case 46: return Piece { { W - PW, 0, W, PH },                                 { W - PW, 0, W, PH } };
    case 47: return Piece { { 0, 0, 2 * W - PW, 2 * H - PH },                     { 0, 0, PW, PH } };
    case 48: return Piece { { 0, PH - H, 2 * W - PW, H },                         { 0, H - PH, PW, H } };
    case 49: return Piece { { PW - W, PH - H, W, H },                             { W - PW, H - PH, W, H } };
    case 50: return Piece { { PW - W, 0, W, 2 * H - PH },                         { W - PW, 0, W, PH } };
    case 51: return Piece { { PW - W, PH - H, 2 * W - PW, 2 * H - PH },           { half(W - PW), half(H - PH), half(W + PW), half(H + PH) } };
    case 52: return Piece { { half(W - PW), half(H - PH), half(W + PW), half(H + PH) }, whole };
    case 53: return Piece { { half(W - PW), half(H - PH), half(W + PW), half(H + PH) }, { half(W - PW), half(H - PH), half(W + PW), half(H + PH) } };
    // clang-format on
    default:
        // Styles not listed here fall through to UpdateFrame's later branches.
        return std::nullopt;
    }
}

// The fold width of styles 14 and 31 (side L, extent X) ...
int32_t foldFront(int32_t L, int32_t X)
{
    // Worked with L = 400, so L / 5 = 80: X = 50 returns half of 50, X = 200 returns L / 10 = 40,
    // and X = 350 returns half of L - X = 50. The fold widens from zero, holds at a tenth of the
    // side and narrows to zero at X = L; at X = 80 and X = 320 neighbouring branches meet at 40.
    if (X < L / 5)
        return half(X);
    if (L < L / 5 + X)
        return half(L - X);
    return L / 10;
}

// ... and its mirror image for styles 15 and 32.
int32_t foldBack(int32_t L, int32_t X)
{
    // Written in terms of what is still hidden, K = L - X. With L = 400, both X = 50 (K = 350) and
    // X = 350 (K = 50) return half of 50, and the middle returns L / 10, the same values foldFront
    // gives.
    const int32_t K = L - X;
    if (L < L / 5 + K)
        return half(X);
    if (K < L / 5)
        return half(K);
    return L / 10;
}

// Styles 12-17, 29-34, 54-57: several pieces; all but the last are copied at once.
std::vector<Piece> pieces(int style, const Frame& f)
{
    // Destinations are in screen pixels and sources in picture pixels; same builds a piece that
    // copies a part of the picture to the same place. The caller takes the final piece of each
    // list as its tail, so the piece drawn last stands at the end.
    const int32_t W = f.W, H = f.H, PW = f.PW, PH = f.PH;
    auto same = [](Rect r) { return Piece { r, r }; };
    switch (style) {
    // clang-format off
    case 12: return { same({ 0, 0, half(PW) + 1, H }),
                      same({ W - half(PW) - 1, 0, W, H }) };
    // Each half of the screen, grown from its edge, is filled from a whole half of the picture. As
    // in style 12, the +1 and -1 carry each half a pixel past the middle, so at full progress they
    // overlap instead of leaving a seam.
    case 13: return { { { 0, 0, half(PW) + 1, H },          { 0, 0, half(W) + 1, H } },
                      { { W - half(PW) - 1, 0, W, H },      { half(W), 0, W, H } } };
    // A fold: a mirrored strip E wide lies next to the uncovered part, taken from the picture just
    // beyond it. Worked with W = 400 and PW = 200: E = 40, the plain piece covers x 0 to 200, and
    // the strip over x 200 to 240 is filled from picture columns 240 to 280, flipped.
    case 14: { const int32_t E = foldFront(W, PW);
               return { { { PW, 0, PW + E, H },             { PW + E, 0, PW + 2 * E, H }, true, false },
                        same({ 0, 0, PW, H }) }; }
    // The mirror of style 14 from the right edge: K = W - PW is where the uncovered part starts,
    // and the flipped strip lies just left of it.
    case 15: { const int32_t K = W - PW, E = foldBack(W, PW);
               return { { { K - E, 0, K, H },               { K - 2 * E, 0, K - E, H }, true, false },
                        same({ K, 0, W, H }) }; }
    // The uncovered part is copied in place and the rest of the screen is stretched from the next
    // W / 20 columns of the picture.
    case 16: return { same({ 0, 0, PW, H }),
                      { { PW, 0, W, H },                    { PW, 0, PW + W / 20, H } } };
    case 17: { const int32_t K = W - PW;
               return { same({ K, 0, W, H }),
                        { { 0, 0, K, H },                   { K - W / 20, 0, K, H } } }; }
    // The vertical counterparts of styles 12 to 17 follow, with PH and H in place of PW and W.
    case 29: return { same({ 0, 0, W, half(PH) + 1 }),
                      same({ 0, H - half(PH) - 1, W, H }) };
    case 30: return { { { 0, 0, W, half(PH) + 1 },          { 0, 0, W, half(H) + 1 } },
                      { { 0, H - half(PH) - 1, W, H },      { 0, half(H), W, H } } };
    case 31: { const int32_t E = foldFront(H, PH);
               return { { { 0, PH, W, PH + E },             { 0, PH + E, W, PH + 2 * E }, false, true },
                        same({ 0, 0, W, PH }) }; }
    case 32: { const int32_t K = H - PH, E = foldBack(H, PH);
               return { { { 0, K - E, W, K },               { 0, K - 2 * E, W, K - E }, false, true },
                        same({ 0, K, W, H }) }; }
    case 33: return { same({ 0, 0, W, PH }),
                      { { 0, PH, W, H },                    { 0, PH, W, PH + H / 20 } } };
    case 34: { const int32_t K = H - PH;
               return { same({ 0, K, W, H }),
                        { { 0, 0, W, K },                   { 0, K - H / 20, W, K } } }; }
    // Four strips grow in from every edge, each copied in place, without the one-pixel overlap the
    // other split styles use.
    case 54: return { same({ 0, 0, W, half(PH) }),
                      same({ 0, H - half(PH), W, H }),
                      same({ 0, 0, half(PW), H }),
                      same({ W - half(PW), 0, W, H }) };
    case 55: return { same({ 0, 0, half(PW) + 1, half(PH) + 1 }),
                      same({ 0, H - half(PH) - 1, half(PW) + 1, H }),
                      same({ W - half(PW) - 1, H - half(PH) - 1, W, H }),
                      same({ W - half(PW) - 1, 0, W, half(PH) + 1 }) };
    // Each quarter of the screen, grown from its corner, is filled from a whole quarter of the
    // picture.
    case 56: return { { { 0, 0, half(PW) + 1, half(PH) + 1 },        { 0, 0, half(W) + 1, half(H) + 1 } },
                      { { 0, H - half(PH), half(PW) + 1, H },        { 0, half(H) + 1, half(W) + 1, H } },
                      { { W - half(PW), H - half(PH), W, H },        { half(W) + 1, half(H) + 1, W, H } },
                      { { W - half(PW), 0, W, half(PH) + 1 },        { half(W) + 1, 0, W, half(H) + 1 } } };
    // Four quarters slide in, each from a different side, starting half a picture outside it; at
    // PW = W and PH = H their destinations settle on the picture's quarters.
    case 57: return { { { half(PW - W), 0, half(PW) + 1, half(H) + 1 },        { 0, 0, half(W) + 1, half(H) + 1 } },
                      { { half(W) - 1, half(PH - H), W, half(PH) + 1 },        { half(W) - 1, 0, W, half(H) + 1 } },
                      { { W - half(PW), half(H) - 1, W + half(W - PW), H },    { half(W) + 1, half(H) - 1, W, H } },
                      { { 0, H - half(PH), half(W) + 1, H + half(H - PH) },    { 0, half(H) + 1, half(W) + 1, H } } };
    // clang-format on
    default:
        // Any other style yields no pieces; UpdateFrame calls this only for those listed.
        return {};
    }
}

Region roundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh,
                 const Rect& clip)
{
    return Region::roundRect({ l, t, r, b }, ew, eh, clip);
}

// Style 117: a 10 x 10 grid of triangles, each growing from its cell's corner.
Region triangleGrid(const Frame& f, const Rect& clip)
{
    // Worked with 400 x 300 at PW = 200: a = 40 and b = 30, exactly one cell, so each triangle
    // reaches its cell's far corners and fills half of it. At PW = W the legs are twice the cell's
    // and the long side passes through the opposite corner, filling the cell.
    const int32_t a = f.PW / 5;
    const int32_t b = MulDiv(f.PW / 5, f.H, f.W);
    std::vector<std::vector<Point>> shapes;
    shapes.reserve(100);
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t k = 0; k < 10; ++k) {
            const int32_t x = (k * f.W) / 10, y = (i * f.H) / 10;
            shapes.push_back({ { x, y }, { x + a, y }, { x, y + b }, { x, y } });
        }
    return Region::polygons(shapes, clip);
}

// Builds one region from the given triangles, each closed by repeating its first point, and clips
// it to clip.
Region triangles(std::initializer_list<std::array<Point, 3>> list, const Rect& clip)
{
    std::vector<std::vector<Point>> shapes;
    for (const auto& t : list)
        shapes.push_back({ t[0], t[1], t[2], t[0] });
    return Region::polygons(shapes, clip);
}

// Styles 58-117: the clip region through which the new picture shows.
Region clipRegion(int style, const Frame& f)
{
    // Each case gives the area through which the new picture is drawn; outside it the old picture
    // stays. Bars and Jagged pass the horizontal and vertical reach, the snap distance and the row
    // and column counts on to the shared bar builders.
    const int32_t W = f.W, H = f.H, PW = f.PW, PH = f.PH, J = f.J;
    const Rect clip = f.whole();
    auto Bars = [&](int32_t a, int32_t b, int32_t snap, uint8_t rows, uint8_t cols) {
        return CreateBarsRgn(a, b, W, H, snap, rows, cols, clip);
    };
    auto Jagged = [&](int32_t a, int32_t b, int32_t rows, int32_t cols) {
        return CreateJaggedBarsRgn(a, b, W, H, rows, cols, clip);
    };
    auto Tri = [&](Point p1, Point p2, Point p3) { return triangles({ { p1, p2, p3 } }, clip); };
    switch (style) {
    // clang-format off
    case 58:  return roundRect(-2 * W, -5, 2 * PW, H + 5, 2 * W, 2 * W, clip);
    case 59:  return roundRect(W - 2 * PW, -5, 3 * W, H + 5, 2 * W, 2 * W, clip);
    case 60:  return Bars(2 * PW, 0, J, 1, 0);
    case 61:  return Bars(2 * PW, 0, J, 2, 0);
    case 62:  return Bars(2 * PW, 0, J, 4, 0);
    case 63:  return Bars(2 * PW, 0, J, 5, 0);
    case 64:  return Bars(PW, 0, 0, 3, 0);
    case 65:  return Jagged(PW, 0, 1, 0);
    case 66:  return Jagged(PW, 0, 2, 0);
    case 67:  return Jagged(PW, 0, 3, 0);
    case 68:  return Jagged(PW, 0, 4, 0);
    case 69:  return roundRect(-5, -2 * H, W + 5, 2 * PH, 2 * H, 2 * H, clip);
    case 70:  return roundRect(-5, H - 2 * PH, W + 5, 3 * H, 2 * H, 2 * H, clip);
    case 71:  return Bars(0, 2 * PH, J, 0, 1);
    case 72:  return Bars(0, 2 * PH, J, 0, 2);
    case 73:  return Bars(0, 2 * PH, J, 0, 4);
    case 74:  return Bars(0, 2 * PH, J, 0, 5);
    case 75:  return Bars(0, PH, 0, 0, 3);
    case 76:  return Jagged(0, PH, 0, 1);
    case 77:  return Jagged(0, PH, 0, 2);
    case 78:  return Jagged(0, PH, 0, 3);
    case 79:  return Jagged(0, PH, 0, 4);
    case 80:  return roundRect(-2 * W, -2 * H, 2 * PW, 2 * PH, 2 * W, 2 * H, clip);
    case 81:  return roundRect(W - 2 * PW, -2 * H, 3 * W, 2 * PH, 2 * W, 2 * H, clip);
    case 82:  return roundRect(-2 * W, H - 2 * PH, 2 * PW, 3 * H, 2 * W, 2 * H, clip);
    case 83:  return roundRect(W - 2 * PW, H - 2 * PH, 3 * W, 3 * H, 2 * H, 2 * H, clip);
    case 84:  return roundRect(half(W) - PW, half(H) - PH, half(W) + PW, half(H) + PH,
                               (9 * PW) / 5, (9 * PH) / 5, clip);
    // Everything outside a shrinking rounded rectangle. Worked with W = 400: at PW = 0 the
    // rectangle spans x -200 to 600 and hides the whole picture, so the region is empty; at PW =
    // 400 it collapses to x = 200 and the region is the whole picture.
    case 85:  return Region::fromRect({ 0, 0, W, H }, clip)
                  .xored(roundRect(PW - half(W), PH - half(H), half(3 * W) - PW, half(3 * H) - PH,
                                   (9 * (W - PW)) / 5, (9 * (H - PH)) / 5, clip));
    case 86:  return Bars(2 * PW, 2 * PH, J, 1, 1);
    case 87:  return Bars(2 * PW, 2 * PH, J, 1, 2);
    case 88:  return Bars(2 * PW, 2 * PH, J, 2, 1);
    case 89:  return Bars(2 * PW, 2 * PH, J, 2, 2);
    case 90:  return Bars(2 * PW, 2 * PH, J, 4, 4);
    case 91:  return Bars(2 * PW, 2 * PH, J, 4, 5);
    case 92:  return Bars(2 * PW, 2 * PH, J, 5, 4);
    case 93:  return Bars(2 * PW, 2 * PH, J, 5, 5);
    case 94:  return Bars(PW, PH, J, 1, 3);
    case 95:  return Bars(PW, PH, J, 2, 3);
    case 96:  return Bars(PW, PH, J, 3, 1);
    case 97:  return Bars(PW, PH, J, 3, 2);
    case 98:  return Bars(PW, PH, 0, 3, 3);
    // Only where the one-by-one and the two-by-two bar patterns both let the picture through.
    case 99:  { Region first = Bars(2 * PW, 2 * PH, J, 1, 1);
                return Bars(2 * PW, 2 * PH, J, 2, 2).intersected(first); }
    case 100: return Jagged(PW, PH, 1, 1);
    case 101: return Jagged(PW, PH, 1, 2);
    case 102: return Jagged(PW, PH, 2, 1);
    case 103: return Jagged(PW, PH, 2, 2);
    case 104: return Jagged(PW, PH, 1, 3);
    case 105: return Jagged(PW, PH, 2, 3);
    case 106: return Jagged(PW, PH, 3, 1);
    case 107: return Jagged(PW, PH, 3, 2);
    case 108: return Jagged(PW, PH, 3, 3);
    case 109: return Jagged(PW, PH, 4, 4);
    // A corner triangle with legs 2 * PW and 2 * PH: at half progress its long side runs from
    // corner to corner, and at full progress it passes through the opposite corner and covers the
    // picture; 111 to 113 start from the other corners.
    case 110: return Tri({ 0, 0 }, { 2 * PW, 0 }, { 0, 2 * PH });
    case 111: return Tri({ W, 0 }, { W - 2 * PW, 0 }, { W, 2 * PH });
    case 112: return Tri({ 0, H }, { 2 * PW, H }, { 0, H - 2 * PH });
    case 113: return Tri({ W, H }, { W - 2 * PW, H }, { W, H - 2 * PH });
    // Two wedges hinged on the left and right sides, widening from opposite ends.
    case 114: return triangles({ { Point { 0, H }, Point { 0, 0 }, Point { PW, H } },
                                 { Point { W, H }, Point { W, 0 }, Point { W - PW, 0 } } }, clip);
    case 115: return triangles({ { Point { W, 0 }, Point { 0, 0 }, Point { W, PH } },
                                 { Point { W, H }, Point { 0, H }, Point { 0, H - PH } } }, clip);
    // Four wedges, each with its tip at the centre, open along a growing part of one edge.
    case 116: return triangles({ { Point { half(W), half(H) }, Point { 0, H }, Point { 0, H - PH } },
                                 { Point { 0, 0 }, Point { PW, 0 }, Point { half(W), half(H) } },
                                 { Point { W - PW, H }, Point { half(W), half(H) }, Point { W, H } },
                                 { Point { half(W), half(H) }, Point { W, 0 }, Point { W, PH } } }, clip);
    case 117: return triangleGrid(f, clip);
    // clang-format on
    default:
        // Any other style has no region; UpdateFrame asks only for 58 to 117.
        return {};
    }
}

// Styles 119-122: the picture swings in about a pivot just outside a corner.
std::optional<Point> rotationPivot(int style, const Frame& f)
{
    switch (style) {
    // One pixel outside the top-left corner; the other cases take the other three corners.
    case 119: return Point { -1, -1 };
    case 120: return Point { -1, f.H };
    case 121: return Point { f.W, -1 };
    case 122: return Point { f.W, f.H };
    default: return std::nullopt;
    }
}

// The angle falls from pi / 2 at progress 0 through pi / 4 at 50 to 0 at 100, so the picture ends
// unrotated.
double rotationAngle(int32_t progress)
{
    // Worked out in extended precision, then handed on as a double.
    constexpr long double pi = 3.141592653589793238462643383279502884L;
    const long double angle = static_cast<long double>(100 - progress) * pi / 200.0L;
    return static_cast<double>(angle);
}

void copyPiece(gfx::Bitmap& screen, const gfx::Bitmap& picture, const Piece& p)
{
    // Only mirrored pieces need MirrorCopy; the rest stretch s onto d.
    if (p.mirrorH || p.mirrorV)
        MirrorCopy(screen, p.d, picture, p.s, p.mirrorH, p.mirrorV);
    else
        gfx::stretchCopy(screen, p.d, picture, p.s);
}

// The part of the screen a piece's copy may write: a mirrored side runs from
// right + 1 back to left - 1 (see MirrorCopy), two pixels wider than D.
Rect written(const Piece& p)
{
    Rect d = p.d;
    if (p.mirrorH)
        d.right += 2;
    if (p.mirrorV)
        d.bottom += 2;
    return d;
}

// The part of the screen a piece's copy writes in full, so that the old
// picture there need not be drawn first; empty when it may leave gaps. The
// copy writes every target pixel whose source pixel lies in the picture.
Rect covered(const Piece& p, const Frame& f)
{
    // A source reaching outside the picture would leave target pixels unwritten, so such a piece
    // covers nothing. The written part is clipped to the picture's rectangle: style 3's
    // destination x 300 to 700 on a 400-wide picture covers x 300 to 400.
    const Rect s = p.s;
    if (p.d.isEmpty() || s.isEmpty() || s.left < 0 || s.top < 0 || s.right > f.W || s.bottom > f.H)
        return {};
    return written(p).intersected(f.whole());
}

// The pieces' covered parts joined while they make one rectangle.
Rect coveredByAll(const Piece& last, const std::vector<Piece>& earlier, const Frame& f)
{
    // Starts from the last piece's covered rectangle and grows it by each earlier piece that
    // shares its full top and bottom and touches it sideways, or its full left and right and
    // touches it vertically; other pieces leave it as it is, and an empty one ends the search.
    // Worked with style 12 and W = 400: at PW = 200 the pieces span x 0 to 101 and 299 to 400 and
    // do not touch, so only the right one counts; at PW = 400 they span 0 to 201 and 199 to 400
    // and join across the whole width.
    Rect hole = covered(last, f);
    for (const Piece& p : earlier) {
        const Rect r = covered(p, f);
        if (hole.isEmpty() || r.isEmpty())
            return hole;
        const bool sideBySide = r.top == hole.top && r.bottom == hole.bottom && r.left <= hole.right
            && hole.left <= r.right;
        const bool stacked = r.left == hole.left && r.right == hole.right && r.top <= hole.bottom
            && hole.top <= r.bottom;
        if (sideBySide)
            hole = { std::min(r.left, hole.left), r.top, std::max(r.right, hole.right), r.bottom };
        else if (stacked)
            hole = { r.left, std::min(r.top, hole.top), r.right, std::max(r.bottom, hole.bottom) };
    }
    return hole;
}

// Draws the old picture everywhere but inside `hole`.
void drawOldAround(gfx::Bitmap& screen, const gfx::Bitmap& old, Rect hole)
{
    // An empty hole after clipping means the old picture is drawn whole. Rows are copied at three
    // bytes per pixel with the screen's row length, so old must be at least as wide and as tall as
    // the screen.
    hole = hole.intersected(screen.rect());
    if (hole.isEmpty()) {
        screen.draw(old, 0, 0);
        return;
    }
    const size_t rowBytes = 3 * static_cast<size_t>(screen.width());
    const size_t left = 3 * static_cast<size_t>(hole.left);
    const size_t right = 3 * static_cast<size_t>(hole.right);
    for (int32_t y = 0; y < screen.height(); ++y) {
        uint8_t* out = screen.scanLine(y);
        const uint8_t* in = old.scanLine(y);
        // Rows outside the hole are copied whole; rows through it skip the hole's columns, which
        // the new picture fills.
        if (y < hole.top || y >= hole.bottom) {
            std::memcpy(out, in, rowBytes);
        } else {
            std::memcpy(out, in, left);
            std::memcpy(out + right, in + right, rowBytes - right);
        }
    }
}

} // namespace

void UpdateFrame(FrameContext& ctx)
{
    // All three bitmaps must be present; the context's pointers are dereferenced without a check.
    const gfx::Bitmap& old = *ctx.oldScreen;
    const gfx::Bitmap& picture = *ctx.picture;
    gfx::Bitmap& screen = *ctx.screen;
    const int style = ctx.style;
    const Frame f = measure(picture, ctx.progress, ctx.step);

    // Work out the style's pieces first: which of the old picture survives
    // decides how much of it has to be drawn.
    Piece last { f.whole(), f.whole() };
    std::vector<Piece> earlier;
    std::optional<Region> region;
    std::optional<Point> pivot;
    // oneCopy is tried first, so of 12 to 57 only the styles it does not list reach pieces, and
    // each of those has a case there with at least two pieces; back() never meets an empty vector.
    if (style > LastStyle) {
    } else if (auto one = oneCopy(style, f)) {
        last = *one;
    } else if (style >= 12 && style <= 57) {
        earlier = pieces(style, f);
        last = earlier.back();
        earlier.pop_back();
    } else if (style >= 58 && style <= 117) {
        region = clipRegion(style, f);
    } else {
        // Styles from 118 up to LastStyle; rotationPivot finds a pivot only for 119 to 122.
        pivot = rotationPivot(style, f);
    }

    // Every frame starts from the complete old picture. Nobody can tell the
    // difference when no handler looks at it and the new picture covers it.
    const bool watched = static_cast<bool>(ctx.onBeforeNewFrame);
    const bool customDrawn = style == 0 && ctx.onCustomDraw;
    // The tail will draw the whole picture over the screen, and style 0 without a custom handler
    // forces this below, so none of the old picture needs drawing first.
    const bool complete = (ctx.progress == 100 || style == 0) && style <= LastStyle && !customDrawn;
    const bool between = ctx.progress != 0 && ctx.progress != 100;
    // The split region copy reads old and picture at the same places, so all three bitmaps must
    // have one size.
    const bool sameSize = old.size() == picture.size() && screen.size() == picture.size();
    // The fused cross-fade, rotation or region draws from old and picture directly, so copying old
    // into the screen first would be wasted; a before handler, which must see the old picture,
    // rules it out.
    const bool fused = !watched && between && (style == 118 || pivot || (region && sameSize));
    // Worked: style 5 at progress 40 with no handler draws the old picture only outside the
    // uncovered left columns; style 5 at 100 draws none of it; a before handler or a style above
    // LastStyle always gets the full old picture.
    if (watched || style > LastStyle)
        screen.draw(old, 0, 0);
    else if (complete || fused)
        ;
    else if (between && style >= 1 && style <= 57)
        drawOldAround(screen, old, coveredByAll(last, earlier, f));
    else
        screen.draw(old, 0, 0);

    // A missing alive check counts as alive. After each handler a false answer ends the frame at
    // once, touching nothing more of the context.
    auto gone = [&ctx] { return ctx.alive && !ctx.alive(); };
    if (ctx.onBeforeNewFrame) {
        ctx.onBeforeNewFrame(picture, screen);
        if (gone())
            return;
    }
    // Styles past LastStyle only show the old picture and run the before handler; no invalidation
    // or update follows.
    if (style > LastStyle)
        return;

    auto invalidate = [&](const Rect& r) {
        if (ctx.invalidate)
            ctx.invalidate(r);
    };

    // With a custom handler, drawing is left to it; the tail then adds the picture only at
    // progress 100.
    if (style == 0) {
        if (ctx.onCustomDraw) {
            ctx.onCustomDraw(picture, screen);
            if (gone())
                return;
        } else {
            // The whole new picture at once: the tail draws it.
            ctx.progress = 100;
        }
    } else if (!earlier.empty()) {
        // When complete, the tail draws the whole picture, so the earlier copies are skipped, but
        // their areas are still invalidated.
        for (const Piece& p : earlier) {
            if (!complete)
                copyPiece(screen, picture, p);
            invalidate(written(p));
        }
    } else if (style == 118 && between) {
        // Only for progress 1 to 99: the fused form mixes old and picture itself; the other mixes
        // the picture into a screen that already holds the old picture.
        if (fused)
            BlendInto(screen, old, picture, static_cast<uint8_t>(f.P));
        else
            BlendBitmaps(screen, picture, static_cast<uint8_t>(f.P));
    } else if (pivot && between) {
        // The same choice for the rotation, with the angle from rotationAngle.
        if (fused)
            RotateInto(screen, old, picture, pivot->x, pivot->y, rotationAngle(f.P));
        else
            RotateBitmap(screen, picture, pivot->x, pivot->y, rotationAngle(f.P));
    }

    // The common tail.
    if (ctx.progress == 100) {
        // At 100 every style ends with the whole picture at the screen's origin; at 0 the tail
        // adds nothing and the old picture stays.
        screen.draw(picture, 0, 0);
    } else if (ctx.progress != 0) {
        // Region styles draw the picture through the region, or split it with the old picture when
        // fused; piece and one-copy styles copy their last piece.
        if (region && fused)
            gfx::drawSplitByRegion(screen, picture, old, *region);
        else if (region)
            gfx::drawThroughRegion(screen, picture, *region);
        else if (style >= 1 && style <= 57)
            copyPiece(screen, picture, last);
    }
    // For piece and one-copy styles this is the last piece, widened for a mirror; for all others
    // it is the whole picture.
    invalidate(written(last));
    if (ctx.onAfterNewFrame) {
        ctx.onAfterNewFrame(picture, screen);
        if (gone())
            return;
    }
    // Skipped while ctx.painting is set, so a frame drawn during a paint asks for no further
    // update; the invalidated areas stand.
    if (!ctx.painting && ctx.update)
        ctx.update();
}

// The tests run in order: the curved and ragged lists come before the plain bar range, so those
// styles within 58 to 99 never reach the straight-bars answer. A style below 0 reads as
// horizontal, and any above 122 as no drawing.
const char* styleFamily(int style)
{
    if (style == 0)
        return "no transition";
    if (style <= 11)
        return "horizontal: squeeze, slide, uncover, magnify";
    if (style <= 17)
        return "horizontal, in two pieces";
    if (style <= 28)
        return "vertical: squeeze, slide, uncover, magnify";
    if (style <= 34)
        return "vertical, in two pieces";
    if (style <= 53)
        return "corners and centre: squeeze, slide, uncover, magnify";
    if (style <= 57)
        return "four pieces";
    if (style == 58 || style == 59 || style == 69 || style == 70 || (style >= 80 && style <= 85))
        return "curved fronts";
    if ((style >= 65 && style <= 68) || (style >= 76 && style <= 79) || (style >= 100 && style <= 109))
        return "ragged bars";
    if (style <= 99)
        return "straight bars and combs";
    if (style <= 117)
        return "triangles and wedges";
    if (style == 118)
        return "cross-fade";
    if (style <= 122)
        return "rotation about a corner";
    return "no drawing";
}

} // namespace transition
