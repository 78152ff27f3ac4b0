// tests/surface/ByteShuffleTest.cpp
// The byte-shuffle form of same-size conversion against the float rows, byte for byte over the
// whole destination buffer (padding and the pixels around the box included): every whole-byte
// format pair, with and without dither, odd boxes, slices and pitches, random bytes. Also its
// plan, its vector rows against its table loop, and where it declines.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "surface/ByteShuffle.h"
#include "surface/SurfaceBlitter.h"
#include "tests/support/CpuMasks.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::Picture;
using surface_test::TestImage;

// The formats and their bytes per pixel. The tests nest two loops over this table, so 16 ordered
// pairs are covered, including each format to itself.
const struct {
    D3DFORMAT format;
    uint32_t bytes;
} WHOLE_BYTE_FORMATS[] = {
    {D3DFMT_R8G8B8, 3}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_A8, 1}};

void FillRandom(std::vector<uint8_t>& bytes, std::mt19937& random) {
    for (uint8_t& b : bytes) b = uint8_t(random());
}

// Runs one conversion through the blitter and returns the whole destination buffer, not just the
// box. With plain true the result serves as the reference; with plain false the blitter is free to
// choose its faster form.
std::vector<uint8_t> Convert(Picture source, D3DFORMAT from, Picture destination, D3DFORMAT to,
                             bool dither, bool plain) {
    PixelRegion dst = destination.Region(to);
    // Dither is a property of the destination region and has to be set before the codec is created
    // from that region.
    dst.dither = dither;
    SurfaceBlitter blitter;
    blitter.source.reset(CreatePixelCodec(source.Region(from)));
    blitter.destination.reset(CreatePixelCodec(dst));
    blitter.plainLoops = plain;
    EXPECT_EQ(S_OK, blitter.ConvertSameSize());
    return destination.image.bytes;
}

// Calls ConvertByShuffle directly, because the blitter returns S_OK whichever path it took. The
// answer tells whether the shuffle form took the job.
bool Accepts(Picture source, D3DFORMAT from, Picture destination, D3DFORMAT to, bool dither) {
    PixelRegion dst = destination.Region(to);
    dst.dither = dither;
    std::unique_ptr<PixelCodec> s(CreatePixelCodec(source.Region(from)));
    std::unique_ptr<PixelCodec> d(CreatePixelCodec(dst));
    return ConvertByShuffle(*s, *d);
}

TEST(ByteShuffle, MatchesTheFloatRowsForEveryPairBoxAndDither) {
    // The boxes run from empty (0 x 5) to 6425 pixels (257 x 5 x 5). Several sit at 4096 or just
    // above, such as 64 x 64 and 17 x 241 = 4097, with widths from a single pixel to 4099.
    const struct {
        uint32_t w, h, d;
    } boxes[] = {{0, 5, 1},    {1, 1, 1},   {1, 4097, 1}, {2, 2048, 1}, {3, 1400, 1},
                 {5, 3, 1},    {5, 820, 1}, {17, 241, 1}, {17, 5, 3},   {17, 81, 3},
                 {257, 17, 1}, {257, 3, 2}, {257, 5, 5},  {64, 64, 1},  {4099, 1, 1}};
    std::mt19937 random(15);
    for (const auto& box : boxes) {
        for (const auto& from : WHOLE_BYTE_FORMATS) {
            for (const auto& to : WHOLE_BYTE_FORMATS) {
                for (bool dither : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << box.w << "x" << box.h << "x" << box.d << " " << from.format
                                 << " to " << to.format << (dither ? " dithered" : ""));
                    Picture source(box.w, box.h, box.d, from.bytes, 5 + box.w % 3);
                    Picture destination(box.w, box.h, box.d, to.bytes, 6 + box.h % 5);
                    // Random bytes go over the entire buffers, padding included. A stray write
                    // into the destination's padding then shows up as a difference from the
                    // reference.
                    FillRandom(source.image.bytes, random);
                    FillRandom(destination.image.bytes, random);
                    const std::vector<uint8_t> expected =
                        Convert(source, from.format, destination, to.format, dither, true);
                    const std::vector<uint8_t> got =
                        Convert(source, from.format, destination, to.format, dither, false);
                    ASSERT_EQ(expected.size(), got.size());
                    ASSERT_EQ(0, std::memcmp(expected.data(), got.data(), got.size()));
                    // The cast on the first factor makes the whole product 64-bit.
                    const bool large =
                        uint64_t(box.w) * box.h * box.d >= BYTE_SHUFFLE_MINIMUM_PIXELS;
                    // Size is the only thing that may decide here: with enough pixels each pair
                    // must be accepted, dithered or not, and below the minimum each must be
                    // declined.
                    EXPECT_EQ(large, Accepts(source, from.format, destination, to.format, dither));
                }
            }
        }
    }
}

// The tables hold the float rows' own results; for whole bytes every threshold gives the
// identity, so each pair is a pure shuffle with constant bytes where the source lacks a channel.
TEST(ByteShuffle, PlansArePureShufflesWithTheEncodersConstants) {
    // map[k] is the source byte that supplies destination byte k. A8R8G8B8 to A8 has map[0] = 3,
    // since alpha is the highest byte of the little-endian pixel. Only the first destinationBytes
    // entries are compared, so the rest of that row is filler.
    const struct {
        D3DFORMAT from, to;
        int32_t map[4];
        uint8_t constant[4];  // for bytes mapped to -1
    } cases[] = {
        {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, {0, 1, 2, -1}, {0, 0, 0, 0}},
        {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, {0, 1, 2, -1}, {0, 0, 0, 255}},
        {D3DFMT_A8R8G8B8, D3DFMT_R8G8B8, {0, 1, 2, 0}, {0, 0, 0, 0}},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, {0, 1, 2, -1}, {0, 0, 0, 255}},
        {D3DFMT_A8R8G8B8, D3DFMT_A8, {3, 0, 0, 0}, {0, 0, 0, 0}},
        {D3DFMT_A8, D3DFMT_X8R8G8B8, {-1, -1, -1, -1}, {255, 255, 255, 0}},
        {D3DFMT_R8G8B8, D3DFMT_A8, {-1, 0, 0, 0}, {255, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (bool dither : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " " << dither);
            // No pixels are converted in this test; the images only provide regions to create
            // codecs from. Four bytes per pixel leave room for each format in the table.
            TestImage a(4, 4, 1, 4), b(4, 4, 1, 4);
            PixelRegion dst = b.Region(c.to);
            dst.dither = dither;
            std::unique_ptr<PixelCodec> s(CreatePixelCodec(a.Region(c.from)));
            std::unique_ptr<PixelCodec> d(CreatePixelCodec(dst));
            auto plan = std::make_unique<ByteShufflePlan>();
            ASSERT_TRUE(BuildByteShufflePlan(*s, *d, plan.get()));
            EXPECT_TRUE(plan->isShuffle);
            for (uint32_t k = 0; k < plan->destinationBytes; ++k) {
                EXPECT_EQ(c.map[k], plan->from[k]) << k;
                if (c.map[k] < 0) {
                    // The constant is stored once per cell, and all 16 must agree. If they
                    // differed, the byte written would depend on which cell was used.
                    for (uint32_t cell = 0; cell < 16; ++cell) {
                        EXPECT_EQ(c.constant[k], plan->constant[cell][k]) << k;
                    }
                }
            }
        }
    }
}

TEST(ByteShuffle, VectorRowsMatchTheTableLoopAndStayInTheirRows) {
    UnderEachCpuMask(CPU_SSSE3, [&] {
        // The widths include an empty row and values on either side of 4, 16, 20 and 32, where a
        // vector loop is likely to hand over to its remainder.
        constexpr uint32_t WIDTHS[] = {0, 1, 3, 4, 5, 6, 7, 15, 16, 17, 19, 20, 21, 31, 33, 257};
        // Created inside the callback, so each run of it starts from the same seed and sees the
        // same rows.
        std::mt19937 random(1515);
        for (const auto& from : WHOLE_BYTE_FORMATS) {
            for (const auto& to : WHOLE_BYTE_FORMATS) {
                TestImage a(4, 4, 1, 4), b(4, 4, 1, 4);
                std::unique_ptr<PixelCodec> s(CreatePixelCodec(a.Region(from.format)));
                std::unique_ptr<PixelCodec> d(CreatePixelCodec(b.Region(to.format)));
                auto plan = std::make_unique<ByteShufflePlan>();
                ASSERT_TRUE(BuildByteShufflePlan(*s, *d, plan.get()));
                for (uint32_t width : WIDTHS) {
                    SCOPED_TRACE(testing::Message()
                                 << from.format << " to " << to.format << " width " << width);
                    // Exactly the row's bytes, so a read past its end shows under the sanitizers.
                    std::vector<uint8_t> row(size_t(width) * from.bytes);
                    FillRandom(row, random);
                    // Sixteen guard bytes of 0x5A follow the row's pixels, and both outputs start
                    // out identical.
                    std::vector<uint8_t> plain(size_t(width) * to.bytes + 16, 0x5A);
                    std::vector<uint8_t> fast = plain;
                    ShuffleRowPlain(*plan, row.data(), plain.data(), 0, width, 2, 1);
                    // The fast row returns how many pixels it finished, which may be fewer than
                    // width. The caller has to complete the row with the plain loop starting at
                    // that pixel, as the next call does.
                    const uint32_t done = ShuffleRowFast(*plan, row.data(), fast.data(), width);
                    EXPECT_LE(done, width);
                    ShuffleRowPlain(*plan, row.data(), fast.data(), done, width, 2, 1);
                    ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), fast.size()));
                    // The comparison above covers the guard bytes too, but would miss an overrun
                    // that wrote the same values in both buffers. As the two are equal by now,
                    // checking one is enough.
                    for (size_t i = size_t(width) * to.bytes; i < fast.size(); ++i) {
                        ASSERT_EQ(0x5A, fast[i]);
                    }
                }
            }
        }
    });
}

TEST(ByteShuffle, DeclinesWhatTheTablesDoNotDescribe) {
    // 128 x 128 is 16384 pixels, enough for the first call below to be accepted. The refusals
    // after it are therefore due to the format, the colour key or the shared memory, not to the
    // size.
    constexpr uint32_t N = 128;
    TestImage a(N, N, 1, 4), b(N, N, 1, 4);
    const auto accepts = [](const PixelRegion& from, const PixelRegion& to) {
        std::unique_ptr<PixelCodec> s(CreatePixelCodec(from));
        std::unique_ptr<PixelCodec> d(CreatePixelCodec(to));
        return ConvertByShuffle(*s, *d);
    };
    EXPECT_TRUE(accepts(a.Region(D3DFMT_A8R8G8B8), b.Region(D3DFMT_X8R8G8B8)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_A8R8G8B8, 0xFF102030), b.Region(D3DFMT_X8R8G8B8)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_L8), b.Region(D3DFMT_X8R8G8B8)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_X8R8G8B8), b.Region(D3DFMT_L8)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_X8R8G8B8), b.Region(D3DFMT_R5G6B5)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_P8), b.Region(D3DFMT_X8R8G8B8)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_A8R8G8B8), a.Region(D3DFMT_X8R8G8B8)));  // shared memory

    // With a colour key the float rows run and blacken the keyed pixels.
    a.Fill([](uint32_t x, uint32_t, uint32_t) { return x % 2 ? 0xFF102030u : 0xFF405060u; });
    PixelRegion keyed = a.Region(D3DFMT_A8R8G8B8, 0xFF102030);
    PixelRegion dst = b.Region(D3DFMT_X8R8G8B8);
    SurfaceBlitter blitter;
    blitter.source.reset(CreatePixelCodec(keyed));
    blitter.destination.reset(CreatePixelCodec(dst));
    // ConvertByShuffle declines a keyed source, yet the blitter still succeeds through its other
    // rows.
    ASSERT_EQ(S_OK, blitter.ConvertSameSize());
    // Column 0 is even and holds 0xFF405060, which loses its top byte in X8R8G8B8. Column 1 holds
    // the key colour and becomes 0.
    EXPECT_EQ(0x00405060u, b.Get(0, 5));
    EXPECT_EQ(0u, b.Get(1, 5));
}

}  // namespace
