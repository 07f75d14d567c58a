#include "gfx/Draw.h"
#include "gfx/MulDiv.h"
#include "gfx/Region.h"
#include "support/RegionModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using gfx::half;
using gfx::MulDiv;
using gfx::Point;
using gfx::Rect;
using gfx::Region;

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesZeroDivisor)
{
    struct Case {
        int32_t m, n, d, expected;
    } cases[] = {
        { 800, 50, 100, 400 }, { 600, 4, 100, 24 },   { 800, 99, 100, 792 },
        { 3, 1, 2, 2 },        { -3, 1, 2, -2 },      { 3, -1, 2, -2 },
        { 5, 1, -2, -3 },      { 1, 1, 3, 0 },        { 2, 1, 3, 1 },
        { 800, 4, 90, 36 },    { 800, 20, 90, 178 },  { 7, 0, 0, -1 },
        { 0, 0, 0, -1 },       { 2000000000, 2, 1, -1 }, { 65536, 65536, 65536, 65536 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.m, c.n, c.d), c.expected) << c.m << "*" << c.n << "/" << c.d;
}

TEST(MulDiv, HalfTruncatesTowardZero)
{
    EXPECT_EQ(half(-399), -199);
    EXPECT_EQ(half(399), 199);
    EXPECT_EQ(half(-392 * 2 - 1), -392);
}

namespace {

// Reference answers for region operations: one pixel at a time.
struct Oracle {
    Rect area { -40, -40, 120, 120 };
    template<typename F>
    void expectSame(const Region& r, F inside, const char* what) const
    {
        int mismatches = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                if (r.contains(x, y) != inside(x, y) && mismatches++ < 5) {
                    ADD_FAILURE() << what << " differs at " << x << "," << y;
                }
    }
};

void expectCanonical(const Region& r)
{
    EXPECT_EQ(model::canonicalProblem(r), "");
}

Rect randomRect(std::mt19937& rng)
{
    std::uniform_int_distribution<int32_t> c(-30, 110);
    int32_t a = c(rng), b = c(rng), d = c(rng), e = c(rng);
    return { std::min(a, b), std::min(d, e), std::max(a, b), std::max(d, e) };
}

} // namespace

TEST(Region, OperationsMatchPerPixelOracleOnRandomShapes)
{
    std::mt19937 rng(1234);
    Oracle oracle;
    for (int round = 0; round < 40; ++round) {
        std::vector<Rect> ra, rb;
        for (int i = 0; i < 1 + round % 7; ++i)
            ra.push_back(randomRect(rng));
        for (int i = 0; i < 1 + round % 5; ++i)
            rb.push_back(randomRect(rng));
        std::uniform_int_distribution<int32_t> c(-30, 110);
        std::vector<Point> poly;
        for (int i = 0; i < 3 + round % 5; ++i)
            poly.push_back({ c(rng), c(rng) });

        const Region a = Region::fromRects(ra);
        const Region b = Region::fromRects(rb).united(Region::polygon(poly, oracle.area));
        auto inA = [&](int32_t x, int32_t y) {
            for (const Rect& r : ra)
                if (r.contains(x, y))
                    return true;
            return false;
        };
        auto inB = [&](int32_t x, int32_t y) {
            for (const Rect& r : rb)
                if (r.contains(x, y))
                    return true;
            return model::insidePolygon(poly, x + 0.5, y + 0.5);
        };
        oracle.expectSame(a, inA, "union of rects");
        oracle.expectSame(b, inB, "rects united with polygon");
        const Region u = a.united(b), i = a.intersected(b), x = a.xored(b);
        oracle.expectSame(u, [&](int32_t px, int32_t py) { return inA(px, py) || inB(px, py); }, "union");
        oracle.expectSame(i, [&](int32_t px, int32_t py) { return inA(px, py) && inB(px, py); }, "intersection");
        oracle.expectSame(x, [&](int32_t px, int32_t py) { return inA(px, py) != inB(px, py); }, "xor");
        for (const Region* r : { &a, &b, &u, &i, &x })
            expectCanonical(*r);
        // Canonical form: building the same pixels another way gives an equal region.
        EXPECT_EQ(a.united(b), b.united(a));
        EXPECT_EQ(x.xored(b), a);
    }
}

TEST(Region, ClipKeepsOnlyPixelsInside)
{
    const Rect clip { 0, 0, 50, 40 };
    const Region r = Region::fromRect({ -10, -10, 100, 20 }, clip);
    EXPECT_EQ(r.bounds(), (Rect { 0, 0, 50, 20 }));
    EXPECT_TRUE(Region::fromRect({ 60, 0, 70, 10 }, clip).isEmpty());
}

TEST(Region, ShapesTogetherAreTheUnionOfEachAlone)
{
    // A grid of equal (moved) triangles overlapping each other and the clip's
    // edges, with one odd shape in between, as one call and one by one.
    const Rect clip { 0, 0, 61, 47 };
    for (int32_t a : { 3, 7, 13 }) {
        std::vector<std::vector<Point>> shapes;
        for (int32_t i = 0; i < 5; ++i)
            for (int32_t k = 0; k < 5; ++k) {
                const int32_t x = k * 61 / 5 - 2, y = i * 47 / 5 - 1;
                shapes.push_back({ { x, y }, { x + a, y }, { x, y + a * 3 / 4 }, { x, y } });
                if (i == 2 && k == 2)
                    shapes.push_back({ { 30, 1 }, { 40, 20 }, { 20, 20 } });
            }
        Region oneByOne;
        for (const auto& shape : shapes)
            oneByOne = oneByOne.united(Region::polygon(shape, clip));
        EXPECT_EQ(Region::polygons(shapes, clip), oneByOne) << "side " << a;
    }
}

TEST(Region, FarFlungShapesCostOnlyTheirClippedPart)
{
    // Corners at the ends of the coordinate range: no overflow (UBSan
    // watches), and only the clip's rows are visited.
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const Rect clip { -5, -5, 5, 5 };
    const std::vector<Point> huge { { lo, lo }, { hi, lo }, { hi, hi }, { lo, hi } };
    EXPECT_EQ(Region::polygon(huge, clip), Region::fromRect(clip));
    const std::vector<Point> sliver { { lo, 0 }, { hi, 1 }, { hi, 2 } };
    EXPECT_TRUE(Region::polygon(sliver, clip).bounds().left >= clip.left);
    EXPECT_EQ(Region::roundRect({ lo, lo, hi, hi }, hi, hi, clip), Region::fromRect(clip));
    // Even with no clip at all, a round rectangle is built row by row over a
    // bounded number of rows.
    const Region unclipped = Region::roundRect({ 0, lo, 10, hi }, 0, 0, Region::NoClip);
    EXPECT_EQ(int64_t(unclipped.bounds().height()), Region::MaxRasterRows);
}

TEST(Region, RoundRectCornersAreQuarterEllipsesReducedToTheRectangle)
{
    // A circle-cornered square: corners cut, edges' middles present.
    const Region r = Region::roundRect({ 0, 0, 100, 60 }, 40, 40, Region::NoClip);
    EXPECT_FALSE(r.contains(0, 0));
    EXPECT_FALSE(r.contains(99, 59));
    EXPECT_TRUE(r.contains(50, 0));
    EXPECT_TRUE(r.contains(0, 30));
    EXPECT_TRUE(r.contains(20, 20));
    // Symmetric left/right and top/bottom.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(r.contains(x, y), r.contains(99 - x, 59 - y)) << x << "," << y;

    // An ellipse taller than the rectangle is reduced to its height: the
    // middle row then spans the whole width and the ends are rounded.
    const Region tall = Region::roundRect({ 0, 0, 100, 20 }, 40, 1000, Region::NoClip);
    EXPECT_TRUE(tall.contains(0, 10));
    EXPECT_TRUE(tall.contains(99, 10));
    EXPECT_FALSE(tall.contains(0, 0));
    EXPECT_EQ(Region::roundRect({ 0, 0, 100, 20 }, 40, 20, Region::NoClip), tall);
    // No ellipse: a plain rectangle.
    EXPECT_EQ(Region::roundRect({ 3, 4, 30, 40 }, 0, 0, Region::NoClip), Region::fromRect({ 3, 4, 30, 40 }));
}

TEST(StretchCopy, MatchesAPerPixelOracle)
{
    // Source pixel for target pixel t along one axis: counted from the origin
    // in the extent's direction, centre sampling.
    auto source = [](int64_t t, int32_t d, int32_t dw, int32_t s, int32_t sw) -> int64_t {
        const int64_t dn = std::abs(int64_t(dw)), sn = std::abs(int64_t(sw));
        const int64_t lo = dw > 0 ? d : int64_t(d) + dw + 1;
        if (t < lo || t >= lo + dn)
            return INT64_MIN;
        const int64_t i = dw > 0 ? t - d : d - t;
        const int64_t j = (2 * i + 1) * sn / (2 * dn);
        return sw > 0 ? s + j : s - j;
    };
    gfx::Bitmap src(37, 23);
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            src.setPixel(x, y, { uint8_t(x * 7), uint8_t(y * 11), uint8_t(x ^ y) });
    struct Case {
        int32_t dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {
        { 0, 0, 37, 23, 0, 0, 37, 23 },    { 3, 2, 37, 23, 0, 0, 37, 23 },   { -5, -4, 37, 23, 0, 0, 37, 23 },
        { 0, 0, 111, 69, 0, 0, 37, 23 },   { 0, 0, 12, 7, 0, 0, 37, 23 },    { 40, 0, -41, 23, 0, 0, 37, 23 },
        { 0, 22, 37, -23, 0, 0, 37, 23 },  { 0, 0, 37, 23, 36, 22, -37, -23 }, { -30, -20, 100, 60, 10, 5, 9, 8 },
        { 5, 5, 20, 10, -10, -5, 30, 20 }, { 0, 0, 0, 10, 0, 0, 5, 5 },      { 0, 0, 10, 10, 0, 0, 0, 5 },
        { 200, 0, 10, 10, 0, 0, 5, 5 },    { 0, 0, 50, 30, 100, 100, 5, 5 }, { 10, 3, 27, 17, 4, 2, 9, 13 },
        { 39, 0, -20, 30, 0, 0, 37, 23 },  { 0, 0, 40, 30, 35, 3, 2, 2 },    { 0, 0, 40, 30, 36, 22, -37, -23 },
        { 0, 0, 7, 30, 0, 0, 37, 23 },     { -3, 0, 46, 30, 2, 0, 33, 23 },  { 0, 0, 40, 30, 30, 0, 7, 23 },
    };
    for (const Case& c : cases) {
        gfx::Bitmap dst(40, 30, { 9, 9, 9 });
        gfx::stretchCopy(dst, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                gfx::Color want { 9, 9, 9 };
                if (c.dw && c.dh && c.sw && c.sh) {
                    const int64_t sx = source(x, c.dx, c.dw, c.sx, c.sw), sy = source(y, c.dy, c.dh, c.sy, c.sh);
                    if (sx >= 0 && sx < 37 && sy >= 0 && sy < 23)
                        want = src.pixel(int32_t(sx), int32_t(sy));
                }
                ASSERT_EQ(dst.pixel(x, y), want) << "case " << (&c - cases) << " at " << x << "," << y;
            }
    }
}

// A new bitmap's pixels are its fill and every other byte is zero, whether
// its memory comes from the heap (left as it was) or is mapped whole (zeroed
// by the system); growing one keeps what it held.
TEST(Bitmap, NewPixelsAreTheFillAndTheRestZero)
{
    struct Case {
        int32_t width, height;
        gfx::Color fill;
    };
    for (const Case c : { Case { 5, 3, { 1, 2, 3 } }, Case { 5, 3, {} }, Case { 701, 600, { 200, 100, 50 } },
                          Case { 701, 600, {} } }) {
        // Memory that held something else first.
        { gfx::Bitmap dirty(c.width, c.height, { 255, 255, 255 }); }
        gfx::Bitmap b(3, 2, { 9, 8, 7 });
        b.resize(c.width, c.height, c.fill);
        for (int32_t y = 0; y < c.height; ++y) {
            const uint8_t* row = b.scanLine(y);
            for (int32_t x = 0; x < c.width; ++x) {
                const gfx::Color want = x < 3 && y < 2 ? gfx::Color { 9, 8, 7 } : c.fill;
                ASSERT_EQ(b.pixel(x, y), want) << c.width << " " << x << "," << y;
            }
            for (size_t i = 3 * size_t(c.width); i < b.stride(); ++i)
                ASSERT_EQ(row[i], 0) << c.width << " row " << y << " byte " << i;
        }
    }
}

TEST(ConvertToXrgb32, SpreadsEachPixelAndTouchesNothingElse)
{
    std::mt19937 rng(3);
    gfx::Bitmap src(37, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 37; ++x)
            src.setPixel(x, y, { uint8_t(rng()), uint8_t(rng()), uint8_t(rng()) });
    // Odd widths and offsets: whole steps of eight, a tail, and rows ending
    // at the source's last pixel.
    for (const gfx::Rect area : { gfx::Rect { 0, 0, 37, 6 }, gfx::Rect { 3, 1, 37, 5 }, gfx::Rect { 5, 2, 6, 3 },
                                  gfx::Rect { -4, -2, 50, 3 } }) {
        const int32_t dx = 2, dy = 1, w = 41, h = 8;
        std::vector<uint32_t> dst(static_cast<size_t>(w * h), 0x12345678u);
        gfx::convertToXrgb32(src, area, reinterpret_cast<uint8_t*>(dst.data()), 4 * size_t(w), dx, dy);
        const gfx::Rect inside = area.intersected(src.rect());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t want = 0x12345678u;
                if (inside.contains(x - dx, y - dy)) {
                    const gfx::Color c = src.pixel(x - dx, y - dy);
                    want = 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
                }
                ASSERT_EQ(dst[size_t(y * w + x)], want) << x << "," << y;
            }
    }
}

TEST(DrawSplitByRegion, MatchesTheOldPictureWithTheNewOneDrawnThroughTheRegion)
{
    // Wide enough that bands of a few spans take the one-pass split and
    // combs of many narrow spans the whole-row way; regions also reach past
    // the bitmap on every side.
    std::mt19937 rng(11);
    auto coded = [](int32_t w, int32_t h, int seed) {
        gfx::Bitmap b(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                b.setPixel(x, y, { uint8_t(x * seed), uint8_t(y + seed), uint8_t(x ^ (y * seed)) });
        return b;
    };
    const int32_t w = 301, h = 29;
    const gfx::Bitmap inside = coded(w, h, 3), outside = coded(w, h, 7);
    for (int round = 0; round < 40; ++round) {
        std::vector<Rect> rects;
        const int n = round % 4 == 3 ? 120 : 1 + round % 5; // now and then a comb
        for (int i = 0; i < n; ++i) {
            const int32_t x = int32_t(rng() % 340) - 20, y = int32_t(rng() % 40) - 5;
            rects.push_back({ x, y, x + 1 + int32_t(rng() % (n > 50 ? 4 : 120)), y + 1 + int32_t(rng() % 20) });
        }
        const Region region = Region::fromRects(rects);
        gfx::Bitmap want = outside;
        gfx::drawThroughRegion(want, inside, region);
        gfx::Bitmap got(w, h, { 1, 2, 3 });
        gfx::drawSplitByRegion(got, inside, outside, region);
        ASSERT_EQ(got, want) << "round " << round;
    }
}
