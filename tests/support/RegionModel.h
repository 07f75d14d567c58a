#pragma once

// A deliberately simple model of regions, one pixel at a time, to hold the
// band-and-span code to: shared by the tests and the region fuzzer.

#include "gfx/Region.h"

#include <algorithm>
#include <string>
#include <vector>

namespace model {

// Whether (px, py) lies inside the polygon under the non-zero winding rule.
inline bool insidePolygon(const std::vector<gfx::Point>& pts, double px, double py)
{
    int winding = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const gfx::Point p = pts[i], q = pts[(i + 1) % pts.size()];
        if (p.y == q.y)
            continue;
        const double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
        if (py < lo || py >= hi)
            continue;
        const double x = p.x + (py - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y);
        if (x <= px)
            winding += q.y > p.y ? 1 : -1;
    }
    return winding != 0;
}

// What breaks the region's canonical form, or an empty string.
inline std::string canonicalProblem(const gfx::Region& r)
{
    const auto& bands = r.bands();
    for (size_t i = 0; i < bands.size(); ++i) {
        const std::string where = "band " + std::to_string(i) + ": ";
        if (bands[i].y0 >= bands[i].y1)
            return where + "empty";
        if (bands[i].count == 0)
            return where + "no spans";
        const auto spans = r.spansOf(bands[i]);
        for (size_t k = 0; k < spans.size(); ++k) {
            if (spans[k].x0 >= spans[k].x1)
                return where + "empty span";
            if (k + 1 < spans.size() && spans[k].x1 >= spans[k + 1].x0)
                return where + "spans overlap or touch";
        }
        if (i + 1 < bands.size()) {
            if (bands[i].y1 > bands[i + 1].y0)
                return where + "overlaps the next band";
            const auto next = r.spansOf(bands[i + 1]);
            if (bands[i].y1 == bands[i + 1].y0 && std::equal(spans.begin(), spans.end(), next.begin(), next.end()))
                return where + "touching equal bands were not merged";
        }
    }
    return {};
}

} // namespace model
