#include "Primitives.h"

#include "Random.h"
#include "gfx/Draw.h"
#include "gfx/MulDiv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transition {

using gfx::half;
using gfx::Rect;
using gfx::Region;

void MirrorCopy(gfx::Bitmap& canvas, Rect target, const gfx::Bitmap& bitmap, Rect source,
                bool mirrorHorizontally, bool mirrorVertically)
{
    source = source.intersected(bitmap.rect());
    if (source.isEmpty())
        source = {};
    if (mirrorHorizontally)
        target = { target.right + 1, target.top, target.left - 1, target.bottom };
    if (mirrorVertically)
        target = { target.left, target.bottom + 1, target.right, target.top - 1 };
    gfx::stretchCopy(canvas, target, bitmap, source);
}

namespace {

// One pass of bars: `along` is the side the bars grow along (the width for
// rows), `across` the side they are stacked on. `band(pos0, pos1, from, to)`
// receives a bar as its extent across and along.
template<typename AddBar>
void barsPass(int32_t extent, int32_t along, int32_t across, int32_t snap, uint8_t pattern,
              AddBar add)
{
    if (pattern < 1 || pattern > 5)
        return;
    const bool secondPhase = pattern != 3 && extent > along;
    if (secondPhase) {
        for (int32_t p = 5; p < across + 5; p += 10) {
            add(p - 5, p, 0, along); // the even bar, full
            if (pattern == 1 || pattern == 4)
                add(p, p + 5, 2 * along - extent, along);
            else
                add(p, p + 5, 0, extent - along);
        }
        return;
    }
    if (extent + snap > along)
        extent = along;
    for (int32_t p = 0; p < across + 5; p += 10) {
        switch (pattern) {
        case 1:
        case 5:
            add(p, p + 5, along - extent, along);
            break;
        case 2:
        case 4:
            add(p, p + 5, 0, extent);
            break;
        case 3:
            add(p, p + 5, along - extent, along);
            add(p + 5, p + 10, 0, extent);
            break;
        }
    }
}

} // namespace

Region CreateBarsRgn(int32_t a, int32_t b, int32_t w, int32_t h, int32_t snap, uint8_t rowPattern,
                     uint8_t columnPattern, const Rect& clip)
{
    std::vector<Rect> rects;
    rects.reserve(static_cast<size_t>(std::max(0, (h + 5) / 10 + (w + 5) / 10)) * 2 + 4);
    barsPass(a, w, h, snap, rowPattern, [&](int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
        rects.push_back({ x0, y0, x1, y1 });
    });
    barsPass(b, h, w, snap, columnPattern, [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        rects.push_back({ x0, y0, x1, y1 });
    });
    return Region::fromRects(rects, clip);
}

Region CreateJaggedBarsRgn(int32_t a, int32_t b, int32_t w, int32_t h, int32_t rowPattern,
                           int32_t columnPattern, const Rect& clip)
{
    std::vector<Rect> rects;
    rects.reserve(static_cast<size_t>(std::max(0, h / 5 + w / 5 + 2)) * 2);
    if (rowPattern != 0) {
        const int32_t q = a < w ? w / 7 : 0;
        for (int32_t y = 0; y < h; y += 5) {
            const int32_t bottom = y + 5 + h % 5;
            const int32_t r1 = Random::next(q);
            const int32_t r2 = Random::next(q);
            switch (rowPattern) {
            case 1:
                rects.push_back({ w - a + r1 - r2, y, w, bottom });
                break;
            case 2:
                rects.push_back({ 0, y, a + r1 - r2, bottom });
                break;
            case 3: {
                const int32_t r3 = Random::next(q);
                const int32_t r4 = Random::next(q);
                rects.push_back({ half(w - a + r1 - r2), y, half(w), bottom });
                rects.push_back({ half(w), y, half(w + a + r3 - r4), bottom });
                break;
            }
            default: {
                const int32_t r3 = Random::next(q);
                const int32_t r4 = Random::next(q);
                rects.push_back({ w - half(a + r1 - r2), y, w, bottom });
                rects.push_back({ 0, y, half(a + r3 - r4), bottom });
                break;
            }
            }
        }
    }
    if (columnPattern != 0) {
        const int32_t q = b < h ? h / 7 : 0;
        for (int32_t x = 0; x < w; x += 5) {
            const int32_t right = x + 5 + w % 5;
            const int32_t r1 = Random::next(q);
            const int32_t r2 = Random::next(q);
            switch (columnPattern) {
            case 1:
                rects.push_back({ x, h - b + r1 - r2, right, h });
                break;
            case 2:
                rects.push_back({ x, 0, right, b + r1 - r2 });
                break;
            case 3: {
                const int32_t r3 = Random::next(q);
                const int32_t r4 = Random::next(q);
                rects.push_back({ x, half(h - b + r1 - r2), right, half(h) });
                rects.push_back({ x, half(h), right, half(h + b + r3 - r4) });
                break;
            }
            default: {
                const int32_t r3 = Random::next(q);
                const int32_t r4 = Random::next(q);
                rects.push_back({ x, h - half(b + r1 - r2), right, h });
                rects.push_back({ x, 0, right, half(b + r3 - r4) });
                break;
            }
            }
        }
    }
    return Region::fromRects(rects, clip);
}

Region CreateTriangleRgn(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                         const Rect& clip)
{
    const gfx::Point points[] = { { x1, y1 }, { x2, y2 }, { x3, y3 }, { x1, y1 } };
    return Region::polygon(points, clip);
}

namespace {

void blendRow(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, uint8_t percent)
{
    const unsigned wa = 100u - percent, wb = percent;
    size_t i = 0;
#if defined(__SSE2__)
    // x div 100 for x <= 25500 is (x * 41944) >> 22: a high multiply and a shift.
    const __m128i zero = _mm_setzero_si128();
    const __m128i ka = _mm_set1_epi16(static_cast<short>(wa));
    const __m128i kb = _mm_set1_epi16(static_cast<short>(wb));
    const __m128i magic = _mm_set1_epi16(static_cast<short>(41944));
    auto div100 = [&](__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, magic), 6); };
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = _mm_add_epi16(div100(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), ka)),
                                         div100(_mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), kb)));
        const __m128i hi = _mm_add_epi16(div100(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), ka)),
                                         div100(_mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), kb)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>((wa * a[i]) / 100 + (wb * b[i]) / 100);
}

} // namespace

void BlendInto(gfx::Bitmap& out, const gfx::Bitmap& old, const gfx::Bitmap& picture,
               uint8_t percent)
{
    if (percent > 100)
        percent = 100;
    const int32_t w = std::min({ out.width(), old.width(), picture.width() });
    const int32_t h = std::min({ out.height(), old.height(), picture.height() });
    for (int32_t y = 0; y < h; ++y)
        blendRow(out.scanLine(y), old.scanLine(y), picture.scanLine(y), 3 * size_t(w), percent);
}

void BlendBitmaps(gfx::Bitmap& screen, const gfx::Bitmap& picture, uint8_t percent)
{
    // blendRow reads each byte before it writes it, so it may work in place.
    if (percent > 100)
        percent = 100;
    const int32_t w = std::min(screen.width(), picture.width());
    const int32_t h = std::min(screen.height(), picture.height());
    for (int32_t y = 0; y < h; ++y)
        blendRow(screen.scanLine(y), screen.scanLine(y), picture.scanLine(y), 3 * size_t(w),
                 percent);
}

namespace {

// Rounds a bracket of the rotation exactly as the extended precision formula
// does, ties to even.
inline int64_t roundExtended(long double v)
{
    return std::llrint(v);
}

// Narrows [lo, hi) to the columns x where lower <= a + k * x <= upper could
// hold; the bounds carry a margin, the caller tests each pixel exactly.
void narrow(double a, double k, double lower, double upper, double& lo, double& hi)
{
    if (std::fabs(k) < 1e-12) {
        if (a < lower || a > upper)
            hi = lo;
        return;
    }
    double x0 = (lower - a) / k, x1 = (upper - a) / k;
    if (k < 0)
        std::swap(x0, x1);
    lo = std::max(lo, std::floor(x0));
    hi = std::min(hi, std::floor(x1) + 1);
}

void rotate(gfx::Bitmap& out, const gfx::Bitmap* old, const gfx::Bitmap& picture, int32_t cx,
            int32_t cy, double angle)
{
    const long double a = angle;
    const long double s = std::sin(a), c = std::cos(a);
    const double cd = static_cast<double>(c), sd = static_cast<double>(s);
    const int32_t w = std::min(out.width(), picture.width());
    const int32_t h = std::min(out.height(), picture.height());
    if (w <= 0 || h <= 0)
        return;
    // Source pixels must lie inside the screen as well as the picture.
    const int32_t sw = w, sh = h;

    // Only columns whose source may fall inside the picture need the
    // rotation; the rest keep the old picture.
    std::vector<int32_t> firsts(static_cast<size_t>(h)), lasts(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        const int32_t dy = y - cy;
        double lo = 0, hi = w;
        narrow(-cx * cd - dy * sd, cd, -cx - 2.0, sw - cx + 1.0, lo, hi);
        narrow(-cx * sd + dy * cd, sd, -cy - 2.0, sh - cy + 1.0, lo, hi);
        const int32_t first = static_cast<int32_t>(std::clamp(lo, 0.0, double(w)));
        const int32_t last = std::max(first, static_cast<int32_t>(std::clamp(hi, 0.0, double(w))));
        firsts[static_cast<size_t>(y)] = first;
        lasts[static_cast<size_t>(y)] = last;
        if (old) {
            uint8_t* row = out.scanLine(y);
            const uint8_t* keep = old->scanLine(y);
            std::memcpy(row, keep, 3 * static_cast<size_t>(first));
            std::memcpy(row + 3 * static_cast<size_t>(last), keep + 3 * static_cast<size_t>(last),
                        3 * static_cast<size_t>(w - last));
        }
    }

    // Step the source position in 32.32 fixed point; where a value comes too
    // close to a half for the steps' drift, work it out exactly. Tiles keep
    // the source rows that a turned block reads in the cache.
    constexpr double scale = 4294967296.0;
    constexpr int64_t nearTie = 1 << 17; // about 3e-5 of a pixel
    constexpr int32_t tileRows = 64, tileColumns = 64;
    const int64_t ku = std::llround(cd * scale), kv = std::llround(sd * scale);
    for (int32_t ty = 0; ty < h; ty += tileRows) {
        const int32_t tyEnd = std::min(h, ty + tileRows);
        for (int32_t tx = 0; tx < w; tx += tileColumns) {
            for (int32_t y = ty; y < tyEnd; ++y) {
                const int32_t first = std::max(tx, firsts[static_cast<size_t>(y)]);
                const int32_t last = std::min(tx + tileColumns, lasts[static_cast<size_t>(y)]);
                if (first >= last)
                    continue;
                const int32_t dy = y - cy;
                uint8_t* row = out.scanLine(y);
                const uint8_t* keep = old ? old->scanLine(y) : nullptr;
                int64_t u = std::llround(((first - cx) * cd - dy * sd) * scale);
                int64_t v = std::llround(((first - cx) * sd + dy * cd) * scale);
                for (int32_t x = first; x < last; ++x, u += ku, v += kv) {
                    int64_t sx, sy;
                    const int64_t fu = (u & 0xffffffffLL) - 0x80000000LL;
                    const int64_t fv = (v & 0xffffffffLL) - 0x80000000LL;
                    if ((fu > -nearTie && fu < nearTie) || (fv > -nearTie && fv < nearTie)) {
                        const int32_t dx = x - cx;
                        sx = cx + roundExtended(dx * c - dy * s);
                        sy = cy + roundExtended(dx * s + dy * c);
                    } else {
                        sx = cx + ((u + 0x80000000LL) >> 32);
                        sy = cy + ((v + 0x80000000LL) >> 32);
                    }
                    uint8_t* px = row + 3 * static_cast<size_t>(x);
                    if (static_cast<uint64_t>(sx) < static_cast<uint64_t>(sw)
                        && static_cast<uint64_t>(sy) < static_cast<uint64_t>(sh))
                        std::memcpy(px, picture.scanLine(int32_t(sy)) + 3 * static_cast<size_t>(sx), 3);
                    else if (keep)
                        std::memcpy(px, keep + 3 * static_cast<size_t>(x), 3);
                }
            }
        }
    }
}

} // namespace

void RotateBitmap(gfx::Bitmap& screen, const gfx::Bitmap& picture, int32_t cx, int32_t cy,
                  double angle)
{
    rotate(screen, nullptr, picture, cx, cy, angle);
}

void RotateInto(gfx::Bitmap& out, const gfx::Bitmap& old, const gfx::Bitmap& picture, int32_t cx,
                int32_t cy, double angle)
{
    rotate(out, &old, picture, cx, cy, angle);
}

} // namespace transition
