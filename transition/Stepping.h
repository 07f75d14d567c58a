#pragma once

#include <cstdint>

namespace transition {

// How the drivers move Progress: Step at a time towards 100, or towards 0
// when reversed, never below 0; values past 100 are taken as 100.
constexpr uint8_t nextProgress(uint8_t progress, uint16_t step, bool reverse)
{
    if (reverse)
        return progress < step ? 0 : static_cast<uint8_t>(progress - step);
    const int next = progress + step;
    return static_cast<uint8_t>(next > 100 ? 100 : next);
}

constexpr bool transitionFinished(uint8_t progress, bool reverse)
{
    return reverse ? progress == 0 : progress == 100;
}

// Step is always 1..100.
constexpr uint16_t clampStep(int step)
{
    return static_cast<uint16_t>(step < 1 ? 1 : (step > 100 ? 100 : step));
}

} // namespace transition
