#pragma once

#include <cstdint>
#include <cstdlib>

namespace gfx {

// m * n / d with a 64-bit intermediate, rounded to nearest with halves away
// from zero. A divisor of 0 gives -1, which the transition formulas rely on
// for zero-sized pictures.
constexpr int32_t MulDiv(int32_t m, int32_t n, int32_t d)
{
    if (d == 0)
        return -1;
    const int64_t p = static_cast<int64_t>(m) * n;
    const int64_t ad = d < 0 ? -static_cast<int64_t>(d) : d;
    const int64_t ap = p < 0 ? -p : p;
    int64_t q = (ap + ad / 2) / ad;
    if ((p < 0) != (d < 0))
        q = -q;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int32_t>(q);
}

// Halving that drops the remainder towards zero (-399 halves to -199).
constexpr int32_t half(int32_t v) { return v / 2; }

} // namespace gfx
