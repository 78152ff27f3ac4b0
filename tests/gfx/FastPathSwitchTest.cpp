// tests/gfx/FastPathSwitchTest.cpp
// A test run that masks the fast loops off (TESSARY_TEST_CPU_MASK without CPU_FAST_LOOPS) runs
// the software runtime's plain loops too, though the runtime cannot see the mask itself; and
// frames are then scaled the plain way as well.
#include <gtest/gtest.h>

#include "gfx/soft/SoftRuntime.h"
#include "pixel/CpuFeatures.h"
#include "platform/FrameScaling.h"

namespace {

TEST(FastPathSwitch, TheRuntimeFollowsTheRunsMask) {
    const bool fastLoops = (CpuFeatureMask() & CPU_FAST_LOOPS) != 0;
    EXPECT_EQ(fastLoops, soft::AreFastPathsEnabled());
    EXPECT_EQ(!fastLoops, IsPlainFrameScaling());
}

}  // namespace
