#include "Draw.h"

#include "Cpu.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Each byte from `in` where `mask` is set, else from `other`: 32 bytes a step.
// Returns the bytes done; the caller finishes the row.
__attribute__((target("avx2"))) size_t selectRowAvx2(uint8_t* out, const uint8_t* in,
                                                     const uint8_t* other, const uint8_t* mask,
                                                     size_t n)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(other + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_blendv_epi8(b, a, m));
    }
    return i;
}
#endif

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

void drawSplitByRegion(Bitmap& dst, const Bitmap& inside, const Bitmap& outside,
                       const Region& clip)
{
    assert(dst.size() == inside.size() && dst.size() == outside.size());
    const int32_t w = dst.width(), h = dst.height();
    if (dst.isEmpty())
        return;
    const size_t rowBytes = 3 * static_cast<size_t>(w);
    // A band's copies, worked out once for all its rows.
    struct Piece {
        uint32_t offset;
        uint32_t bytes;
        bool inside;
    };
    std::vector<Piece> pieces;
#if defined(__x86_64__)
    // A band split finer than this (combs crossed with combs: spans of a few
    // pixels all along the row) is drawn as a byte mask picking each byte of
    // its rows from one picture or the other, instead of two short copies a
    // span.
    const bool vector = hasAvx2();
    const size_t finest = std::max<size_t>(4, static_cast<size_t>(w) / 32);
    std::vector<uint8_t> mask;
#endif
    auto rows = [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* out = dst.scanLine(y);
            const uint8_t* in = inside.scanLine(y);
            const uint8_t* other = outside.scanLine(y);
            for (const Piece& p : pieces)
                copyBytes(out + p.offset, (p.inside ? in : other) + p.offset, p.bytes);
        }
    };
    int32_t y = 0;
    for (const Region::Band& band : clip.bands()) {
        const int32_t y0 = std::clamp(band.y0, y, h), y1 = std::clamp(band.y1, y0, h);
        pieces.assign(1, { 0, static_cast<uint32_t>(rowBytes), false });
        rows(y, y0);
        const auto spans = clip.spansOf(band);
#if defined(__x86_64__)
        if (vector && spans.size() > finest) {
            mask.assign(rowBytes, 0);
            for (const Region::Span& span : spans) {
                const int32_t x0 = std::clamp(span.x0, 0, w), x1 = std::clamp(span.x1, x0, w);
                std::memset(mask.data() + 3 * size_t(x0), 0xff, 3 * size_t(x1 - x0));
            }
            for (int32_t row = y0; row < y1; ++row) {
                uint8_t* out = dst.scanLine(row);
                const uint8_t* in = inside.scanLine(row);
                const uint8_t* other = outside.scanLine(row);
                for (size_t i = selectRowAvx2(out, in, other, mask.data(), rowBytes); i < rowBytes; ++i)
                    out[i] = mask[i] ? in[i] : other[i];
            }
            y = y1;
            continue;
        }
#endif
        // Many narrow spans (combs of bars) cost more as two short copies
        // each than as one whole row with the spans drawn over it.
        const bool over = spans.size() > static_cast<size_t>(w / 64);
        if (!over)
            pieces.clear();
        int32_t x = 0;
        for (const Region::Span& span : spans) {
            const int32_t x0 = std::clamp(span.x0, x, w), x1 = std::clamp(span.x1, x0, w);
            if (!over && x0 > x)
                pieces.push_back({ 3 * uint32_t(x), 3 * uint32_t(x0 - x), false });
            if (x1 > x0)
                pieces.push_back({ 3 * uint32_t(x0), 3 * uint32_t(x1 - x0), true });
            x = x1;
        }
        if (!over && x < w)
            pieces.push_back({ 3 * uint32_t(x), 3 * uint32_t(w - x), false });
        rows(y0, y1);
        y = y1;
    }
    pieces.assign(1, { 0, static_cast<uint32_t>(rowBytes), false });
    rows(y, h);
}

namespace {

#if defined(__x86_64__)
// Eight pixels a step: two groups of twelve bytes, each spread to sixteen
// with the alpha byte set. The loads read four bytes past each group, which
// the row's slack covers at its end.
__attribute__((target("avx2"))) size_t toXrgbRowAvx2(uint32_t* out, const uint8_t* in, size_t n)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i both = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(_mm256_shuffle_epi8(both, spread), alpha));
    }
    return i;
}
#endif

} // namespace

void convertToXrgb32(const Bitmap& src, Rect area, uint8_t* dst, size_t dstStride, int32_t dx,
                     int32_t dy)
{
    area = area.intersected(src.rect());
    if (area.isEmpty())
        return;
    const size_t n = static_cast<size_t>(area.width());
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* in = src.scanLine(y) + 3 * static_cast<size_t>(area.left);
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y + dy) * dstStride)
            + (area.left + dx);
        size_t i = 0;
#if defined(__x86_64__)
        if (hasAvx2())
            i = toXrgbRowAvx2(out, in, n);
#endif
        for (; i < n; ++i)
            out[i] = 0xff000000u | uint32_t(in[3 * i + 2]) << 16 | uint32_t(in[3 * i + 1]) << 8
                | in[3 * i];
    }
}

namespace {

// One axis of a stretch copy: for each target pixel in [first, last) the
// source pixel it takes. Target pixels whose source falls outside the bitmap
// are left out; the source moves monotonically, so they are only ever at the
// ends.
struct AxisMap {
    int32_t first = 0; // first target pixel drawn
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
    int64_t first = std::max<int64_t>(lo, 0), last = std::min<int64_t>(hi, dLimit);
    auto sourceOf = [&](int64_t t) {
        // Index of the target pixel counted from the origin along the extent.
        const int64_t i = dExtent > 0 ? t - d : d - t;
        const int64_t j = (2 * i + 1) * sn / (2 * dn);
        return sExtent > 0 ? s + j : s - j;
    };
    auto inside = [&](int64_t t) {
        const int64_t src = sourceOf(t);
        return src >= 0 && src < sLimit;
    };
    while (first < last && !inside(first))
        ++first;
    while (last > first && !inside(last - 1))
        --last;
    if (first >= last)
        return map;
    map.first = static_cast<int32_t>(first);
    map.last = static_cast<int32_t>(last);
    map.source.resize(static_cast<size_t>(last - first));
    for (int64_t t = first; t < last; ++t) {
        const int64_t src = sourceOf(t);
        assert(src >= 0 && src < sLimit);
        map.source[static_cast<size_t>(t - first)] = static_cast<int32_t>(src);
    }
    map.identity = dn == sn && ((dExtent > 0) == (sExtent > 0));
    if (map.identity)
        map.shift = map.source[0] - map.first;
    return map;
}

#if defined(__x86_64__)
// Eight pixels a step: one gather of their four-byte cells, then each half
// packed to twelve bytes. The second store spills four bytes onto the next
// two pixels, so the loop stops while those are still to come.
__attribute__((target("avx2"))) size_t gatherRowAvx2(uint8_t* out, const uint8_t* in,
                                                     const int32_t* offsets, size_t n)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t i = 0;
    for (; i + 10 <= n; i += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
        const __m256i cells = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), at, 1);
        const __m256i packed = _mm256_shuffle_epi8(cells, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + 12),
                         _mm256_extracti128_si256(packed, 1));
    }
    return i;
}

// Magnified, mirrored and shrunk rows take each group of target pixels from
// sixteen source bytes: one load and one byte shuffle a group. Groups are of
// four pixels where their sources lie that close together (magnified,
// mirrored, shrunk by up to a third), else of two (shrunk by up to four).
struct WindowPlan {
    struct Shuffle {
        int8_t bytes[16];
    };
    int32_t group = 4; // pixels a group
    std::vector<int32_t> start; // where each group's sixteen bytes begin
    std::vector<Shuffle> shuffle;
};

__attribute__((target("avx2"))) inline __m128i shuffledWindow(const uint8_t* in, int32_t start,
                                                              const WindowPlan::Shuffle& shuffle)
{
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + start));
    return _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle.bytes)));
}

__attribute__((target("avx2"))) size_t windowRowAvx2(uint8_t* out, const uint8_t* in,
                                                     const WindowPlan& plan)
{
    // Each store spills a few bytes onto the pixels after its group, which
    // the next group, or the caller's tail, writes again. The plan is read
    // through local pointers: the stores could otherwise alias it and force
    // a reload a group.
    const size_t groups = plan.start.size();
    const int32_t* start = plan.start.data();
    const WindowPlan::Shuffle* shuffle = plan.shuffle.data();
    if (plan.group == 4) {
        for (size_t g = 0; g < groups; ++g)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12 * g),
                             shuffledWindow(in, start[g], shuffle[g]));
    } else {
        for (size_t g = 0; g < groups; ++g)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6 * g),
                             shuffledWindow(in, start[g], shuffle[g]));
    }
    return static_cast<size_t>(plan.group) * groups;
}

// A plan for the row's pixels but its last two (see the spill above), or
// nothing when some group's sources lie too far apart. `readable` is how many
// bytes from the start of a source row may be read.
std::optional<WindowPlan> planWindows(const std::vector<int32_t>& offsets, size_t readable,
                                      int32_t group)
{
    const size_t n = offsets.size();
    if (n < 6 || readable < 16)
        return std::nullopt;
    WindowPlan plan;
    plan.group = group;
    // Four-pixel groups spill onto two pixels (16 bytes for 12), two-pixel
    // groups onto one (8 for 6).
    const size_t groups = (n - (group == 4 ? 2 : 1)) / static_cast<size_t>(group);
    plan.start.reserve(groups);
    plan.shuffle.reserve(groups);
    for (size_t g = 0; g < groups; ++g) {
        const int32_t* o = offsets.data() + group * g;
        const auto [lo, hi] = std::minmax_element(o, o + group);
        if (*hi + 3 - *lo > 16)
            return std::nullopt;
        // Near the row's end the window starts earlier to stay readable.
        const int32_t start = std::min(*lo, static_cast<int32_t>(readable - 16));
        WindowPlan::Shuffle shuffle;
        for (int k = 0; k < 16; ++k)
            shuffle.bytes[k] = k < 3 * group ? static_cast<int8_t>(o[k / 3] + k % 3 - start)
                                             : -1; // a zero spilled onto the next group
        plan.start.push_back(start);
        plan.shuffle.push_back(shuffle);
    }
    return plan;
}
#endif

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

    const size_t n = cols.source.size();
    std::vector<int32_t> offsets(n);
    for (size_t i = 0; i < n; ++i)
        offsets[i] = 3 * cols.source[i];

#if defined(__x86_64__)
    const bool vector = !cols.identity && hasAvx2();
    std::optional<WindowPlan> windows;
    if (vector)
        windows = planWindows(offsets, src.stride(), 4);
    if (vector && !windows)
        windows = planWindows(offsets, src.stride(), 2);
#endif

    // The source bytes a row reads, for fetching the next row's ahead: short
    // or backward runs are not picked up early enough by the processor.
    const int32_t readFirst = std::min(offsets.front(), offsets.back());
    const int32_t readLast = std::max(offsets.front(), offsets.back()) + 3;

    const size_t rowBytes = 3 * n;
    int32_t previousSource = -1;
    int32_t previousTarget = -1;
    for (int32_t y = rows.first; y < rows.last; ++y) {
        const int32_t srcY = rows.source[static_cast<size_t>(y - rows.first)];
        uint8_t* out = dst.scanLine(y) + 3 * static_cast<size_t>(cols.first);
        if (srcY == previousSource) {
            // Magnified rows repeat: copy the row already built.
            std::memcpy(out, dst.scanLine(previousTarget) + 3 * static_cast<size_t>(cols.first),
                        rowBytes);
            continue;
        }
        previousSource = srcY;
        previousTarget = y;
        const uint8_t* in = src.scanLine(srcY);
        if (y + 1 < rows.last) {
            const uint8_t* next = src.scanLine(rows.source[static_cast<size_t>(y + 1 - rows.first)]);
            for (int32_t at = readFirst; at < readLast; at += 64)
                __builtin_prefetch(next + at);
        }
        if (cols.identity) {
            std::memcpy(out, in + 3 * static_cast<size_t>(cols.first + cols.shift), rowBytes);
            continue;
        }
        size_t done = 0;
#if defined(__x86_64__)
        if (windows)
            done = windowRowAvx2(out, in, *windows);
        else if (vector)
            done = gatherRowAvx2(out, in, offsets.data(), n);
#endif
        gatherPixels(out + 3 * done, in, offsets.data() + done, n - done);
    }
}

} // namespace gfx
