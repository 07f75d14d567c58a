#pragma once

#include <cstdint>

namespace transition {

// The process-wide generator behind the ragged bars. It starts at 0 and is
// never reseeded, so a given sequence of frames shows the same jitter on every
// run of the program.
class Random {
public:
    // An integer from 0 to n - 1 (0 for n <= 0); every call advances the state.
    static int32_t next(int32_t n);

    static uint32_t state();
    // For tools and tests that model a fresh process.
    static void setState(uint32_t s);
};

} // namespace transition
