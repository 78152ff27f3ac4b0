// tests/surface/BoxAveragerTest.cpp
// The integer 2:1 averagers of the box filter, checked bit for bit against the rule they
// implement (each field the mean of four, rounded half up; bits of no field written 0) over
// random pixels of every format that has one, with padded pitches and odd source sizes.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "surface/SurfaceBlitter.h"
#include "tests/surface/ProbeCodec.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::SENTINEL;
using surface_test::TestImage;

// One format under test. Each entry of fieldMasks covers one channel of the pixel read as a
// little-endian number; a bit in no mask, such as the X byte of X8R8G8B8, must come out as 0.
struct AveragedFormat {
    const char* name;
    D3DFORMAT format;
    uint32_t bytesPerPixel;
    std::vector<uint32_t> fieldMasks;
};

const AveragedFormat AVERAGED_FORMATS[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu}},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, {0x00FF0000u, 0x0000FF00u, 0x000000FFu}},
    {"R5G6B5", D3DFMT_R5G6B5, 2, {0xF800u, 0x07E0u, 0x001Fu}},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, 2, {0x7C00u, 0x03E0u, 0x001Fu}},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, 2, {0x8000u, 0x7C00u, 0x03E0u, 0x001Fu}},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 2, {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu}},
    {"R3G3B2", D3DFMT_R3G3B2, 1, {0xE0u, 0x1Cu, 0x03u}},
    {"A8", D3DFMT_A8, 1, {0xFFu}},
    {"A8R3G3B2", D3DFMT_A8R3G3B2, 2, {0xFF00u, 0x00E0u, 0x001Cu, 0x0003u}},
    {"X4R4G4B4", D3DFMT_X4R4G4B4, 2, {0x0F00u, 0x00F0u, 0x000Fu}},
    {"L8", D3DFMT_L8, 1, {0xFFu}},
    {"A8L8", D3DFMT_A8L8, 2, {0xFF00u, 0x00FFu}},
    {"A4L4", D3DFMT_A4L4, 1, {0xF0u, 0x0Fu}},
};

// Reference for one destination pixel, computed field by field. For R5G6B5 green with pixels
// 0x0020, 0x0020, 0 and 0, the shift is 5, the sum is 2, (2 + 2) / 4 is 1, and shifting back gives
// 0x0020.
uint32_t RoundedMean(const std::vector<uint32_t>& masks, const uint32_t (&p)[4]) {
    uint32_t result = 0;
    for (uint32_t mask : masks) {
        const int shift = std::countr_zero(mask);
        uint32_t sum = 0;
        // Fields are shifted down to bit 0 before they are added. Four top bytes of 0xFF then sum
        // to 1020, where adding them in place would overflow 32 bits and lose the carry.
        for (uint32_t v : p) sum += (v & mask) >> shift;
        result |= ((sum + 2) / 4) << shift;
    }
    return result;
}

// Halves source into destination through BoxReduce2D on probes of one format, whose rows decode
// as zeros and whose encodes stay in the probe: only the integer path can change the
// destination's bytes.
HRESULT HalveWithAverager(D3DFORMAT format, TestImage& source, TestImage& destination,
                          uint32_t filter = FILTER_BOX, D3DCOLOR colorKey = 0) {
    SurfaceBlitter blitter;
    const uint32_t bits = source.bytesPerPixel * 8;
    // The blitter's smart pointers take ownership of the probes, while the pixels stay in the
    // caller's images, which therefore have to outlive this call. Only the source gets the colour
    // key.
    blitter.source.reset(new ProbeCodec(source.Region(format, colorKey), bits, CODEC_CLASS_COLOR));
    blitter.destination.reset(new ProbeCodec(destination.Region(format), bits, CODEC_CLASS_COLOR));
    blitter.filter = filter;
    return blitter.BoxReduce2D();
}

TEST(BoxAverager, EveryFormatMatchesTheRoundedFieldMean) {
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(20240607);
    for (const AveragedFormat& f : AVERAGED_FORMATS) {
        SCOPED_TRACE(f.name);
        TestImage source(9, 7, 1, f.bytesPerPixel);  // odd: last column and row unused
        TestImage destination(4, 3, 1, f.bytesPerPixel, 5);
        source.Fill([&](uint32_t, uint32_t, uint32_t) { return uint32_t(random()); });
        // Taken before the blit, for the comparison of the buffer's last byte below.
        const std::vector<uint8_t> before = destination.bytes;
        ASSERT_EQ(S_OK, HalveWithAverager(f.format, source, destination));
        for (uint32_t j = 0; j < 3; ++j) {
            for (uint32_t i = 0; i < 4; ++i) {
                // Destination pixel (i, j) covers the 2 x 2 source block at (2i, 2j). The last
                // one, (3, 2), reads columns 6 and 7 of rows 4 and 5, so column 8 and row 6 never
                // enter an expected value.
                const uint32_t p[4] = {source.Get(2 * i, 2 * j), source.Get(2 * i + 1, 2 * j),
                                       source.Get(2 * i, 2 * j + 1),
                                       source.Get(2 * i + 1, 2 * j + 1)};
                ASSERT_EQ(RoundedMean(f.fieldMasks, p), destination.Get(i, j))
                    << std::hex << "pixels " << p[0] << " " << p[1] << " " << p[2] << " " << p[3];
            }
            // Row padding beyond the destination's row bytes is not touched.
            const uint8_t* row = destination.At(0, j);
            // A row's pixels end at byte 4 * bytesPerPixel, 16 for A8R8G8B8, and the bytes from
            // there to the pitch must still hold the fill value the image started with.
            for (uint32_t k = 4 * f.bytesPerPixel; k < destination.rowPitch; ++k) {
                EXPECT_EQ(SENTINEL, row[k]);
            }
        }
        EXPECT_EQ(before.back(), destination.bytes.back());
    }
}

// Each case reduces one 2 x 2 block to a single pixel with a hand-computed result. For a one-bit
// alpha the rounded mean acts as a vote: two set bits give (2 + 2) / 4 = 1, one gives (1 + 2) / 4
// = 0.
TEST(BoxAverager, RoundingAndAlphaVotes) {
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t bytesPerPixel;
        uint32_t pixels[4];
        uint32_t expected;
    } cases[] = {
        {"2 + 2 = 4, shifted right by 2 is 1", D3DFMT_A8R8G8B8, 4, {0, 1, 1, 0}, 0x00000001},
        {"1 + 2 = 3 rounds to 0", D3DFMT_A8R8G8B8, 4, {0, 0, 0, 1}, 0x00000000},
        {"255 three times and 254: 1021 + 2 >> 2",
         D3DFMT_A8R8G8B8,
         4,
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE},
         0xFFFFFFFF},
        {"two of four alpha bits set give alpha",
         D3DFMT_A1R5G5B5,
         2,
         {0x8000, 0x8000, 0, 0},
         0x8000},
        {"one of four alpha bits is not enough", D3DFMT_A1R5G5B5, 2, {0x8000, 0, 0, 0}, 0x0000},
        {"three of four", D3DFMT_A1R5G5B5, 2, {0x8000, 0x8000, 0x8000, 0}, 0x8000},
        {"the X byte is written 0",
         D3DFMT_X8R8G8B8,
         4,
         {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030},
         0x00102030},
        {"the X bit is written 0", D3DFMT_X1R5G5B5, 2, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0x7FFF},
        {"the X nibble is written 0", D3DFMT_X4R4G4B4, 2, {0xF123, 0xF123, 0xF123, 0xF123}, 0x0123},
        {"6-bit green: 1 + 1 + 0 + 0 + 2 >> 2", D3DFMT_R5G6B5, 2, {0x0020, 0x0020, 0, 0}, 0x0020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage source(2, 2, 1, c.bytesPerPixel);
        TestImage destination(1, 1, 1, c.bytesPerPixel);
        // The four case values go in as top left, top right, bottom left, bottom right. The mean
        // does not depend on that order.
        source.Set(0, 0, 0, c.pixels[0]);
        source.Set(1, 0, 0, c.pixels[1]);
        source.Set(0, 1, 0, c.pixels[2]);
        source.Set(1, 1, 0, c.pixels[3]);
        ASSERT_EQ(S_OK, HalveWithAverager(c.format, source, destination));
        EXPECT_EQ(c.expected, destination.Get(0, 0));
    }
}

// Shows by absence that the integer path was not taken: it writes straight into the destination,
// so unchanged bytes mean that some other path handled the blit.
TEST(BoxAverager, NotUsedForDitherOneRowSourcesOrFormatsWithoutOne) {
    // The silent codecs encode nothing, so a float path leaves the destination as it was.
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t bytesPerPixel, width, height, filter;
        D3DCOLOR colorKey;
    } cases[] = {
        {"dither asked for", D3DFMT_A8R8G8B8, 4, 4, 4, FILTER_BOX | FILTER_DITHER, 0},
        {"a colour key", D3DFMT_A8R8G8B8, 4, 4, 4, FILTER_BOX, 0xFF000000},
        {"source height 1", D3DFMT_A8R8G8B8, 4, 4, 1, FILTER_BOX, 0},
        {"source width 1", D3DFMT_A8R8G8B8, 4, 1, 4, FILTER_BOX, 0},
        {"R8G8B8 has no averager", D3DFMT_R8G8B8, 3, 4, 4, FILTER_BOX, 0},
        {"P8 has no averager", D3DFMT_P8, 1, 4, 4, FILTER_BOX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage source(c.width, c.height, 1, c.bytesPerPixel);
        // The pattern gives the averager something to write if it ran by mistake. The first block
        // holds 0, 0x11, 0x11 and 0x22 in each byte, whose mean is 0x11.
        source.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0x11111111u * (x + y); });
        // A side of length 1 stays 1 instead of halving to 0, so the 4 x 1 source goes to 2 x 1
        // and the 1 x 4 source to 1 x 2.
        TestImage destination(c.width == 1 ? 1 : c.width / 2, c.height == 1 ? 1 : c.height / 2, 1,
                              c.bytesPerPixel);
        const std::vector<uint8_t> before = destination.bytes;
        // S_OK is expected here as well, so the return value cannot tell which path ran; only the
        // byte comparison does.
        ASSERT_EQ(S_OK, HalveWithAverager(c.format, source, destination, c.filter, c.colorKey));
        EXPECT_EQ(before, destination.bytes);
    }
}

}  // namespace
