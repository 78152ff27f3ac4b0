// tests/surface/FastFormsMaskTest.cpp
// The feature mask governs every fast form of the strategies: with CPU_FAST_LOOPS masked off a
// strategy runs its plain loops only (none of its wide forms does any work, though the
// processor's features stay on for the codecs' rows), and with it on the wide form serves where
// the processor has it; the bytes are the plain loops' either way.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/CpuFeatures.h"
#include "surface/SurfaceBlitter.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::TestImage;

struct StrategyCase {
    const char* name;
    HRESULT (SurfaceBlitter::*strategy)();
    uint32_t filter;
    D3DFORMAT from;
    uint32_t sourceSide;
    D3DFORMAT to;
    uint32_t destinationBytes;
    uint32_t destinationSide;
    // The widest form that serves this blit where the processor has it; one no codec row uses,
    // since the codecs' own rows follow the processor's features alone.
    CpuFeature wide;
};

std::vector<uint8_t> Blit(const StrategyCase& c, TestImage source, bool plain) {
    TestImage destination(c.destinationSide, c.destinationSide, 1, c.destinationBytes);
    PixelRegion dst = destination.Region(c.to);
    SurfaceBlitter blitter;
    blitter.source.reset(CreatePixelCodec(source.Region(c.from)));
    blitter.destination.reset(CreatePixelCodec(dst));
    blitter.filter = c.filter;
    blitter.plainLoops = plain;
    EXPECT_EQ(S_OK, (blitter.*c.strategy)());
    blitter.destination.reset();
    return destination.bytes;
}

TEST(FastFormsMask, MaskingFastLoopsLeavesOnlyThePlainLoops) {
    const StrategyCase cases[] = {
        {"byte shuffle", &SurfaceBlitter::ConvertSameSize, FILTER_NONE, D3DFMT_A8R8G8B8, 96,
         D3DFMT_X8R8G8B8, 4, 96, CPU_SSSE3},
        {"narrow packing", &SurfaceBlitter::ConvertSameSize, FILTER_NONE, D3DFMT_A8R8G8B8, 96,
         D3DFMT_R5G6B5, 2, 96, CPU_AVX512BW},
        {"bilinear rows", &SurfaceBlitter::ResampleLinear2D, FILTER_LINEAR, D3DFMT_A8R8G8B8, 77,
         D3DFMT_X8R8G8B8, 4, 96, CPU_AVX512BW},
        {"triangle rows", &SurfaceBlitter::ResampleTriangle2D, FILTER_TRIANGLE, D3DFMT_A8R8G8B8, 77,
         D3DFMT_X8R8G8B8, 4, 96, CPU_AVX},
    };
    std::mt19937 random(22);
    for (const StrategyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage source(c.sourceSide, c.sourceSide, 1, 4);
        source.Fill([&](uint32_t, uint32_t, uint32_t) { return uint32_t(random()); });
        const std::vector<uint8_t> plain = Blit(c, source, true);
        for (const bool fastLoops : {true, false}) {
            SCOPED_TRACE(fastLoops ? "fast loops on" : "fast loops masked off");
            ScopedCpuFeatureMask mask(fastLoops ? CPU_ALL_FEATURES
                                                : CPU_ALL_FEATURES & ~CPU_FAST_LOOPS);
            const uint64_t before = WideFormCalls(c.wide);
            EXPECT_EQ(plain, Blit(c, source, false));
            EXPECT_EQ(fastLoops && HasCpuFeature(c.wide), WideFormCalls(c.wide) > before);
        }
    }
}

}  // namespace
