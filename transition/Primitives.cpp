#include "Primitives.h"

#include "Random.h"
#include "gfx/Cpu.h"
#include "gfx/Draw.h"
#include "gfx/MulDiv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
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

#if defined(__x86_64__)
// 32 bytes a step; the same arithmetic as below.
__attribute__((target("avx2"))) size_t blendRowAvx2(uint8_t* out, const uint8_t* a,
                                                    const uint8_t* b, size_t n, uint8_t percent)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ka = _mm256_set1_epi16(static_cast<short>(100 - percent));
    const __m256i kb = _mm256_set1_epi16(static_cast<short>(percent));
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(41944));
#define DIV100(x) _mm256_srli_epi16(_mm256_mulhi_epu16((x), magic), 6)
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // Unpacking and packing both work within 128-bit halves, so the
        // bytes come back in their order.
        const __m256i lo =
            _mm256_add_epi16(DIV100(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), ka)),
                             DIV100(_mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), kb)));
        const __m256i hi =
            _mm256_add_epi16(DIV100(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), ka)),
                             DIV100(_mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), kb)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
#undef DIV100
    return i;
}
#endif

void blendRow(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, uint8_t percent)
{
    const unsigned wa = 100u - percent, wb = percent;
    size_t i = 0;
#if defined(__x86_64__)
    if (gfx::hasAvx2())
        i = blendRowAvx2(out, a, b, n, percent);
#endif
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

// Rounds to the nearest whole number, ties to even, without a library call:
// adding 1.5 * 2^52 leaves no bits for a fraction. For |v| < 2^51.
inline double roundToEven(double v)
{
    constexpr double shift = 6755399441055744.0;
    volatile double t = v + shift; // kept from being folded away
    return t - shift;
}

// Narrows [lo, hi) to the columns x where lower <= a + k * x <= upper could
// hold (`outer`), or surely holds with room to spare (inner).
void narrow(double a, double k, double lower, double upper, bool outer, double& lo, double& hi)
{
    if (std::fabs(k) < 1e-12) {
        if (a < lower || a > upper)
            hi = lo;
        return;
    }
    double x0 = (lower - a) / k, x1 = (upper - a) / k;
    if (k < 0)
        std::swap(x0, x1);
    if (outer) {
        lo = std::max(lo, std::floor(x0));
        hi = std::min(hi, std::floor(x1) + 1);
    } else {
        lo = std::max(lo, std::ceil(x0 + 1e-6));
        hi = std::min(hi, std::floor(x1 - 1e-6) + 1);
    }
}

#if defined(__x86_64__)
// Pixels x .. end - 1 of a row, all known to fetch from inside the picture,
// four a step in double precision. The run stops at a group where the double
// result might round differently from the extended one (a value within a
// millionth of a half), which the caller works out one pixel at a time.
// Returns the first pixel not written.
__attribute__((target("avx2,fma"))) int32_t rotateRunAvx2(uint8_t* row, const uint8_t* picture,
                                                          size_t stride, int32_t x, int32_t end,
                                                          int32_t cx, int32_t cy, int32_t dy,
                                                          double cd, double sd)
{
    const __m256d lanes = _mm256_setr_pd(0, 1, 2, 3);
    const __m256d kc = _mm256_set1_pd(cd), ks = _mm256_set1_pd(sd);
    const __m256d bu = _mm256_set1_pd(-dy * sd), bv = _mm256_set1_pd(dy * cd);
    const __m256d absolute = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d nearHalf = _mm256_set1_pd(0.5 - 1e-6);
    // Byte offset of the source pixel, worked out on the rounded (whole)
    // numbers, so exactly: (cy + v) * stride + 3 * (cx + u).
    const __m256d rowBytes = _mm256_set1_pd(static_cast<double>(stride));
    const __m256d three = _mm256_set1_pd(3.0);
    const __m256d origin = _mm256_set1_pd(static_cast<double>(cy) * static_cast<double>(stride)
                                          + 3.0 * cx);
    // Stepping adds an error of a few units in the last place a step, far
    // below the millionth the tie test leaves.
    __m256d u = _mm256_fmadd_pd(_mm256_add_pd(_mm256_set1_pd(x - cx), lanes), kc, bu);
    __m256d v = _mm256_fmadd_pd(_mm256_add_pd(_mm256_set1_pd(x - cx), lanes), ks, bv);
    const __m256d stepU = _mm256_set1_pd(4 * cd), stepV = _mm256_set1_pd(4 * sd);
    for (; x < end; x += 4, u = _mm256_add_pd(u, stepU), v = _mm256_add_pd(v, stepV)) {
        const __m256d ru = _mm256_round_pd(u, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d rv = _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d off = _mm256_max_pd(_mm256_and_pd(_mm256_sub_pd(u, ru), absolute),
                                          _mm256_and_pd(_mm256_sub_pd(v, rv), absolute));
        if (_mm256_movemask_pd(_mm256_cmp_pd(off, nearHalf, _CMP_GT_OQ)))
            return x;
        const __m256d at =
            _mm256_add_pd(_mm256_fmadd_pd(rv, rowBytes, _mm256_mul_pd(ru, three)), origin);
        const __m128i offsets = _mm256_cvtpd_epi32(at);
        // Two offsets a 64-bit move out of the register, each half kept in
        // a register of its own: an array of the four went through memory,
        // which cost a tenth of the rotation.
        const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(offsets));
        const uint64_t high = static_cast<uint64_t>(_mm_extract_epi64(offsets, 1));
        const int32_t o0 = static_cast<int32_t>(low), o1 = static_cast<int32_t>(low >> 32);
        const int32_t o2 = static_cast<int32_t>(high), o3 = static_cast<int32_t>(high >> 32);
        uint8_t* px = row + 3 * static_cast<size_t>(x);
        if (x + 4 >= end) {
            // The run's last few: lanes past its end may point anywhere, and
            // the pixel after the run must not be touched.
            const int32_t o[4] = { o0, o1, o2, o3 };
            gfx::gatherPixels(px, picture, o, static_cast<size_t>(std::min(4, end - x)));
            return end;
        }
        uint32_t c0, c1, c2, c3;
        std::memcpy(&c0, picture + o0, 4);
        std::memcpy(&c1, picture + o1, 4);
        std::memcpy(&c2, picture + o2, 4);
        std::memcpy(&c3, picture + o3, 4);
        std::memcpy(px, &c0, 4);
        std::memcpy(px + 3, &c1, 4);
        std::memcpy(px + 6, &c2, 4);
        std::memcpy(px + 9, &c3, 4);
    }
    return x;
}
#endif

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
    const uint8_t* pixels = picture.scanLine(0);
    const int64_t stride = static_cast<int64_t>(picture.stride());

    auto fetch = [&](uint8_t* px, const uint8_t* keep, int32_t x, int64_t sx, int64_t sy) {
        if (static_cast<uint64_t>(sx) < static_cast<uint64_t>(sw)
            && static_cast<uint64_t>(sy) < static_cast<uint64_t>(sh))
            std::memcpy(px, pixels + stride * sy + 3 * sx, 3);
        else if (keep)
            std::memcpy(px, keep + 3 * static_cast<size_t>(x), 3);
    };
    // One pixel worked out in extended precision, as the rotation is defined.
    auto exactPixel = [&](uint8_t* row, const uint8_t* keep, int32_t x, int32_t dy) {
        const int32_t dx = x - cx;
        fetch(row + 3 * static_cast<size_t>(x), keep, x, cx + roundExtended(dx * c - dy * s),
              cy + roundExtended(dx * s + dy * c));
    };
    // The same in double precision where that surely rounds alike.
    auto pixel = [&](uint8_t* row, const uint8_t* keep, int32_t x, int32_t dy) {
        const double u = (x - cx) * cd - dy * sd, v = (x - cx) * sd + dy * cd;
        const double ru = roundToEven(u), rv = roundToEven(v);
        if (std::fabs(u - ru) > 0.5 - 1e-6 || std::fabs(v - rv) > 0.5 - 1e-6)
            exactPixel(row, keep, x, dy);
        else
            fetch(row + 3 * static_cast<size_t>(x), keep, x, cx + static_cast<int64_t>(ru),
                  cy + static_cast<int64_t>(rv));
    };
#if defined(__x86_64__)
    const bool vector = gfx::hasAvx2();
#endif
    // Without the vector unit, step the source position in 32.32 fixed point;
    // where a value comes too close to a half for the steps' drift, work it
    // out exactly.
    constexpr double scale = 4294967296.0;
    constexpr int64_t nearTie = 1 << 17; // about 3e-5 of a pixel
    const int64_t ku = std::llround(cd * scale), kv = std::llround(sd * scale);

    // Row by row: a turned row reads a diagonal of the picture whose cache
    // lines the next row reads again, so tiles gain nothing.
    for (int32_t y = 0; y < h; ++y) {
        const int32_t dy = y - cy;
        uint8_t* row = out.scanLine(y);
        const uint8_t* keep = old ? old->scanLine(y) : nullptr;

        // Only columns whose source may fall inside the picture need the
        // rotation; the rest keep the old picture.
        const double au = -cx * cd - dy * sd, av = -cx * sd + dy * cd;
        auto column = [w](double v) { return static_cast<int32_t>(std::clamp(v, 0.0, double(w))); };
        double lo = 0, hi = w;
        narrow(au, cd, -cx - 2.0, sw - cx + 1.0, true, lo, hi);
        narrow(av, sd, -cy - 2.0, sh - cy + 1.0, true, lo, hi);
        const int32_t first = column(lo);
        const int32_t last = std::max(first, column(hi));
        if (keep) {
            std::memcpy(row, keep, 3 * static_cast<size_t>(first));
            std::memcpy(row + 3 * static_cast<size_t>(last), keep + 3 * static_cast<size_t>(last),
                        3 * static_cast<size_t>(w - last));
        }
        if (first >= last)
            continue;
#if defined(__x86_64__)
        if (vector) {
            // Rounded, u lands in [0, sw) when it lies in [-0.5, sw - 0.5): in
            // the middle of the row every pixel fetches from the picture.
            narrow(au, cd, -cx - 0.5 + 1e-3, sw - cx - 0.5 - 1e-3, false, lo, hi);
            narrow(av, sd, -cy - 0.5 + 1e-3, sh - cy - 0.5 - 1e-3, false, lo, hi);
            const int32_t safeFirst = std::clamp(column(lo), first, last);
            const int32_t safeLast = std::clamp(column(hi), safeFirst, last);
            int32_t x = first;
            for (; x < safeFirst; ++x)
                pixel(row, keep, x, dy);
            while (x < safeLast) {
                x = rotateRunAvx2(row, pixels, picture.stride(), x, safeLast, cx, cy, dy, cd, sd);
                for (const int32_t stop = std::min(safeLast, x + 4); x < stop; ++x)
                    pixel(row, keep, x, dy);
            }
            for (; x < last; ++x)
                pixel(row, keep, x, dy);
            continue;
        }
#endif
        int64_t u = std::llround(((first - cx) * cd - dy * sd) * scale);
        int64_t v = std::llround(((first - cx) * sd + dy * cd) * scale);
        for (int32_t x = first; x < last; ++x, u += ku, v += kv) {
            const int64_t fu = (u & 0xffffffffLL) - 0x80000000LL;
            const int64_t fv = (v & 0xffffffffLL) - 0x80000000LL;
            if ((fu > -nearTie && fu < nearTie) || (fv > -nearTie && fv < nearTie))
                exactPixel(row, keep, x, dy);
            else
                fetch(row + 3 * static_cast<size_t>(x), keep, x, cx + ((u + 0x80000000LL) >> 32),
                      cy + ((v + 0x80000000LL) >> 32));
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
