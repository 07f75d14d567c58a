/*
 * Checks the transition building blocks against worked numbers and per-pixel formulas: the
 * pseudo-random sequence, bar, jagged-bar and triangle regions, blending, rotation and mirrored
 * copying. Random keeps one global state, so tests that depend on it set that state first.
 * Blending and rotating run both in place and into a separate bitmap, and the two results must
 * match before the pixels are checked against the formula.
 */
#include "TestPictures.h"
#include "transition/Primitives.h"
#include "transition/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using gfx::Bitmap;
using gfx::Rect;
using gfx::Region;
using namespace transition;

// From state 0, the first step gives state 1 and value 0, and the second gives state 134775814 and
// value 3. A range of 0 still moves the state one step and returns 0. A range of 7 keeps every
// value in 0 to 6.
TEST(Random, FollowsTheLinearCongruentialSequenceFromZero)
{
    Random::setState(0);
    EXPECT_EQ(Random::next(100), 0);
    EXPECT_EQ(Random::state(), 1u);
    EXPECT_EQ(Random::next(100), 3);
    const uint32_t before = Random::state();
    EXPECT_EQ(Random::next(0), 0);
    EXPECT_EQ(Random::state(), before * 134775813u + 1u);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = Random::next(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
    }
}

namespace {

Region columns(std::initializer_list<Rect> rects)
{
    return Region::fromRects(std::vector<Rect>(rects));
}

} // namespace

TEST(Bars, EvenColumnsSnapFullWithinTheSnapDistance)
{
    std::vector<Rect> expected;
    // Five-pixel columns on a ten-pixel pitch, the last one at 800 to 805, past the width. With
    // 576 only 24 short of 600, which is less than 36, each column spans all 600 rows.
    for (int32_t x = 0; x < 805; x += 10)
        expected.push_back({ x, 0, x + 5, 600 });
    EXPECT_EQ(CreateBarsRgn(0, 576, 800, 600, 36, 0, 4), Region::fromRects(expected));
}

TEST(Bars, SecondPhaseFillsOddColumnsByTheExcess)
{
    std::vector<Rect> expected;
    // At 624, which is 24 past 600, the even columns stay full and each odd column adds its bottom
    // 24 rows, 576 to 600.
    for (int32_t x = 5; x < 805; x += 10) {
        expected.push_back({ x - 5, 0, x, 600 });
        expected.push_back({ x, 576, x + 5, 600 });
    }
    EXPECT_EQ(CreateBarsRgn(0, 624, 800, 600, 36, 0, 4), Region::fromRects(expected));
    // Pattern 2 anchors the odd columns at the top instead.
    EXPECT_TRUE(CreateBarsRgn(0, 624, 800, 600, 36, 0, 2).contains(5, 23));
    EXPECT_FALSE(CreateBarsRgn(0, 624, 800, 600, 36, 0, 2).contains(5, 24));
}

TEST(Bars, RowCombWithFullExtentCoversEveryRow)
{
    const Region r = CreateBarsRgn(200, 0, 200, 97, 0, 3, 0);
    for (int32_t y = 0; y < 97; ++y)
        for (int32_t x = 0; x < 200; ++x)
            ASSERT_TRUE(r.contains(x, y)) << x << "," << y;
    // Half way, one bar of each pair grows from each side.
    const Region halfWay = CreateBarsRgn(100, 0, 200, 97, 0, 3, 0);
    EXPECT_TRUE(halfWay.contains(199, 0));
    EXPECT_FALSE(halfWay.contains(99, 0));
    EXPECT_TRUE(halfWay.contains(0, 5));
    EXPECT_FALSE(halfWay.contains(100, 5));
}

TEST(Bars, PatternZeroAddsNothing)
{
    EXPECT_TRUE(CreateBarsRgn(100, 100, 200, 200, 0, 0, 0).isEmpty());
    EXPECT_TRUE(CreateJaggedBarsRgn(100, 100, 200, 200, 0, 0).isEmpty());
}

TEST(JaggedBars, BandsOverlapByTheRemainderAndCloseExactlyAtFullExtent)
{
    // H = 603: bands 8 rows tall on a 5-row pitch; A = W: no jitter.
    Random::setState(0);
    // The 121 bands start at rows 0, 5, ..., 600. The last one, 8 rows tall, ends at 608, so the
    // union is one rectangle reaching past the 603 rows.
    const Region r = CreateJaggedBarsRgn(800, 0, 800, 603, 2, 0);
    EXPECT_EQ(r, columns({ { 0, 0, 800, 608 } }));
    // Each band still draws two numbers, range 0.
    EXPECT_EQ(Random::state(), [] {
        uint32_t s = 0;
        for (int i = 0; i < 2 * 121; ++i)
            s = s * 134775813u + 1u;
        return s;
    }());

    // One less than the width: the ends jitter by up to W div 7 either way.
    Random::setState(0);
    const Region jitter = CreateJaggedBarsRgn(799, 0, 800, 600, 2, 0);
    Random::setState(0);
    std::vector<Rect> expected;
    // 600 rows leave no remainder, so there are 120 bands of 5 rows each. Each right end is 799
    // plus one draw minus another, both below 800 / 7 = 114, taken in the order the call draws
    // them.
    for (int32_t y = 0; y < 600; y += 5) {
        const int32_t r1 = Random::next(800 / 7), r2 = Random::next(800 / 7);
        expected.push_back({ 0, y, 799 + r1 - r2, y + 5 });
    }
    EXPECT_EQ(jitter, Region::fromRects(expected));
}

TEST(Triangle, IsTheWindingFillOfThreeCorners)
{
    // The long edge is x + y = 100. Pixel 48 on row 50 has its centre at 48.5 + 50.5 = 99, inside,
    // and pixel 51 at 102, outside. Column 49's centre lies exactly on the edge and is not
    // checked.
    const Region r = CreateTriangleRgn(0, 0, 100, 0, 0, 100);
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_TRUE(r.contains(48, 50));
    EXPECT_FALSE(r.contains(51, 50));
    EXPECT_FALSE(r.contains(0, 100));
    EXPECT_TRUE(CreateTriangleRgn(0, 0, 0, 0, 0, 0).isEmpty());
}

TEST(Blend, TruncatesEachProductSeparately)
{
    Bitmap screen(2, 1, { 255, 255, 255 });
    const Bitmap picture(2, 1, { 0, 0, 0 });
    Bitmap other = screen;
    // Each channel is (50 × 255) / 100 = 127 plus 0. With both sides at 255, the two truncated
    // halves give 127 + 127 = 254, not 255.
    BlendBitmaps(screen, picture, 50);
    EXPECT_EQ(screen.pixel(0, 0), (gfx::Color { 127, 127, 127 }));
    BlendBitmaps(other, Bitmap(2, 1, { 255, 255, 255 }), 50);
    EXPECT_EQ(other.pixel(1, 0), (gfx::Color { 254, 254, 254 }));
}

TEST(Blend, MatchesTheFormulaForEveryPercent)
{
    std::mt19937 rng(7);
    Bitmap a(37, 5), b(37, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 37 * 3; ++x) {
            a.scanLine(y)[x] = static_cast<uint8_t>(rng());
            b.scanLine(y)[x] = static_cast<uint8_t>(rng());
        }
    for (int p = 0; p <= 100; ++p) {
        Bitmap out = a;
        BlendBitmaps(out, b, static_cast<uint8_t>(p));
        Bitmap fused(37, 5);
        BlendInto(fused, a, b, static_cast<uint8_t>(p));
        EXPECT_EQ(out, fused);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 37 * 3; ++x)
                ASSERT_EQ(out.scanLine(y)[x],
                          ((100 - p) * a.scanLine(y)[x]) / 100 + (p * b.scanLine(y)[x]) / 100)
                    << "percent " << p;
    }
}

TEST(Rotate, MatchesExtendedPrecisionOracle)
{
    const Bitmap picture = patternPicture(61, 47, 1);
    const Bitmap old = solidPicture(61, 47, { 9, 9, 9 });
    const long double pi = 3.141592653589793238462643383279502884L;
    const int32_t pivots[][2] = { { -1, -1 }, { -1, 47 }, { 61, -1 }, { 61, 47 }, { 30, 20 } };
    std::vector<double> angles;
    for (int progress : { 0, 1, 33, 50, 77, 99, 100 })
        angles.push_back(static_cast<double>((100 - progress) * pi / 200.0L));
    // A cosine or sine of a half puts many pixels right on a tie; a tiny turn
    // keeps whole rows inside the picture.
    for (long double a : { pi / 3, pi / 6, -pi / 3, 0.001L, 2 * pi / 3 })
        angles.push_back(static_cast<double>(a));
    for (double angle : angles) {
        const int progress = static_cast<int>(std::lround(100 - angle * 200 / static_cast<double>(pi)));
        for (auto& pv : pivots) {
            Bitmap screen = old;
            RotateBitmap(screen, picture, pv[0], pv[1], angle);
            Bitmap fused(61, 47);
            RotateInto(fused, old, picture, pv[0], pv[1], angle);
            EXPECT_EQ(screen, fused);
            const long double s = std::sin(static_cast<long double>(angle));
            const long double c = std::cos(static_cast<long double>(angle));
            for (int32_t y = 0; y < 47; ++y)
                for (int32_t x = 0; x < 61; ++x) {
                    const int32_t dx = x - pv[0], dy = y - pv[1];
                    // The oracle rotates each target pixel's offset from the pivot in long double
                    // and rounds to the nearest pixel. A source outside the 61 by 47 picture keeps
                    // the old pixel.
                    const int64_t sx = pv[0] + std::llrint(dx * c - dy * s);
                    const int64_t sy = pv[1] + std::llrint(dx * s + dy * c);
                    const bool in = sx >= 0 && sx < 61 && sy >= 0 && sy < 47;
                    const gfx::Color want = in ? picture.pixel(int32_t(sx), int32_t(sy)) : old.pixel(x, y);
                    ASSERT_EQ(screen.pixel(x, y), want) << "progress " << progress << " at " << x << "," << y;
                }
        }
    }
    // No turn copies the picture; a quarter turn about an outside corner keeps the old screen.
    Bitmap screen = old;
    RotateBitmap(screen, picture, 61, 47, 0.0);
    EXPECT_EQ(screen, picture);
    screen = old;
    // About (-1,-1), every pixel's offsets are at least 1. A quarter turn then gives source x = -1
    // - dy, which is at most -2, so nothing comes from the picture.
    RotateBitmap(screen, picture, -1, -1, static_cast<double>(pi / 2));
    EXPECT_EQ(screen, old);
}

TEST(MirrorCopy, MirroredTargetRunsFromRightPlusOneToLeftMinusOne)
{
    // Source columns 0..39 map onto target columns 141 down to 100: the
    // stretch copy gets origin 141 and width -42.
    const Bitmap source = patternPicture(40, 4, 2);
    Bitmap canvas(200, 4, { 1, 2, 3 });
    // With centre sampling, target 141 is step 0 and takes source column 0. Target 100 is step 41
    // and takes (2·41 + 1)·40 / 84 = 39.
    MirrorCopy(canvas, { 100, 0, 140, 4 }, source, { 0, 0, 40, 4 }, true, false);
    EXPECT_EQ(canvas.pixel(99, 0), (gfx::Color { 1, 2, 3 }));
    EXPECT_EQ(canvas.pixel(142, 0), (gfx::Color { 1, 2, 3 }));
    EXPECT_EQ(canvas.pixel(141, 0), source.pixel(0, 0));
    EXPECT_EQ(canvas.pixel(100, 0), source.pixel(39, 0));
    // The caller's source is clipped to the bitmap first.
    Bitmap clipped(200, 4, { 1, 2, 3 });
    MirrorCopy(clipped, { 100, 0, 140, 4 }, source, { -10, 0, 40, 4 }, true, false);
    EXPECT_EQ(clipped, canvas);
    // Vertical mirroring flips rows: 4 rows spread over rows 6 down to 1.
    Bitmap flipped(40, 6, { 1, 2, 3 });
    // The copy runs from row 6 with height -6. Row 1 is step 5, so (11·4)/12 = 3, and row 5 is
    // step 1, so (3·4)/12 = 1. Row 6 lies outside the bitmap, and row 0 is untouched.
    MirrorCopy(flipped, { 0, 1, 40, 5 }, source, { 0, 0, 40, 4 }, false, true);
    EXPECT_EQ(flipped.pixel(0, 0), (gfx::Color { 1, 2, 3 }));
    EXPECT_EQ(flipped.pixel(0, 1), source.pixel(0, 3));
    EXPECT_EQ(flipped.pixel(0, 5), source.pixel(0, 1));
}
