#pragma once

namespace gfx {

// Whether the inner loops may use the 256-bit instructions (AVX2 with FMA).
// Decided once from the processor; DISCFRONT_NO_CPU_FEATURE=avx2 in the
// environment keeps the plain loops, to rule them out when a frame looks
// wrong on some machine. Both give the same pixels.
bool hasAvx2();

} // namespace gfx
