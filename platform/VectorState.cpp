/*
 * On x86 builds, issues vzeroupper when the processor has AVX, and reads XINUSE bit 2 with xgetbv
 * and ecx = 1 when CPUID reports that form. Each capability is probed once into a function-local
 * static. On other builds, cleaning does nothing and the in-use check returns -1.
 */
#include "platform/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

bool HasAvx()
{
    // Asked once; __builtin_cpu_supports also checks that the system saves
    // the ymm state.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
}

// Only this function is compiled for AVX, and it runs only after HasAvx has returned true.
__attribute__((target("avx"))) void ZeroUpper()
{
    _mm256_zeroupper();
}

bool HasXinuse()
{
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) {
            return false;
        }
        if (__get_cpuid_count(0xD, 1, &a, &b, &c, &d) == 0) {
            return false;
        }
        return (a & (1U << 2)) != 0; // XGETBV with ecx = 1
    }();
    return has;
}

} // namespace

void CleanVectorState()
{
    if (HasAvx()) {
        ZeroUpper();
    }
}

int VectorUpperInUse()
{
    if (!HasXinuse()) {
        return -1;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1U));
    constexpr unsigned YmmHalves = 1U << 2;
    return (low & YmmHalves) != 0 ? 1 : 0;
}

#else

void CleanVectorState() {}

int VectorUpperInUse()
{
    return -1;
}

#endif
