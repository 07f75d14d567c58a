#include "Draw.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

// Bars are often a few pixels wide: copy such short runs with two
// overlapping fixed-size moves instead of a call into memcpy.
inline void copyBytes(uint8_t* out, const uint8_t* in, size_t n)
{
    if (n >= 8 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + n - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + n - 8, &b, 8);
    } else if (n > 16 && n <= 32) {
        uint64_t a, b, c, d;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + 8, 8);
        std::memcpy(&c, in + n - 16, 8);
        std::memcpy(&d, in + n - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + 8, &b, 8);
        std::memcpy(out + n - 16, &c, 8);
        std::memcpy(out + n - 8, &d, 8);
    } else {
        std::memcpy(out, in, n);
    }
}

} // namespace

void drawThroughRegion(Bitmap& dst, const Bitmap& src, const Region& clip)
{
    const int32_t w = std::min(dst.width(), src.width());
    const int32_t h = std::min(dst.height(), src.height());
    for (const Region::Band& band : clip.bands()) {
        const int32_t y0 = std::max(band.y0, 0), y1 = std::min(band.y1, h);
        if (y0 >= y1)
            continue;
        const auto spans = clip.spansOf(band);
        // Skip the spans wholly left of the bitmap, stop at those right of it.
        size_t first = 0;
        while (first < spans.size() && spans[first].x1 <= 0)
            ++first;
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* out = dst.scanLine(y);
            const uint8_t* in = src.scanLine(y);
            for (size_t k = first; k < spans.size() && spans[k].x0 < w; ++k) {
                const int32_t x0 = std::max(spans[k].x0, 0), x1 = std::min(spans[k].x1, w);
                const size_t offset = 3 * static_cast<size_t>(x0);
                copyBytes(out + offset, in + offset, 3 * static_cast<size_t>(x1 - x0));
            }
        }
    }
}

namespace {

// One axis of a stretch copy: for each target pixel in [first, last) the
// source pixel it takes, or -1 when that source pixel is outside the bitmap.
struct AxisMap {
    int32_t first = 0; // first target pixel inside the target bitmap
    int32_t last = 0;
    std::vector<int32_t> source;
    bool identity = false; // source == target + shift for the whole range
    int32_t shift = 0;
};

AxisMap mapAxis(int32_t d, int32_t dExtent, int32_t dLimit, int32_t s, int32_t sExtent,
                int32_t sLimit)
{
    AxisMap map;
    if (dExtent == 0 || sExtent == 0)
        return map;
    const int64_t dn = dExtent < 0 ? -int64_t(dExtent) : dExtent;
    const int64_t sn = sExtent < 0 ? -int64_t(sExtent) : sExtent;
    // Target pixels covered, in increasing coordinate order.
    const int64_t lo = dExtent > 0 ? int64_t(d) : int64_t(d) + dExtent + 1;
    const int64_t hi = lo + dn;
    const int64_t first = std::max<int64_t>(lo, 0), last = std::min<int64_t>(hi, dLimit);
    if (first >= last)
        return map;
    map.first = static_cast<int32_t>(first);
    map.last = static_cast<int32_t>(last);
    map.source.resize(static_cast<size_t>(last - first));
    map.identity = dn == sn && ((dExtent > 0) == (sExtent > 0));
    for (int64_t t = first; t < last; ++t) {
        // Index of the target pixel counted from the origin along the extent.
        const int64_t i = dExtent > 0 ? t - d : d - t;
        const int64_t j = (2 * i + 1) * sn / (2 * dn);
        const int64_t src = sExtent > 0 ? s + j : s - j;
        const bool inside = src >= 0 && src < sLimit;
        map.source[static_cast<size_t>(t - first)] = inside ? static_cast<int32_t>(src) : -1;
        if (!inside)
            map.identity = false;
    }
    if (map.identity)
        map.shift = map.source[0] - map.first;
    return map;
}

} // namespace

void stretchCopy(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Bitmap& src,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    assert(&dst != &src);
    const AxisMap cols = mapAxis(dx, dw, dst.width(), sx, sw, src.width());
    if (cols.first >= cols.last)
        return;
    const AxisMap rows = mapAxis(dy, dh, dst.height(), sy, sh, src.height());
    if (rows.first >= rows.last)
        return;

    std::vector<int32_t> offsets(cols.source.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = cols.source[i] < 0 ? -1 : 3 * cols.source[i];

    bool allColumns = true;
    for (int32_t o : offsets)
        allColumns = allColumns && o >= 0;

    // Magnified columns come in runs of one source pixel: fetch it once a run.
    struct Run {
        int32_t offset;
        int32_t count;
    };
    std::vector<Run> runs;
    if (allColumns && !cols.identity) {
        for (int32_t o : offsets) {
            if (!runs.empty() && runs.back().offset == o)
                ++runs.back().count;
            else
                runs.push_back({ o, 1 });
        }
        if (runs.size() * 3 > offsets.size() * 2)
            runs.clear(); // mostly single pixels: the plain loop is as good
    }

    int32_t previousSource = -1;
    int32_t previousTarget = -1;
    for (int32_t y = rows.first; y < rows.last; ++y) {
        const int32_t srcY = rows.source[static_cast<size_t>(y - rows.first)];
        if (srcY < 0)
            continue;
        uint8_t* out = dst.scanLine(y) + 3 * static_cast<size_t>(cols.first);
        if (srcY == previousSource && allColumns) {
            // Magnified rows repeat: copy the row already built.
            std::memcpy(out, dst.scanLine(previousTarget) + 3 * static_cast<size_t>(cols.first),
                        3 * offsets.size());
            continue;
        }
        previousSource = srcY;
        previousTarget = y;
        const uint8_t* in = src.scanLine(srcY);
        if (cols.identity) {
            std::memcpy(out, in + 3 * static_cast<size_t>(cols.first + cols.shift),
                        3 * offsets.size());
            continue;
        }
        const size_t n = offsets.size();
        if (!runs.empty()) {
            uint8_t* at = out;
            for (size_t r = 0; r + 1 < runs.size(); ++r) {
                uint32_t v;
                std::memcpy(&v, in + runs[r].offset, 4);
                for (int32_t k = 0; k < runs[r].count; ++k, at += 3)
                    std::memcpy(at, &v, 4);
            }
            // The last run ends the row: its last pixel must not spill a byte.
            const Run& last = runs.back();
            for (int32_t k = 0; k < last.count; ++k, at += 3)
                std::memcpy(at, in + last.offset, 3);
            continue;
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const int32_t o = offsets[i];
            if (o < 0)
                continue;
            if (offsets[i + 1] >= 0) {
                // Rows carry slack after the last pixel, so a 4-byte move is safe;
                // its fourth byte is rewritten by the next pixel.
                uint32_t v;
                std::memcpy(&v, in + o, 4);
                std::memcpy(out + 3 * i, &v, 4);
            } else {
                std::memcpy(out + 3 * i, in + o, 3);
            }
        }
        if (offsets[n - 1] >= 0)
            std::memcpy(out + 3 * (n - 1), in + offsets[n - 1], 3);
    }
}

} // namespace gfx
