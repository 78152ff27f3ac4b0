// tests/pixel/DxtRefineTest.cpp
// The refined DXT block encoders: the AVX2 form against the plain one byte for byte, blocks that
// the layout can hold exactly coming back exactly, one-colour blocks, the alpha modes, and the
// refined fit beating the fast one where it should.
#include "pixel/DxtRefine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoders.h"
#include "tests/support/CpuMasks.h"

namespace {

using Block = std::array<uint32_t, 16>;

constexpr D3DFORMAT FORMATS[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};

uint32_t BlockBytes(D3DFORMAT format) {
    return format == D3DFMT_DXT1 ? 8 : 16;
}

std::vector<uint8_t> Refined(D3DFORMAT format, const std::vector<Block>& blocks, uint32_t passes,
                             bool avx2 = false) {
    std::vector<uint8_t> out(blocks.size() * BlockBytes(format), 0xCD);
    const auto* pixels = reinterpret_cast<const uint32_t(*)[16]>(blocks.data());
    if (avx2) {
        if (!EncodeRefinedBlocksAvx2(format, pixels, uint32_t(blocks.size()), passes, out.data())) {
            out.clear();
        }
    } else {
        EncodeRefinedBlocksPlain(format, pixels, uint32_t(blocks.size()), passes, out.data());
    }
    return out;
}

Block Decode(D3DFORMAT format, const uint8_t* block) {
    Block out;
    if (format == D3DFMT_DXT1) {
        DecodeColorBlock(block, out.data());
    } else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        DecodeExplicitAlphaBlock(block, out.data());
    } else {
        DecodeInterpolatedAlphaBlock(block, out.data());
    }
    return out;
}

// Squared error over red, green and blue (and alpha when withAlpha).
uint64_t Error(const Block& a, const Block& b, bool withAlpha) {
    uint64_t e = 0;
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < (withAlpha ? 4 : 3); ++k) {
            const int d = int((a[i] >> (8 * k)) & 255) - int((b[i] >> (8 * k)) & 255);
            e += uint64_t(d * d);
        }
    }
    return e;
}

// Blocks of the kinds a picture holds: noise, gradients between two colours with noise, a few
// distinct colours, one colour, and alphas with 0 and 255 among them.
std::vector<Block> MixedBlocks(uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    auto byte = [&] { return uint32_t(random() & 255); };
    std::vector<Block> blocks(count);
    for (uint32_t n = 0; n < count; ++n) {
        Block& b = blocks[n];
        const uint32_t kind = n % 5;
        const uint32_t c0 = uint32_t(random()), c1 = uint32_t(random());
        for (int i = 0; i < 16; ++i) {
            uint32_t p = 0;
            if (kind == 0) {
                p = uint32_t(random());
            } else if (kind == 1) {
                for (int k = 0; k < 4; ++k) {
                    const int x = int((c0 >> (8 * k)) & 255), y = int((c1 >> (8 * k)) & 255);
                    int v = x + (y - x) * i / 15 + int(random() % 9) - 4;
                    v = v < 0 ? 0 : (v > 255 ? 255 : v);
                    p |= uint32_t(v) << (8 * k);
                }
            } else if (kind == 2) {
                p = (random() & 3) == 0 ? c0 : c1;
            } else if (kind == 3) {
                p = c0;
            } else {
                const uint32_t a = (i % 3 == 0) ? 0 : (i % 3 == 1 ? 255 : byte());
                p = (a << 24) | (c0 & 0x00FFFFFFu);
            }
            b[size_t(i)] = p;
        }
    }
    return blocks;
}

TEST(DxtRefine, Avx2FormGivesThePlainBytes) {
    const std::vector<Block> blocks = MixedBlocks(4000, 7);
    UnderEachCpuMask(CPU_AVX2, [&] {
        for (D3DFORMAT format : FORMATS) {
            for (uint32_t passes : {0u, DXT_REFINE_PASSES_HIGH, DXT_REFINE_PASSES_BEST}) {
                const std::vector<uint8_t> avx2 = Refined(format, blocks, passes, true);
                if (avx2.empty()) continue;  // AVX2 absent or masked off: it declined
                EXPECT_EQ(Refined(format, blocks, passes), avx2) << format << " passes " << passes;
            }
        }
    });
}

// Pixels taken from the four colours of two end points (both ends present) and alphas from the
// eight levels of two alpha end points: the refined encoders find a block that holds them.
TEST(DxtRefine, BlocksTheLayoutHoldsComeBackExactly) {
    std::mt19937 random(11);
    for (int n = 0; n < 200; ++n) {
        uint16_t c0 = uint16_t(random()), c1 = uint16_t(random());
        if (c0 == c1) continue;
        if (c0 < c1) std::swap(c0, c1);
        uint8_t colour[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8)};
        const uint32_t indices = uint32_t(random()) & ~0xFu;  // pixel 0 index 0, pixel 1 index 0
        const uint32_t withEnds = indices | (1u << 2);        // pixel 1 takes index 1
        for (int i = 0; i < 4; ++i) colour[4 + i] = uint8_t(withEnds >> (8 * i));
        Block pixels;
        DecodeColorBlock(colour, pixels.data());

        uint32_t a0 = random() & 255, a1 = random() & 255;
        if (a0 == a1) continue;
        if (a0 < a1) std::swap(a0, a1);
        uint8_t alpha[16] = {uint8_t(a0), uint8_t(a1)};
        uint64_t codes = (uint64_t(random()) << 16 | random()) & ~uint64_t(0x3F);
        codes |= uint64_t(1) << 3;  // pixel 0 at a0, pixel 1 at a1
        for (int i = 0; i < 6; ++i) alpha[2 + i] = uint8_t(codes >> (8 * i));
        for (int i = 0; i < 8; ++i) alpha[8 + i] = colour[i];
        Block withAlpha;
        DecodeInterpolatedAlphaBlock(alpha, withAlpha.data());

        const std::vector<uint8_t> dxt1 = Refined(D3DFMT_DXT1, {pixels}, DXT_REFINE_PASSES_HIGH);
        EXPECT_EQ(0u, Error(Decode(D3DFMT_DXT1, dxt1.data()), pixels, false)) << n;
        const std::vector<uint8_t> dxt5 = Refined(D3DFMT_DXT5, {withAlpha}, DXT_REFINE_PASSES_HIGH);
        EXPECT_EQ(0u, Error(Decode(D3DFMT_DXT5, dxt5.data()), withAlpha, true)) << n;
    }
}

// One colour lands within one step of every byte through the blends of two end points, where
// the plain R5G6B5 packing is up to 7 off.
TEST(DxtRefine, OneColourBlocksLandWithinOne) {
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t color = 0xFF000000u | (v << 16) | ((255 - v) << 8) | (v * 7 % 256);
        Block block;
        block.fill(color);
        const std::vector<uint8_t> out = Refined(D3DFMT_DXT1, {block}, DXT_REFINE_PASSES_HIGH);
        const Block decoded = Decode(D3DFMT_DXT1, out.data());
        for (int k = 0; k < 3; ++k) {
            const int d = int((decoded[0] >> (8 * k)) & 255) - int((color >> (8 * k)) & 255);
            EXPECT_LE(std::abs(d), 1) << "value " << v << " channel " << k;
        }
        EXPECT_EQ(decoded[0] >> 24, 255u) << "opaque";
        for (uint32_t p : decoded) EXPECT_EQ(decoded[0], p);
    }
}

TEST(DxtRefine, AlphaModes) {
    // 0 and 255 among mid alphas: the six-level mode keeps both exact.
    Block mixed;
    for (int i = 0; i < 16; ++i) {
        const uint32_t a = i < 3 ? 0 : (i < 6 ? 255 : 100 + 5 * uint32_t(i));
        mixed[size_t(i)] = (a << 24) | 0x336699;
    }
    const std::vector<uint8_t> six = Refined(D3DFMT_DXT5, {mixed}, DXT_REFINE_PASSES_HIGH);
    EXPECT_LE(six[0], six[1]) << "six-level mode";
    const Block decoded = Decode(D3DFMT_DXT5, six.data());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(decoded[size_t(i)] >> 24, mixed[size_t(i)] >> 24) << i;

    // Explicit alpha rounds to the nearest of the sixteen levels.
    std::vector<Block> ramps(16);
    for (uint32_t a = 0; a < 256; ++a) ramps[a / 16][a % 16] = (a << 24) | 0x808080;
    const std::vector<uint8_t> dxt3 = Refined(D3DFMT_DXT3, ramps, DXT_REFINE_PASSES_HIGH);
    for (uint32_t a = 0; a < 256; ++a) {
        const uint32_t level = Decode(D3DFMT_DXT3, &dxt3[16 * (a / 16)])[a % 16] >> 24;
        EXPECT_LE(std::abs(int(level) - int(a)), 8) << a;
    }
}

TEST(DxtRefine, Dxt1BlocksWithTransparencyAreKeyedAsBefore) {
    Block block = MixedBlocks(2, 3)[1];
    for (uint32_t& p : block) p |= 0xFF000000u;
    block[5] &= 0x7FFFFFFFu;
    Block copy = block;
    uint8_t expected[8];
    EncodeDxt1Block(copy.data(), expected);
    const std::vector<uint8_t> out = Refined(D3DFMT_DXT1, {block}, DXT_REFINE_PASSES_BEST);
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + 8), out);
}

// Over many gradient and few-colour blocks, the refined colour fit has well under the squared
// error of the fast one, and more passes never do worse in total.
TEST(DxtRefine, RefinedFitBeatsTheFastFit) {
    std::vector<Block> blocks;
    for (const Block& b : MixedBlocks(3000, 5)) {
        Block opaque = b;
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        blocks.push_back(opaque);
    }
    uint64_t fast = 0, high = 0, best = 0;
    const std::vector<uint8_t> highBytes = Refined(D3DFMT_DXT1, blocks, DXT_REFINE_PASSES_HIGH);
    const std::vector<uint8_t> bestBytes = Refined(D3DFMT_DXT1, blocks, DXT_REFINE_PASSES_BEST);
    for (size_t n = 0; n < blocks.size(); ++n) {
        Block copy = blocks[n];
        uint8_t fastBlock[8];
        EncodeDxt1Block(copy.data(), fastBlock);
        fast += Error(Decode(D3DFMT_DXT1, fastBlock), blocks[n], false);
        high += Error(Decode(D3DFMT_DXT1, &highBytes[8 * n]), blocks[n], false);
        best += Error(Decode(D3DFMT_DXT1, &bestBytes[8 * n]), blocks[n], false);
    }
    EXPECT_LT(high * 10, fast * 9) << "fast " << fast << " high " << high;
    EXPECT_LE(best, high);
}

}  // namespace
