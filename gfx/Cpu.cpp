/*
 * Reports whether AVX2 with FMA may be used, deciding on the first call only; always off on other
 * processors.
 */
#include "Cpu.h"

#include <cstdlib>
#include <cstring>

namespace gfx {

bool hasAvx2()
{
    static const bool available = [] {
#if defined(__x86_64__) || defined(__i386__)
        const char* off = std::getenv("DISCFRONT_NO_CPU_FEATURE");
        // Any value containing avx2 turns it off.
        if (off && std::strstr(off, "avx2"))
            return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
        return false;
#endif
    }();
    return available;
}

} // namespace gfx
