// tests/pixel/PackedRowsFastTest.cpp
// The vector packed row loops (SSE2, AVX2 where the processor has it, and the one chosen) against
// the plain loops, bit for bit, for every RGB, alpha and luminance layout: every unit of the 1- and
// 2-byte formats and random units of the others when decoding; random, boundary and out-of-range
// floats (NaN, infinities, negatives, values that truncate into the next field) under both
// threshold tables when encoding, at widths around each group.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "pixel/PackedLayouts.h"
#include "tests/support/CpuMasks.h"

namespace {

constexpr uint32_t WIDTHS[] = {0, 1, 3, 4, 5, 7, 8, 9, 12, 16, 17, 23, 64, 1001};

using DecodeForm = uint32_t (*)(const PackedLayout&, const uint8_t*, uint32_t, ColorF*);
using EncodeForm = uint32_t (*)(const PackedLayout&, uint8_t*, uint32_t, const float*,
                                const ColorF*);
struct VectorForm {
    const char* name;
    DecodeForm decode;
    EncodeForm encode;
};
// The AVX2 forms do nothing on a processor without AVX2, which leaves the plain loop to match.
constexpr VectorForm FORMS[] = {
    {"SSE2", DecodePackedPixelsSse2, EncodePackedPixelsSse2},
    {"AVX2", DecodePackedPixelsAvx2, EncodePackedPixelsAvx2},
    {"chosen", DecodePackedPixelsFast, EncodePackedPixelsFast},
};

// Decodes units with the chosen split (vector groups, then the plain loop) and with the plain
// loop alone.
template <const PackedLayout& L>
void ExpectDecodeMatches(const VectorForm& form, const std::vector<uint8_t>& units,
                         uint32_t count) {
    std::vector<ColorF> plain(count + 1), chosen(count + 1);
    const ColorF marker = {-7.0f, -7.0f, -7.0f, -7.0f};
    plain[count] = chosen[count] = marker;
    DecodePackedPixels<L>(units.data(), count, plain.data());
    const uint32_t done = form.decode(L, units.data(), count, chosen.data());
    ASSERT_EQ(done % 4, 0u);
    ASSERT_LE(done, count);
    DecodePackedPixels<L>(units.data() + size_t(done) * L.bytes, count - done,
                          chosen.data() + done);
    for (uint32_t x = 0; x <= count; ++x) {
        ASSERT_EQ(0, std::memcmp(&plain[x], &chosen[x], sizeof(ColorF)))
            << "pixel " << x << " unit 0x" << std::hex << LoadUnit<L.bytes>(&units[x * L.bytes])
            << std::hexfloat << " plain " << plain[x].r << ' ' << plain[x].g << ' ' << plain[x].b
            << ' ' << plain[x].a << " fast " << chosen[x].r << ' ' << chosen[x].g << ' '
            << chosen[x].b << ' ' << chosen[x].a;
    }
}

template <const PackedLayout& L>
void ExpectEncodeMatches(const VectorForm& form, const std::vector<ColorF>& colors,
                         const float* t) {
    const uint32_t count = uint32_t(colors.size());
    std::vector<uint8_t> plain(size_t(count) * L.bytes + 8, 0xA5);
    std::vector<uint8_t> chosen(plain);
    EncodePackedPixels<L>(plain.data(), count, t, colors.data());
    const uint32_t done = form.encode(L, chosen.data(), count, t, colors.data());
    ASSERT_EQ(done % 4, 0u);
    ASSERT_LE(done, count);
    EncodePackedPixels<L>(chosen.data() + size_t(done) * L.bytes, count - done, t,
                          colors.data() + done);
    for (uint32_t x = 0; x < count; ++x) {
        const ColorF& c = colors[x];
        ASSERT_EQ(0, std::memcmp(&plain[x * L.bytes], &chosen[x * L.bytes], L.bytes))
            << "pixel " << x << std::hexfloat << " colour " << c.r << ' ' << c.g << ' ' << c.b
            << ' ' << c.a << " threshold " << t[x & 3];
    }
    ASSERT_EQ(0, std::memcmp(&plain[size_t(count) * L.bytes], &chosen[size_t(count) * L.bytes], 8))
        << "written past the row";
}

// A float of every kind an encoder may meet: in range, on and beside the quantisation steps,
// slightly outside, far outside, and not a number.
float AnyChannel(std::mt19937& random) {
    static const float SPECIAL[] = {0.0f,
                                    -0.0f,
                                    1.0f,
                                    0.5f,
                                    -1.0f,
                                    2.0f,
                                    1e30f,
                                    -1e30f,
                                    2147483648.0f,
                                    -2147483904.0f,
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::denorm_min(),
                                    std::nextafter(1.0f, 2.0f),
                                    std::nextafter(1.0f, 0.0f)};
    const uint32_t kind = random() % 8;
    if (kind == 0) return SPECIAL[random() % std::size(SPECIAL)];
    if (kind == 1) {
        // Just beside a step k / (2^n - 1) of some field width.
        const uint32_t steps = (1u << (1 + random() % 8)) - 1;
        const float step = float(random() % (steps + 1)) / float(steps);
        const int nudge = int(random() % 5) - 2;
        return std::bit_cast<float>(std::bit_cast<uint32_t>(step) + uint32_t(nudge));
    }
    if (kind == 2) return std::uniform_real_distribution<float>(-3.0f, 3.0f)(random);
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

template <const PackedLayout& L>
void CheckLayoutForm(const VectorForm& form) {
    SCOPED_TRACE(form.name);
    std::mt19937 random(77);
    // Decoding: every unit when there are few, else random ones.
    if (L.bytes <= 2) {
        const uint32_t all = 1u << (8 * L.bytes);
        std::vector<uint8_t> units(size_t(all) * L.bytes);
        for (uint32_t u = 0; u < all; ++u) StoreUnit<L.bytes>(&units[u * L.bytes], u);
        ExpectDecodeMatches<L>(form, units, all);
    }
    for (uint32_t width : WIDTHS) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<uint8_t> units(size_t(width + 1) * L.bytes);
        for (uint8_t& byte : units) byte = uint8_t(random());
        ExpectDecodeMatches<L>(form, units, width);

        for (const float* table : {RoundingThresholds, DitherThresholds}) {
            for (uint32_t row = 0; row < 4; ++row) {
                for (uint32_t slice = 0; slice < 4; ++slice) {
                    std::vector<ColorF> colors(width);
                    for (ColorF& c : colors) {
                        c = {AnyChannel(random), AnyChannel(random), AnyChannel(random),
                             AnyChannel(random)};
                    }
                    ExpectEncodeMatches<L>(form, colors, table + row * 8 + slice);
                }
            }
        }
    }
}

template <const PackedLayout& L>
void CheckLayout() {
    // Every layout has AVX2 kernels: a layout whose kernels are not found leaves the count still.
    UnderEachCpuMask(CPU_AVX2, [] {
        for (const VectorForm& form : FORMS) CheckLayoutForm<L>(form);
    });
}

TEST(PackedRowsFast, EveryLayoutMatchesThePlainLoops) {
    {
        SCOPED_TRACE("R8G8B8");
        CheckLayout<LAYOUT_R8G8B8>();
    }
    {
        SCOPED_TRACE("A8R8G8B8");
        CheckLayout<LAYOUT_A8R8G8B8>();
    }
    {
        SCOPED_TRACE("X8R8G8B8");
        CheckLayout<LAYOUT_X8R8G8B8>();
    }
    {
        SCOPED_TRACE("R5G6B5");
        CheckLayout<LAYOUT_R5G6B5>();
    }
    {
        SCOPED_TRACE("X1R5G5B5");
        CheckLayout<LAYOUT_X1R5G5B5>();
    }
    {
        SCOPED_TRACE("A1R5G5B5");
        CheckLayout<LAYOUT_A1R5G5B5>();
    }
    {
        SCOPED_TRACE("A4R4G4B4");
        CheckLayout<LAYOUT_A4R4G4B4>();
    }
    {
        SCOPED_TRACE("R3G3B2");
        CheckLayout<LAYOUT_R3G3B2>();
    }
    {
        SCOPED_TRACE("A8");
        CheckLayout<LAYOUT_A8>();
    }
    {
        SCOPED_TRACE("A8R3G3B2");
        CheckLayout<LAYOUT_A8R3G3B2>();
    }
    {
        SCOPED_TRACE("X4R4G4B4");
        CheckLayout<LAYOUT_X4R4G4B4>();
    }
    {
        SCOPED_TRACE("L8");
        CheckLayout<LAYOUT_L8>();
    }
    {
        SCOPED_TRACE("A8L8");
        CheckLayout<LAYOUT_A8L8>();
    }
    {
        SCOPED_TRACE("A4L4");
        CheckLayout<LAYOUT_A4L4>();
    }
}

// A 24-bit row whose last unit ends the buffer: the vector loads and stores stay inside it.
TEST(PackedRowsFast, ThreeByteRowsStayInsideTheirBuffer) {
    for (uint32_t width : {8u, 12u, 16u, 24u}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<uint8_t> units(size_t(width) * 3);
        for (size_t i = 0; i < units.size(); ++i) units[i] = uint8_t(i * 37 + 11);
        std::vector<ColorF> colors(width);
        for (const VectorForm& form : FORMS) {
            const uint32_t done = form.decode(LAYOUT_R8G8B8, units.data(), width, colors.data());
            DecodePackedPixels<LAYOUT_R8G8B8>(units.data() + size_t(done) * 3, width - done,
                                              colors.data() + done);
            std::vector<uint8_t> encoded(units.size());
            const uint32_t stored = form.encode(LAYOUT_R8G8B8, encoded.data(), width,
                                                RoundingThresholds, colors.data());
            EncodePackedPixels<LAYOUT_R8G8B8>(encoded.data() + size_t(stored) * 3, width - stored,
                                              RoundingThresholds, colors.data() + stored);
            EXPECT_EQ(units, encoded) << form.name;
        }
    }
}

TEST(PackedRowsFast, VectorFormsCoverWholeGroups) {
#if defined(__SSE2__)
    std::vector<uint8_t> units(17 * 4);
    std::vector<ColorF> colors(17);
    EXPECT_EQ(16u, DecodePackedPixelsFast(LAYOUT_R8G8B8, units.data(), 17, colors.data()));
    EXPECT_EQ(16u, EncodePackedPixelsFast(LAYOUT_R5G6B5, units.data(), 17, RoundingThresholds,
                                          colors.data()));
#else
    GTEST_SKIP() << "no vector forms on this processor";
#endif
}

}  // namespace
