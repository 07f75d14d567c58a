/*
 * Advances one shared linear congruential state on every call and scales it into a range; the
 * state can be read or set.
 */
#include "Random.h"

namespace transition {

namespace {
uint32_t g_state = 0;
}

int32_t Random::next(int32_t n)
{
    g_state = g_state * 134775813u + 1u;
    if (n <= 0)
        return 0;
    // The high 32 bits of state times n fall in 0..n-1: state 2^31 with n 10 gives 5.
    return static_cast<int32_t>((static_cast<uint64_t>(g_state) * static_cast<uint32_t>(n)) >> 32);
}

uint32_t Random::state() { return g_state; }

void Random::setState(uint32_t s) { g_state = s; }

} // namespace transition
