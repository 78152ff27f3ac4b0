// tests/support/CpuMaskSetting.cpp
// TESSARY_TEST_CPU_MASK (hexadecimal CpuFeature bits) masks processor features for a whole test
// run, so every suite can be run again with the wide forms off: `TESSARY_TEST_CPU_MASK=0 ctest`.
// Tests that set a mask of their own still do. The software runtime, which cannot see the mask,
// follows its CPU_FAST_LOOPS bit.
#include <cstdlib>

#include "gfx/soft/SoftRuntime.h"
#include "pixel/CpuFeatures.h"

namespace {

const bool CPU_MASK_SET = [] {
    const char* setting = std::getenv("TESSARY_TEST_CPU_MASK");
    if (!setting || !*setting) return false;
    const uint32_t mask = uint32_t(std::strtoul(setting, nullptr, 16));
    SetCpuFeatureMask(mask);
    soft::EnableFastPaths((mask & CPU_FAST_LOOPS) != 0);
    return true;
}();

}  // namespace
