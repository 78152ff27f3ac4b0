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

namespace {

// Block memory of a DXT volume with a padded row pitch and slice pitch.
struct BlockVolume {
    uint32_t blocksWide, blocksHigh, slices, blockBytes, rowPitch, slicePitch;
    std::vector<uint8_t> memory;
    BlockVolume(uint32_t bw, uint32_t bh, uint32_t d, uint32_t bytes, uint32_t rowPad,
                uint32_t slicePad)
        : blocksWide(bw),
          blocksHigh(bh),
          slices(d),
          blockBytes(bytes),
          rowPitch(bw * bytes + rowPad),
          slicePitch((bw * bytes + rowPad) * bh + slicePad),
          memory(size_t(slicePitch) * d) {
        for (size_t k = 0; k < memory.size(); ++k) memory[k] = uint8_t(k * 7 + bytes);
    }
    uint8_t* Block(uint32_t bx, uint32_t by, uint32_t z) {
        return memory.data() + size_t(z) * slicePitch + size_t(by) * rowPitch + bx * blockBytes;
    }
    PixelRegion Region(D3DFORMAT format, D3DBOX box) {
        PixelRegion r{};
        r.pixels = memory.data();
        r.format = format;
        r.rowPitch = rowPitch;
        r.slicePitch = slicePitch;
        r.bounds = {0, 0, blocksWide * 4, blocksHigh * 4, 0, slices};
        r.box = box;
        return r;
    }
};

TEST(DxtCopy, BlocksMoveBetweenOffsetBoxesEachWithItsOwnPitches) {
    // Source box: block columns 1-2, block row 1, slices 1-2; destination box: block column 0-1,
    // block row 2, slices 1-2. The two sides have different row and slice pitches.
    const struct {
        D3DFORMAT format;
        uint32_t blockBytes;
    } formats[] = {{D3DFMT_DXT1, 8}, {D3DFMT_DXT3, 16}, {D3DFMT_DXT5, 16}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.blockBytes);
        BlockVolume src(3, 2, 3, f.blockBytes, 8, 5), dst(2, 3, 3, f.blockBytes, 24, 3);
        const BlockVolume untouched = dst;
        PixelRegion s = src.Region(f.format, {4, 4, 12, 8, 1, 3});
        PixelRegion d = dst.Region(f.format, {0, 8, 8, 12, 1, 3});
        SurfaceBlitter blitter;
        ASSERT_EQ(S_OK, blitter.Blit(&d, &s, FILTER_POINT));
        std::vector<uint8_t> want = untouched.memory;
        for (uint32_t z = 0; z < 2; ++z) {
            for (uint32_t bx = 0; bx < 2; ++bx) {
                const size_t at =
                    size_t(z + 1) * dst.slicePitch + 2 * dst.rowPitch + bx * f.blockBytes;
                std::memcpy(&want[at], src.Block(bx + 1, 1, z + 1), f.blockBytes);
            }
        }
        EXPECT_EQ(want, dst.memory);
    }
}

}  // namespace
