// tests/pixel/DxtPixelRowsTest.cpp
// The DXT cache's conversions, the chosen kernels against the plain ones bit for bit: stored
// pixels widened (straight and premultiplied, every alpha against colours below, at and above
// it), cached floats rounded (every byte's boundaries to the neighbouring ulps) and written
// floats clamped (NaN, signed zeros, infinities).
#include "pixel/DxtPixelRows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/CpuMasks.h"

namespace {

// Every alpha with colours 0, alpha - 1, alpha, alpha + 1 and 255 in turn across the channels,
// then random pixels; an odd count so the kernels' one-pixel tail runs.
std::vector<uint32_t> PackedCases() {
    std::vector<uint32_t> cases;
    for (uint32_t a = 0; a < 256; ++a) {
        const uint32_t near[5] = {0, a ? a - 1 : 0, a, a < 255 ? a + 1 : 255, 255};
        for (uint32_t i = 0; i < 5; ++i) {
            cases.push_back(a << 24 | near[i] << 16 | near[(i + 1) % 5] << 8 | near[(i + 2) % 5]);
        }
    }
    std::mt19937 random(11);
    for (int i = 0; i < 4001; ++i) cases.push_back(random());
    return cases;
}

// The values where rounding to a byte changes, (k - 0.5) / 255, and their neighbours, with 0, 1
// and random values in [0, 1], as every channel of the pixels.
std::vector<ColorF> FloatCases() {
    std::vector<float> values = {0.0f, 1.0f, std::nextafter(1.0f, 0.0f), 1e-30f};
    for (int k = 1; k < 256; ++k) {
        const float edge = (float(k) - 0.5f) / 255.0f;
        values.push_back(std::nextafter(edge, 0.0f));
        values.push_back(edge);
        values.push_back(std::nextafter(edge, 1.0f));
        values.push_back(float(k) / 255.0f);
    }
    std::mt19937 random(12);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) values.push_back(unit(random));
    std::vector<ColorF> cases;
    for (size_t i = 0; i < values.size(); ++i) {
        cases.push_back({values[i], values[(i + 7) % values.size()],
                         values[(i + 13) % values.size()], values[(i + 29) % values.size()]});
    }
    if (cases.size() % 2 == 0) cases.pop_back();
    return cases;
}

TEST(DxtPixelRows, ChosenKernelsMatchThePlainOnes) {
    const std::vector<uint32_t> packed = PackedCases();
    const std::vector<ColorF> floats = FloatCases();
    // The chosen entry says which form runs; the codec's tally is checked in DxtCodecTest.
    UnderEachCpuMask(0, [&] {
        const DxtPixelKernels& chosen = ChooseDxtPixelKernels();
        EXPECT_EQ(chosen.feature, HasCpuFeature(CPU_AVX2) ? uint32_t(CPU_AVX2) : 0u);
        std::vector<ColorF> wild = FloatCases();
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                  -0.0f,
                                  -1.0f,
                                  2.0f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -1e-30f};
        for (size_t i = 0; i < wild.size(); i += 3) {
            wild[i].g = specials[i % 8];
            wild[i].a = -specials[(i + 3) % 8];
        }
        std::vector<ColorF> plainClamp(wild.size()), chosenClamp(wild.size());
        PLAIN_DXT_PIXEL_KERNELS.clamp(wild.data(), uint32_t(wild.size()), plainClamp.data());
        chosen.clamp(wild.data(), uint32_t(wild.size()), chosenClamp.data());
        for (size_t i = 0; i < wild.size(); ++i) {
            ASSERT_EQ(0, std::memcmp(&plainClamp[i], &chosenClamp[i], sizeof(ColorF)))
                << std::hexfloat << wild[i].r << " " << wild[i].g << " " << wild[i].b << " "
                << wild[i].a;
        }
        for (bool premultiplied : {false, true}) {
            SCOPED_TRACE(premultiplied ? "premultiplied" : "straight");
            std::vector<ColorF> plainWide(packed.size()), chosenWide(packed.size());
            PLAIN_DXT_PIXEL_KERNELS.widen(packed.data(), uint32_t(packed.size()), premultiplied,
                                          plainWide.data());
            chosen.widen(packed.data(), uint32_t(packed.size()), premultiplied, chosenWide.data());
            for (size_t i = 0; i < packed.size(); ++i) {
                ASSERT_EQ(0, std::memcmp(&plainWide[i], &chosenWide[i], sizeof(ColorF)))
                    << std::hex << "pixel 0x" << packed[i];
            }
            std::vector<uint32_t> plainRound(floats.size()), chosenRound(floats.size());
            PLAIN_DXT_PIXEL_KERNELS.round(floats.data(), uint32_t(floats.size()), premultiplied,
                                          plainRound.data());
            chosen.round(floats.data(), uint32_t(floats.size()), premultiplied, chosenRound.data());
            for (size_t i = 0; i < floats.size(); ++i) {
                ASSERT_EQ(plainRound[i], chosenRound[i])
                    << std::hexfloat << floats[i].r << " " << floats[i].g << " " << floats[i].b
                    << " " << floats[i].a;
            }
        }
    });
}

// Hand-worked values, so that the plain kernels are checked on their own.
TEST(DxtPixelRows, PlainKernelsRoundAndUnpremultiply) {
    const uint32_t packed[3] = {0x80402010u, 0x00FFFFFFu, 0xFF336699u};
    ColorF wide[3];
    PLAIN_DXT_PIXEL_KERNELS.widen(packed, 3, true, wide);
    const float r255 = std::bit_cast<float>(0x3B808081u);
    EXPECT_EQ(wide[0].r, 0.5f);                // 0x40 / 0x80, exact in powers of two
    EXPECT_EQ(wide[0].a, float(0x80) * r255);  // alpha is never divided
    EXPECT_EQ(wide[1].r, 0.0f);                // no alpha: black
    EXPECT_EQ(wide[2].g, float(0x66) * r255);  // opaque: unchanged
    const ColorF in[2] = {{1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}};
    uint32_t out[2];
    PLAIN_DXT_PIXEL_KERNELS.round(in, 2, true, out);
    EXPECT_EQ(out[0], 0xFFFF8000u);
    EXPECT_EQ(out[1], 0x80808080u);
}

}  // namespace
