/*
 * Builds, combines and queries regions kept as top-to-bottom bands, each a y range [y0, y1) with
 * its own run of x spans in one shared span array. Each construction path in this file ends in
 * RegionBuilder, which appends bands in order and merges a band into an identical one directly
 * above it. Rectangles are swept slab by slab. Rounded rectangles and polygons are sampled at
 * pixel centres row by row into a RowCollector, which sorts and merges the spans before building.
 * Union, intersection and xor cut both regions at every band edge and combine the span lists of
 * each slab with an edge walk.
 */
#include "Region.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace gfx {

// Appends bands from top to bottom and keeps the invariant: empty bands are
// dropped and a band equal to the one just above it is merged into it.
class RegionBuilder {
public:
    // Bands must arrive in y order: y0 may not lie above the previous band's y1 (asserted), though
    // a gap between bands is allowed.
    void append(int32_t y0, int32_t y1, std::span<const Region::Span> spans)
    {
        // Empty ranges and empty span lists are dropped, so a row with nothing in it leaves a gap
        // instead of an empty band.
        if (y0 >= y1 || spans.empty())
            return;
        auto& bands = m_region.m_bands;
        auto& all = m_region.m_spans;
        if (!bands.empty()) {
            Region::Band& last = bands.back();
            assert(last.y1 <= y0);
            // Merging needs the bands to touch and to hold the same spans; e.g. rows 3..4 and 4..5
            // both holding [2, 8) become one band 3..5.
            if (last.y1 == y0 && last.count == spans.size()
                && std::equal(spans.begin(), spans.end(), all.begin() + last.first)) {
                last.y1 = y1;
                return;
            }
        }
        // first is the current span count, so each band's spans sit directly after the previous
        // band's.
        bands.push_back({ y0, y1, static_cast<uint32_t>(all.size()),
                          static_cast<uint32_t>(spans.size()) });
        all.insert(all.end(), spans.begin(), spans.end());
    }
    void reserve(size_t bands, size_t spans)
    {
        m_region.m_bands.reserve(bands);
        m_region.m_spans.reserve(spans);
    }
    Region take() { return std::move(m_region); }

private:
    Region m_region;
};

namespace {

enum class Op { Union, Intersect, Xor };

bool apply(Op op, bool a, bool b)
{
    switch (op) {
    case Op::Union:
        return a || b;
    case Op::Intersect:
        return a && b;
    case Op::Xor:
        return a != b;
    }
    // Reached only for a value outside the three listed operations.
    return false;
}

void combineSpans(std::span<const Region::Span> a, std::span<const Region::Span> b, Op op,
                  std::vector<Region::Span>& out)
{
    // Both inputs must be sorted and disjoint; out then is too. Example, a = [0, 10), b = [5, 15),
    // Intersect: at 0 only a is in, at 5 both are in so a span starts, at 10 a leaves and [5, 10)
    // is written, at 15 nothing changes.
    out.clear();
    // Walk the span edges of both lists in x order, tracking which side is in.
    size_t ia = 0, ib = 0; // edge indices: span k has edges 2k (x0) and 2k+1 (x1)
    const size_t na = 2 * a.size(), nb = 2 * b.size();
    auto edgeA = [&](size_t i) { return i & 1 ? a[i / 2].x1 : a[i / 2].x0; };
    auto edgeB = [&](size_t i) { return i & 1 ? b[i / 2].x1 : b[i / 2].x0; };
    bool inside = false;
    int32_t start = 0;
    while (ia < na || ib < nb) {
        int32_t x = std::numeric_limits<int32_t>::max();
        if (ia < na)
            x = edgeA(ia);
        if (ib < nb)
            x = std::min(x, edgeB(ib));
        // An x shared by edges of both lists advances both before the state is judged, so no
        // zero-width span is written at that x.
        if (ia < na && edgeA(ia) == x)
            ++ia;
        if (ib < nb && edgeB(ib) == x)
            ++ib;
        // The parity of an edge index says whether that list is inside: having passed x0 of span k
        // leaves the index at 2k + 1, which is odd.
        const bool now = apply(op, ia & 1, ib & 1);
        if (now && !inside) {
            start = x;
            inside = true;
        } else if (!now && inside) {
            out.push_back({ start, x });
            inside = false;
        }
    }
}

Region combine(const Region& a, const Region& b, Op op)
{
    std::vector<int32_t> ys;
    ys.reserve(2 * (a.bands().size() + b.bands().size()));
    for (const auto& band : a.bands()) {
        ys.push_back(band.y0);
        ys.push_back(band.y1);
    }
    for (const auto& band : b.bands()) {
        ys.push_back(band.y0);
        ys.push_back(band.y1);
    }
    // Every band edge of either region becomes a slab boundary, so within one slab each region is
    // covered by one band throughout or not at all.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    RegionBuilder builder;
    std::vector<Region::Span> spans;
    size_t ia = 0, ib = 0;
    const auto& ba = a.bands();
    const auto& bb = b.bands();
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int32_t y0 = ys[k], y1 = ys[k + 1];
        // Band lists and slabs both run top to bottom, so these cursors only move forward.
        while (ia < ba.size() && ba[ia].y1 <= y0)
            ++ia;
        while (ib < bb.size() && bb[ib].y1 <= y0)
            ++ib;
        std::span<const Region::Span> sa, sb;
        // A band starting below y0 leaves sa empty, meaning a has nothing in this slab; Union and
        // Xor then pass b's spans through.
        if (ia < ba.size() && ba[ia].y0 <= y0)
            sa = a.spansOf(ba[ia]);
        if (ib < bb.size() && bb[ib].y0 <= y0)
            sb = b.spansOf(bb[ib]);
        combineSpans(sa, sb, op, spans);
        // Empty slabs are dropped and equal neighbouring slabs merged by the builder, which undoes
        // the extra cutting.
        builder.append(y0, y1, spans);
    }
    return builder.take();
}

// Collects spans row by row, in any order, and turns them into a region.
class RowCollector {
public:
    // Rows top..bottom, at most Region::MaxRasterRows of them.
    RowCollector(int32_t top, int32_t bottom)
        : m_top(top)
        , m_rows(static_cast<size_t>(std::clamp<int64_t>(int64_t(bottom) - top, 0, Region::MaxRasterRows)))
    {
    }
    // May end above the requested bottom when the row count was capped; callers loop to this value
    // so no span falls outside the rows.
    int32_t bottom() const { return static_cast<int32_t>(m_top + int64_t(m_rows)); }
    void add(int32_t y, int32_t x0, int32_t x1)
    {
        // Empty or reversed spans, such as one clipped away to x0 >= x1, are ignored.
        if (x0 < x1)
            m_spans.push_back({ y, x0, x1 });
    }
    size_t size() const { return m_spans.size(); }
    void reserve(size_t spans) { m_spans.reserve(spans); }
    // Adds again the spans [first, end) moved by (dx, dy); the caller makes
    // sure they stay within the rows.
    void addMoved(size_t first, size_t end, int32_t dx, int32_t dy)
    {
        m_spans.reserve(m_spans.size() + (end - first));
        for (size_t i = first; i < end; ++i) {
            const RowSpan s = m_spans[i];
            assert(s.y + dy >= m_top && s.y + dy < bottom());
            m_spans.push_back({ s.y + dy, s.x0 + dx, s.x1 + dx });
        }
    }
    Region take()
    {
        // Bucket the spans by row (counting sort), then order each row by x.
        std::vector<uint32_t> start(m_rows + 1, 0);
        for (const RowSpan& s : m_spans)
            ++start[static_cast<size_t>(s.y - m_top) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<Region::Span> sorted(m_spans.size());
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (const RowSpan& s : m_spans)
            sorted[fill[static_cast<size_t>(s.y - m_top)]++] = { s.x0, s.x1 };

        RegionBuilder builder;
        builder.reserve(m_rows, sorted.size());
        std::vector<Region::Span> row;
        for (size_t r = 0; r < m_rows; ++r) {
            auto first = sorted.begin() + start[r], last = sorted.begin() + start[r + 1];
            if (first == last)
                continue;
            // Spans of a row are ordered by x0 and overlapping or touching ones merged, e.g. [1,
            // 4), [3, 6) and [6, 9) become [1, 9).
            std::sort(first, last, [](const Region::Span& a, const Region::Span& b) { return a.x0 < b.x0; });
            row.clear();
            for (auto it = first; it != last; ++it) {
                if (!row.empty() && it->x0 <= row.back().x1)
                    row.back().x1 = std::max(row.back().x1, it->x1);
                else
                    row.push_back(*it);
            }
            const int32_t y = m_top + static_cast<int32_t>(r);
            // Each row becomes a one-pixel band; the builder merges runs of identical rows, so a
            // plain rectangle's rows collapse back into one band.
            builder.append(y, y + 1, row);
        }
        return builder.take();
    }

private:
    struct RowSpan {
        int32_t y, x0, x1;
    };
    int32_t m_top;
    size_t m_rows;
    std::vector<RowSpan> m_spans;
};

int32_t clampToInt(double v)
{
    // Written as a negated comparison so NaN also maps to the minimum; callers pass values already
    // made whole by ceil or floor.
    if (!(v > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Adds the winding-rule spans of one polygon to the collector, rows top..bottom.
void rasterPolygon(std::span<const Point> pts, const Rect& clip, int32_t top, int32_t bottom,
                   RowCollector& rows)
{
    struct Edge {
        double yLow, yHigh; // the edge covers sample rows yLow <= yc < yHigh
        double x0, y0, dx, dy;
        int dir;
    };
    std::vector<Edge> edges;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const Point p = pts[i], q = pts[(i + 1) % n];
        // Horizontal edges never cross a row's sample line and would divide by zero in the
        // crossing formula.
        if (p.y == q.y)
            continue;
        // dir is +1 for an edge going down and -1 for one going up; the winding count below sums
        // these.
        edges.push_back({ double(std::min(p.y, q.y)), double(std::max(p.y, q.y)), double(p.x),
                          double(p.y), double(q.x) - p.x, double(q.y) - p.y, q.y > p.y ? 1 : -1 });
    }
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (int32_t y = top; y < bottom; ++y) {
        // Vertices have whole y, so the sample line at y + 0.5 never passes through a vertex and a
        // shared vertex is never counted by both of its edges.
        const double yc = y + 0.5;
        xs.clear();
        for (const Edge& e : edges)
            if (yc >= e.yLow && yc < e.yHigh)
                xs.push_back({ e.x0 + (yc - e.y0) * e.dx / e.dy, e.dir });
        // Few crossings a row: insertion sort.
        for (size_t i = 1; i < xs.size(); ++i)
            for (size_t j = i; j > 0 && xs[j].x < xs[j - 1].x; --j)
                std::swap(xs[j], xs[j - 1]);
        int winding = 0;
        double start = 0;
        for (const Crossing& c : xs) {
            const int before = winding;
            winding += c.dir;
            // Nonzero winding: a span opens where the count leaves zero and closes where it
            // returns to zero, so overlapping or self-crossing parts fill once.
            if (before == 0) {
                start = c.x;
            } else if (winding == 0) {
                // Pixel x is inside when its centre x + 0.5 lies in [start, c.x).
                const int32_t x0 = std::max(clip.left, clampToInt(std::ceil(start - 0.5)));
                // Example: crossings at 2.0 and 5.0 give x0 = ceil(1.5) = 2 and x1 = ceil(4.5) =
                // 5, pixels 2..4, whose centres 2.5..4.5 lie in [2, 5).
                const int32_t x1 = std::min(clip.right, clampToInt(std::ceil(c.x - 0.5)));
                rows.add(y, x0, x1);
            }
        }
    }
}

} // namespace

Region Region::fromRect(const Rect& r, const Rect& clip)
{
    return fromRects(std::span<const Rect>(&r, 1), clip);
}

Region Region::fromRects(std::span<const Rect> input, const Rect& clip)
{
    std::vector<Rect> rects;
    rects.reserve(input.size());
    std::vector<int32_t> ys;
    ys.reserve(2 * input.size());
    for (const Rect& r : input) {
        // Each input is clipped first; rectangles left empty add no boundaries.
        const Rect c = r.intersected(clip);
        if (c.isEmpty())
            continue;
        rects.push_back(c);
        ys.push_back(c.top);
        ys.push_back(c.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(rects.begin(), rects.end(),
              [](const Rect& a, const Rect& b) { return a.top < b.top; });

    // Sweep down the y boundaries keeping the rectangles that cover the
    // current band, ordered by left edge.
    RegionBuilder builder;
    std::vector<Rect> active;
    std::vector<Span> spans;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int32_t y0 = ys[k], y1 = ys[k + 1];
        // Every rectangle top is a boundary, so a rectangle enters at the slab starting at its top
        // and leaves once y0 reaches its bottom, covering each slab in between fully.
        std::erase_if(active, [y0](const Rect& r) { return r.bottom <= y0; });
        for (; next < rects.size() && rects[next].top <= y0; ++next) {
            const Rect& r = rects[next];
            // upper_bound keeps active ordered by left edge, which the merge below relies on.
            auto at = std::upper_bound(active.begin(), active.end(), r,
                                       [](const Rect& a, const Rect& b) { return a.left < b.left; });
            active.insert(at, r);
        }
        spans.clear();
        for (const Rect& r : active) {
            // Touching or overlapping rectangles merge: [0, 4) and [4, 7) give one span [0, 7).
            if (!spans.empty() && r.left <= spans.back().x1)
                spans.back().x1 = std::max(spans.back().x1, r.right);
            else
                spans.push_back({ r.left, r.right });
        }
        builder.append(y0, y1, spans);
    }
    return builder.take();
}

Region Region::roundRect(const Rect& r, int32_t ellipseWidth, int32_t ellipseHeight,
                         const Rect& clip)
{
    if (r.isEmpty())
        return {};
    // Widths are taken in 64 bits so right - left cannot overflow for extreme coordinates.
    const int64_t rw = int64_t(r.right) - r.left, rh = int64_t(r.bottom) - r.top;
    // Ellipse extents are clamped to 0..width (0..height) and halved into the corner radii a and
    // b.
    const double a = std::min<int64_t>(std::max(ellipseWidth, 0), rw) / 2.0;
    const double b = std::min<int64_t>(std::max(ellipseHeight, 0), rh) / 2.0;
    const int32_t top = std::max(r.top, clip.top);
    RowCollector rows(top, std::min(r.bottom, clip.bottom));
    const int32_t bottom = rows.bottom();
    // Rows whose centre lies between upper and lower are full width; above or below, dy is how far
    // the centre lies past the corner ellipse's centre line.
    const double upper = r.top + b, lower = r.bottom - b;
    for (int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        if (yc < upper)
            dy = upper - yc;
        else if (yc > lower)
            dy = yc - lower;
        double inset = 0;
        if (dy > 0) {
            // A row whose centre reaches the ellipse's far edge or beyond is left out entirely.
            if (dy >= b)
                continue;
            const double t = dy / b;
            inset = a - a * std::sqrt(1 - t * t);
        }
        // Example: r = {0, 0, 10, 10} with a 4 by 4 ellipse gives a = b = 2; row 0 has dy = 1.5, t
        // = 0.75, inset ≈ 0.68, so x0 = floor(1.18) = 1 and x1 = floor(9.82) = 9.
        const int32_t x0 = std::max(clip.left, clampToInt(std::floor(r.left + inset + 0.5)));
        const int32_t x1 = std::min(clip.right, clampToInt(std::floor(r.right - inset + 0.5)));
        rows.add(y, x0, x1);
    }
    return rows.take();
}

Region Region::polygon(std::span<const Point> points, const Rect& clip)
{
    const std::vector<Point> shape(points.begin(), points.end());
    return polygons(std::span<const std::vector<Point>>(&shape, 1), clip);
}

Region Region::polygons(std::span<const std::vector<Point>> shapes, const Rect& clip)
{
    // No shapes or no points leave top above bottom after clipping, which returns an empty region.
    int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    for (const auto& s : shapes)
        for (const Point& p : s) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    if (top >= bottom)
        return {};
    RowCollector rows(top, bottom);
    // bottom is cut to the row cap so every span added below falls inside the collector.
    bottom = rows.bottom();
    // Most shapes give a span or two a row.
    size_t estimate = 0;
    for (const auto& s : shapes) {
        int32_t t = bottom, b = top;
        for (const Point& p : s) {
            t = std::max(top, std::min(t, p.y));
            b = std::min(bottom, std::max(b, p.y));
        }
        estimate += static_cast<size_t>(std::max(0, b - t));
    }
    rows.reserve(estimate);
    // A shape that is the last whole one inside the clip moved by whole
    // pixels (a grid of equal triangles) takes that one's spans moved: the
    // samples at pixel centres move with it, and nothing was clipped.
    std::span<const Point> whole;
    size_t wholeFirst = 0, wholeEnd = 0;
    auto movedCopy = [&](std::span<const Point> s) {
        // The same point count and the same offsets of every point from the first mean s is the
        // whole shape moved by whole pixels.
        if (whole.size() != s.size())
            return false;
        for (size_t k = 1; k < s.size(); ++k)
            if (s[k].x - s[0].x != whole[k].x - whole[0].x || s[k].y - s[0].y != whole[k].y - whole[0].y)
                return false;
        return true;
    };
    for (const auto& s : shapes) {
        // Fewer than three points enclose nothing and are skipped.
        if (s.size() < 3)
            continue;
        int32_t t = s[0].y, b = s[0].y, l = s[0].x, r = s[0].x;
        for (const Point& p : s) {
            t = std::min(t, p.y);
            b = std::max(b, p.y);
            l = std::min(l, p.x);
            r = std::max(r, p.x);
        }
        // inside means the shape lies wholly within the clip and the collector's rows, so its
        // spans were not cut and moving them stays within the rows, as addMoved requires.
        const bool inside = t >= top && b <= bottom && l >= clip.left && r <= clip.right;
        if (inside && movedCopy(s)) {
            rows.addMoved(wholeFirst, wholeEnd, s[0].x - whole[0].x, s[0].y - whole[0].y);
            continue;
        }
        const size_t first = rows.size();
        // Only the rows the shape covers are sampled, cut to the collector's rows.
        rasterPolygon(s, clip, std::max(t, top), std::min(b, bottom), rows);
        // Only uncut shapes become the pattern for later copies; a clipped one would pass its
        // missing pieces on.
        if (inside) {
            whole = s;
            wholeFirst = first;
            wholeEnd = rows.size();
        }
    }
    return rows.take();
}

Region Region::united(const Region& other) const
{
    return combine(*this, other, Op::Union);
}

Region Region::intersected(const Region& other) const
{
    return combine(*this, other, Op::Intersect);
}

Region Region::xored(const Region& other) const
{
    return combine(*this, other, Op::Xor);
}

bool Region::contains(int32_t x, int32_t y) const
{
    // upper_bound finds the first band whose y1 lies below y; y is inside only if that band also
    // starts at or above y.
    auto band = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                                 [](int32_t v, const Band& b) { return v < b.y1; });
    if (band == m_bands.end() || band->y0 > y)
        return false;
    for (const Span& s : spansOf(*band))
        if (x >= s.x0 && x < s.x1)
            return true;
    return false;
}

Rect Region::bounds() const
{
    // An empty region gives the all-zero rectangle.
    if (m_bands.empty())
        return {};
    Rect r { std::numeric_limits<int32_t>::max(), m_bands.front().y0,
             std::numeric_limits<int32_t>::min(), m_bands.back().y1 };
    for (const Band& b : m_bands) {
        // Spans within a band are sorted, so its first span has the smallest x0 and its last the
        // largest x1.
        r.left = std::min(r.left, m_spans[b.first].x0);
        r.right = std::max(r.right, m_spans[b.first + b.count - 1].x1);
    }
    return r;
}

bool operator==(const Region& a, const Region& b)
{
    // first is not compared: for regions built by RegionBuilder each band's spans follow the
    // previous band's, so equal counts imply equal firsts.
    if (a.m_bands.size() != b.m_bands.size() || a.m_spans != b.m_spans)
        return false;
    for (size_t i = 0; i < a.m_bands.size(); ++i)
        if (a.m_bands[i].y0 != b.m_bands[i].y0 || a.m_bands[i].y1 != b.m_bands[i].y1
            || a.m_bands[i].count != b.m_bands[i].count)
            return false;
    return true;
}

} // namespace gfx
