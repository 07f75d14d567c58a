#pragma once

#include "Rect.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace gfx {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

/*
 * A set of pixels stored as y-bands of x-spans, in the manner of pixman's
 * regions.
 *
 * Invariant:
 *  - bands are sorted by y and do not overlap: band[i].y1 <= band[i + 1].y0;
 *  - every band has y0 < y1 and at least one span;
 *  - the spans of a band are sorted, each has x0 < x1, and neighbours neither
 *    overlap nor touch: span[k].x1 < span[k + 1].x0;
 *  - two bands that touch vertically (band[i].y1 == band[i + 1].y0) never have
 *    equal span lists: such bands are merged into one.
 * The invariant makes the representation canonical, so two regions hold the
 * same pixels exactly when their bands and spans are equal.
 */
class Region {
public:
    struct Span {
        int32_t x0;
        int32_t x1;
        friend bool operator==(const Span&, const Span&) = default;
    };
    struct Band {
        int32_t y0;
        int32_t y1;
        uint32_t first; // index of the band's first span in spans()
        uint32_t count;
    };

    // Builders take a clip: pixels outside it are not stored. The default
    // clip keeps everything; the builders that work row by row (round
    // rectangles and polygons) need a real one, and visit at most
    // MaxRasterRows rows of it, so a shape with far-flung corners costs no
    // more than its clipped part.
    static constexpr Rect NoClip { std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(),
                                   std::numeric_limits<int32_t>::max() };
    // Four times the tallest bitmap: every clip a picture can give fits.
    static constexpr int64_t MaxRasterRows = 65536;

    Region() = default;
    static Region fromRect(const Rect& r, const Rect& clip = NoClip);
    // The union of all the rectangles.
    static Region fromRects(std::span<const Rect> rects, const Rect& clip = NoClip);
    // A rectangle with quarter-ellipse corners; an ellipse larger than the
    // rectangle is reduced to the rectangle's width or height.
    static Region roundRect(const Rect& r, int32_t ellipseWidth, int32_t ellipseHeight,
                            const Rect& clip);
    // The inside of a closed polygon under the non-zero winding rule, sampled
    // at pixel centres.
    static Region polygon(std::span<const Point> points, const Rect& clip);
    // The union of several polygons (cheaper than uniting them one by one).
    static Region polygons(std::span<const std::vector<Point>> shapes, const Rect& clip);

    Region united(const Region& other) const;
    Region intersected(const Region& other) const;
    Region xored(const Region& other) const;

    bool isEmpty() const { return m_bands.empty(); }
    bool contains(int32_t x, int32_t y) const;
    Rect bounds() const;

    const std::vector<Band>& bands() const { return m_bands; }
    std::span<const Span> spansOf(const Band& b) const
    {
        return { m_spans.data() + b.first, b.count };
    }

    friend bool operator==(const Region& a, const Region& b);

private:
    friend class RegionBuilder;
    std::vector<Band> m_bands;
    std::vector<Span> m_spans;
};

} // namespace gfx
