// tests/support/CpuMasks.h
// Runs a fast-versus-plain comparison under each feature mask (everything on, AVX-512 off, AVX2
// off, everything off) and checks that the wide form under test did the work exactly when the
// processor has its feature and the mask leaves it on. On a processor without the feature the
// check only asks that the wide form stayed idle.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "pixel/CpuFeatures.h"

struct CpuMaskCase {
    const char* name;
    uint32_t mask;
};

inline constexpr CpuMaskCase CPU_MASK_CASES[] = {
    {"all features", CPU_ALL_FEATURES},
    {"AVX-512 off", CPU_ALL_FEATURES & ~CPU_AVX512BW},
    {"AVX2 off", CPU_ALL_FEATURES & ~(CPU_AVX2 | CPU_AVX512BW)},
    {"everything off", 0},
};

// wideForms is a set of CpuFeature bits; each is checked on its own.
template <class Body>
void UnderEachCpuMask(uint32_t wideForms, Body body) {
    for (const CpuMaskCase& c : CPU_MASK_CASES) {
        SCOPED_TRACE(c.name);
        ScopedCpuFeatureMask mask(c.mask);
        uint64_t before[32] = {};
        for (uint32_t f = wideForms; f; f &= f - 1) {
            before[std::countr_zero(f)] = WideFormCalls(CpuFeature(f & -f));
        }
        body();
        for (uint32_t f = wideForms; f; f &= f - 1) {
            const CpuFeature wide = CpuFeature(f & -f);
            EXPECT_EQ(HasCpuFeature(wide), WideFormCalls(wide) > before[std::countr_zero(f)])
                << "wide form 0x" << std::hex << wide << " under mask 0x" << c.mask;
        }
    }
}
