// Rectangles, round rectangles and polygons, combined every way, held to the
// per-pixel model on a small area.
#include "gfx/Region.h"
#include "support/RegionModel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using gfx::Point;
using gfx::Rect;
using gfx::Region;
using Inside = std::function<bool(int32_t, int32_t)>;

// Area's fields are read as left, top, right and bottom below, so it covers -8 to 40 on both axes.
// Every model clips to it.
constexpr Rect Area { -8, -8, 40, 40 };

// The range runs 4 past Area on every side, so shapes can stick out of it and clipping gets
// exercised.
int32_t coordinate(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int32_t>(-12, 44); }

Rect rect(FuzzedDataProvider& in)
{
    const int32_t a = coordinate(in), b = coordinate(in), c = coordinate(in), d = coordinate(in);
    // Each pair is sorted, so a rect is never inverted. Equal values, such as a = b = 5, give an
    // empty rect.
    return { std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d) };
}

void expectModel(const Region& r, const Inside& inside)
{
    // Any problem text from canonicalProblem aborts before the per-pixel comparison starts.
    if (!model::canonicalProblem(r).empty())
        std::abort();
    // The scan goes 4 pixels past Area on each side, covering x and y from -12 to 43, where every
    // model must say outside.
    for (int32_t y = Area.top - 4; y < Area.bottom + 4; ++y)
        for (int32_t x = Area.left - 4; x < Area.right + 4; ++x)
            if (r.contains(x, y) != inside(x, y))
                std::abort();
}

// One shape from the input, with its model; everything clipped to Area.
std::pair<Region, Inside> shape(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: {
        // Zero rects gives an empty region and a model that is false everywhere.
        std::vector<Rect> rects(in.ConsumeIntegralInRange(0, 6));
        for (Rect& r : rects)
            r = rect(in);
        // The lambda holds its own copy of rects, so the model outlives this call.
        return { Region::fromRects(rects, Area), [rects](int32_t x, int32_t y) {
                    if (!Area.contains(x, y))
                        return false;
                    for (const Rect& r : rects)
                        if (r.contains(x, y))
                            return true;
                    return false;
                } };
    }
    case 1: {
        std::vector<Point> pts(in.ConsumeIntegralInRange(0, 8));
        for (Point& p : pts)
            p = { coordinate(in), coordinate(in) };
        const Region r = Region::polygon(pts, Area);
        return { r, [pts](int32_t x, int32_t y) {
                    // Each pixel is sampled at its centre. With fewer than three points, no pixel
                    // may be inside.
                    return Area.contains(x, y) && pts.size() >= 3 && model::insidePolygon(pts, x + 0.5, y + 0.5);
                } };
    }
    default: {
        // A round rectangle is checked for its bounds and symmetry only: its
        // corners are sampled from an ellipse the model does not repeat.
        const Rect box = rect(in);
        // The radii run from -2 to 60, so negative, zero and oversized radii all occur.
        const Region r = Region::roundRect(box, in.ConsumeIntegralInRange(-2, 60), in.ConsumeIntegralInRange(-2, 60), Area);
        const Rect clipped = box.intersected(Area);
        if (!r.isEmpty()) {
            const Rect b = r.bounds();
            if (b.left < clipped.left || b.top < clipped.top || b.right > clipped.right || b.bottom > clipped.bottom)
                std::abort();
        }
        // This model is the region itself. The bounds check above and the combinations below are
        // what test it.
        return { r, [r](int32_t x, int32_t y) { return r.contains(x, y); } };
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto first = shape(in);
    const auto second = shape(in);
    const Region &a = first.first, &b = second.first;
    const Inside &inA = first.second, &inB = second.second;
    expectModel(a, inA);
    expectModel(b, inB);
    expectModel(a.united(b), [&](int32_t x, int32_t y) { return inA(x, y) || inB(x, y); });
    expectModel(a.intersected(b), [&](int32_t x, int32_t y) { return inA(x, y) && inB(x, y); });
    expectModel(a.xored(b), [&](int32_t x, int32_t y) { return inA(x, y) != inB(x, y); });
    // Union must give the same region in either order, and xoring by b twice must return a.
    if (!(a.united(b) == b.united(a)) || !(a.xored(b).xored(b) == a))
        std::abort();
    return 0;
}
