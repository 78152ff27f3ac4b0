// tests/pixel/CpuFeaturesTest.cpp
// The detected features against the kernel's own list of the processor's flags, and the mask.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "pixel/CpuFeatures.h"

namespace {

// Gives the flags of the first matching line only, so of one processor; the set is empty if the
// file cannot be opened or has no such line.
std::set<std::string> CpuInfoFlags() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so "vmx
        // flags" is passed over.
        if (line.rfind("flags", 0) != 0) continue;
        // Without a colon, npos + 1 wraps to 0 and the whole line is split.
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        for (std::string w; words >> w;) flags.insert(w);
        return flags;
    }
    return {};
}

TEST(CpuFeatures, DetectionAgreesWithTheKernelsFlags) {
    const std::set<std::string> flags = CpuInfoFlags();
    if (flags.empty()) GTEST_SKIP() << "no flags in /proc/cpuinfo";
    const uint32_t detected = DetectedCpuFeatures();
    EXPECT_EQ(flags.count("ssse3") == 1, (detected & CPU_SSSE3) != 0);
    EXPECT_EQ(flags.count("avx") == 1, (detected & CPU_AVX) != 0);
    EXPECT_EQ(flags.count("avx2") == 1, (detected & CPU_AVX2) != 0);
    // One bit stands for two kernel flags: avx512bw without avx512f must leave it clear.
    EXPECT_EQ(flags.count("avx512f") == 1 && flags.count("avx512bw") == 1,
              (detected & CPU_AVX512BW) != 0);
}

TEST(CpuFeatures, TheMaskTurnsFeaturesOffForItsLifetime) {
    const uint32_t detected = DetectedCpuFeatures();
    const uint32_t before = CpuFeatureMask();  // all, unless the run masks features itself
    {
        ScopedCpuFeatureMask mask(CPU_ALL_FEATURES & ~CPU_AVX2);
        EXPECT_FALSE(HasCpuFeature(CPU_AVX2));
        // `before` plays no part here, since the scoped mask replaces the run's own mask instead
        // of narrowing it.
        EXPECT_EQ((detected & CPU_SSSE3) != 0, HasCpuFeature(CPU_SSSE3));
        {
            ScopedCpuFeatureMask none(0);
            EXPECT_FALSE(HasCpuFeature(CPU_SSSE3));
        }
        // The inner scope must put back the enclosing mask, not the full one.
        EXPECT_EQ(CPU_ALL_FEATURES & ~CPU_AVX2, CpuFeatureMask());
    }
    EXPECT_EQ(before, CpuFeatureMask());
    EXPECT_EQ((detected & before & CPU_AVX2) != 0, HasCpuFeature(CPU_AVX2));
    EXPECT_EQ(detected, DetectedCpuFeatures());  // masking never changes what was detected
}

}  // namespace
