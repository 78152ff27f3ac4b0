// tests/surface/DxtCopyTest.cpp
// Conversions between DXT surfaces through the blitter: whole blocks are copied byte for byte,
// boxes off the block grid go through the DXT codecs (decoded, then compressed again).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoders.h"
#include "surface/SurfaceBlitter.h"

namespace {

struct Dxt1Surface {
    Dxt1Surface(uint32_t w, uint32_t h, uint8_t fill) : width(w), height(h) {
        rowPitch = (w + 3) / 4 * 8 + 16;
        memory.assign(size_t(rowPitch) * ((h + 3) / 4), fill);
    }
    PixelRegion Region() {
        PixelRegion r{};
        r.pixels = memory.data();
        r.format = D3DFMT_DXT1;
        r.rowPitch = rowPitch;
        r.bounds = {0, 0, width, height, 0, 1};
        r.box = {0, 0, width, height, 0, 1};
        return r;
    }
    uint8_t* Block(uint32_t bx, uint32_t by) { return memory.data() + by * rowPitch + bx * 8; }
    uint32_t width, height, rowPitch;
    std::vector<uint8_t> memory;
};

// Arbitrary block bytes, which a decode and re-encode would not reproduce.
void FillBlocks(Dxt1Surface& s, uint32_t seed) {
    for (uint32_t by = 0; by < (s.height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (s.width + 3) / 4; ++bx) {
            for (uint32_t i = 0; i < 8; ++i) {
                seed = seed * 1664525u + 1013904223u;
                s.Block(bx, by)[i] = uint8_t(seed >> 24);
            }
        }
    }
}

TEST(DxtCopy, WholeBlocksAreCopiedByteForByte) {
    Dxt1Surface src(8, 8, 0), dst(8, 8, 0xCD);
    FillBlocks(src, 1);
    PixelRegion s = src.Region(), d = dst.Region();
    SurfaceBlitter blitter;
    ASSERT_EQ(blitter.Blit(&d, &s, FILTER_NONE), S_OK);
    for (uint32_t by = 0; by < 2; ++by) {
        for (uint32_t bx = 0; bx < 2; ++bx) {
            EXPECT_EQ(0, std::memcmp(dst.Block(bx, by), src.Block(bx, by), 8)) << bx << by;
        }
        // Only the blocks: the row padding keeps its bytes.
        for (uint32_t i = 16; i < dst.rowPitch; ++i)
            EXPECT_EQ(dst.memory[by * dst.rowPitch + i], 0xCD);
    }
}

TEST(DxtCopy, BoxesOffTheBlockGridAreDecodedAndCompressedAgain) {
    // A 2x2 surface: its box ends inside the block, so the codecs decode its four pixels and the
    // destination compresses them again with the block filled by copies of them.
    Dxt1Surface src(2, 2, 0), dst(2, 2, 0xCD);
    FillBlocks(src, 7);
    uint32_t decoded[16];
    DecodeColorBlock(src.Block(0, 0), decoded);
    uint32_t expected[16];
    for (uint32_t i = 0; i < 16; ++i) expected[i] = decoded[4 * ((i / 4) & 1) + (i & 1)];
    uint8_t block[8];
    EncodeDxt1Block(expected, block);

    PixelRegion s = src.Region(), d = dst.Region();
    SurfaceBlitter blitter;
    ASSERT_EQ(blitter.Blit(&d, &s, FILTER_NONE), S_OK);
    EXPECT_EQ(0, std::memcmp(dst.Block(0, 0), block, 8));
}

}  // namespace
