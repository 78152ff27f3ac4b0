// tests/surface/SurfaceBlitterTest.cpp
// SurfaceBlitter::Blit with real codecs on padded memory: the filter word, the class check, the
// byte copies and when they must not happen, same-size conversion, FILTER_NONE padding, and the
// box filter's choice between its integer and float paths. Exact bytes throughout.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "surface/SurfaceBlitter.h"
#include "tests/support/FailingAllocator.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::SENTINEL;
using surface_test::TestImage;

// Held as exact bit patterns, close to 1/255 and 1/31, so expected values start from one fixed
// float. The dither and 2x1 tests below compare exact bytes, and some of their means fall right on
// a rounding boundary, where the last bit of the factor can matter.
constexpr float F255 = std::bit_cast<float>(0x3B808081u);
constexpr float F31 = std::bit_cast<float>(0x3D042108u);

// One end of a conversion. It only borrows the image and the palette, so both must outlive the
// Convert call. Convert uses colorKey for the source alone; a key set on the destination side is
// ignored.
struct Side {
    TestImage* image;
    D3DFORMAT format;
    D3DCOLOR colorKey = 0;
    const PALETTEENTRY* palette = nullptr;
};

// Runs a single Blit over the whole of both images with a fresh SurfaceBlitter, so no state
// carries over between conversions. The HRESULT is returned unchecked because several tests expect
// a failure; the checks on the two codec members hold for failed calls as well.
HRESULT Convert(Side to, Side from, uint32_t filter, uint32_t* ditherOut = nullptr) {
    PixelRegion dst = to.image->Region(to.format, 0, to.palette);
    // A value no valid filter word produces, so a caller reading ditherOut can tell "never
    // written" from "written as 0".
    dst.dither = 0xABABABABu;
    const PixelRegion src = from.image->Region(from.format, from.colorKey, from.palette);
    SurfaceBlitter blitter;
    const HRESULT hr = blitter.Blit(&dst, &src, filter);
    if (ditherOut) *ditherOut = dst.dither;
    EXPECT_FALSE(blitter.source) << "codecs live only inside Blit";
    EXPECT_FALSE(blitter.destination);
    return hr;
}

// Tests of formats whose codecs are not built in yet are skipped rather than failed.
bool HasCodec(D3DFORMAT format) {
    // A single pixel is enough to ask the factory for a codec. Four bytes hold any format of up to
    // 32 bits per pixel, and the unique_ptr frees the codec again, so the probe leaves nothing
    // behind.
    uint8_t pixel[4] = {};
    PixelRegion region = {};
    region.pixels = pixel;
    region.format = format;
    region.box = {0, 0, 1, 1, 0, 1};
    std::unique_ptr<PixelCodec> codec(CreatePixelCodec(region));
    return codec != nullptr;
}

// The expected encoding of one channel: scale, add the threshold, then truncate in the cast. A
// threshold of 0.5 rounds to nearest, e.g. 0.5 * 255 + 0.5 = 128, while a dither threshold makes
// the result depend on position. The input must not be negative, since converting a negative float
// to an unsigned integer is undefined.
uint32_t Quantize(float c, float scale, float threshold) {
    const float scaled = c * scale;
    const float v = scaled + threshold;
    return uint32_t(v);
}

TEST(Blit, FilterWordIsCheckedBeforeAnythingIsMade) {
    // The type sits in the low 16 bits and the flags in bits 16 to 19 (0xF0000), so bit 20 is the
    // first that must be refused. The rows take both ends of the valid type range and the values
    // just outside it.
    const struct {
        const char* why;
        uint32_t word;
        HRESULT expected;
    } cases[] = {
        {"type 0", 0, D3DERR_INVALIDCALL},
        {"dither without a type", FILTER_DITHER, D3DERR_INVALIDCALL},
        {"type 6, one past FILTER_BOX", 6, D3DERR_INVALIDCALL},
        {"type 0xFFFF", 0xFFFF, D3DERR_INVALIDCALL},
        {"bit 20 set", FILTER_POINT | 0x100000, D3DERR_INVALIDCALL},
        {"bit 31 set", FILTER_POINT | 0x80000000u, D3DERR_INVALIDCALL},
        {"USE_DEFAULT never reaches the dispatcher as a valid word", USE_DEFAULT,
         D3DERR_INVALIDCALL},
        {"FILTER_NONE, the lowest type", FILTER_NONE, S_OK},
        {"FILTER_BOX, the highest type", FILTER_BOX, S_OK},
        {"every flag", FILTER_BOX | 0xF0000, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Equal sizes and formats let every valid type succeed, so the outcome depends on the
        // filter word alone.
        TestImage source(3, 2, 1, 4), destination(3, 2, 1, 4);
        source.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | (x << 8) | y; });
        const std::vector<uint8_t> before = destination.bytes;
        uint32_t dither = 0;
        // Armed after the images and the snapshot exist, so that their own allocations are not
        // counted against the conversion.
        testing_alloc::FailNthAllocation(1u << 30);  // armed only to count allocations
        EXPECT_EQ(c.expected, Convert({&destination, D3DFMT_A8R8G8B8}, {&source, D3DFMT_A8R8G8B8},
                                      c.word, &dither));
        // The count is taken before Disarm, while the allocator is still armed.
        const uint64_t allocations = testing_alloc::AllocationsSinceArmed();
        testing_alloc::Disarm();
        EXPECT_EQ(c.expected == S_OK, allocations > 0) << "no codec is made for a bad word";
        if (c.expected == S_OK) {
            // Only the dither bit of the word reaches the destination region; the type and the
            // other flags are masked off.
            EXPECT_EQ(c.word & FILTER_DITHER, dither);
            // The fill gives (1, 1) the value 0xFF000000 | 1 << 8 | 1, so this one pixel shows
            // that a valid word really converted something.
            EXPECT_EQ(0xFF000101u, destination.Get(1, 1));
        } else {
            EXPECT_EQ(0xABABABABu, dither) << "the dither word is written only for valid words";
            EXPECT_EQ(before, destination.bytes);
        }
    }
}

TEST(Blit, SameFormatWithoutKeyIsAByteCopy) {
    // The X byte survives only a byte copy (an encoder writes it 0); padding stays as it was.
    TestImage source(5, 3, 1, 4, 3), destination(5, 3, 1, 4, 9);
    // 0x5A in the unused top byte is neither 0 nor 255, so neither a cleared nor an opaque X byte
    // can pass for a copied one.
    source.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0x5A000000u | (x << 16) | y; });
    ASSERT_EQ(S_OK,
              Convert({&destination, D3DFMT_X8R8G8B8}, {&source, D3DFMT_X8R8G8B8}, FILTER_POINT));
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(source.Get(x, y), destination.Get(x, y));
        // Five pixels of 4 bytes fill bytes 0 to 19 of a row, so k starts at the first byte past
        // them. A copy that used the whole pitch as its row length would overwrite the sentinels
        // here.
        for (uint32_t k = 20; k < destination.rowPitch; ++k) {
            EXPECT_EQ(SENTINEL, destination.At(0, y)[k]);
        }
    }
}

TEST(Blit, ColourKeyForcesDecodingBetweenIdenticalFormats) {
    TestImage source(4, 1, 1, 4), destination(4, 1, 1, 4);
    // In order: the key itself, a pixel that is already transparent black, one that misses the key
    // by a single blue step, and one with partial alpha. Only an exact match of all 32 bits may
    // change.
    const uint32_t pixels[4] = {0xFF000000u, 0x00000000u, 0xFF000001u, 0x80123456u};
    for (uint32_t x = 0; x < 4; ++x) source.Set(x, 0, 0, pixels[x]);
    ASSERT_EQ(S_OK, Convert({&destination, D3DFMT_A8R8G8B8},
                            {&source, D3DFMT_A8R8G8B8, 0xFF000000u}, FILTER_NONE));
    const uint32_t expected[4] = {0x00000000u, 0x00000000u, 0xFF000001u, 0x80123456u};
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(expected[x], destination.Get(x, 0)) << x;
}

TEST(Blit, SameSizeGivesTheSameConversionForEveryFilterType) {
    TestImage source(3, 2, 1, 2);
    // The factor runs from 1 to 6 over the image, and 0x1234 * 6 = 0x6D38 still fits in 16 bits,
    // so the pixels stay distinct without wrapping.
    source.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0x1234u * (x + 3 * y + 1); });
    // White and black fix the absolute result. Comparing the filter types only with each other
    // would also pass if all of them were wrong in the same way.
    source.Set(0, 0, 0, 0xFFFF);
    source.Set(1, 0, 0, 0x0000);
    std::vector<uint8_t> first;
    // Relies on the filter types being consecutive values from FILTER_NONE to FILTER_BOX.
    for (uint32_t type = FILTER_NONE; type <= FILTER_BOX; ++type) {
        SCOPED_TRACE(type);
        TestImage destination(3, 2, 1, 4);
        ASSERT_EQ(S_OK, Convert({&destination, D3DFMT_A8R8G8B8}, {&source, D3DFMT_R5G6B5}, type));
        EXPECT_EQ(0xFFFFFFFFu, destination.Get(0, 0));
        EXPECT_EQ(0xFF000000u, destination.Get(1, 0));
        // The first type supplies the reference and is compared with itself; each later type must
        // match it over the whole buffer, padding included.
        if (first.empty()) first = destination.bytes;
        EXPECT_EQ(first, destination.bytes);
    }
}

TEST(Blit, RefusesWhatCannotBeConverted) {
    const struct {
        const char* why;
        D3DFORMAT to, from;
        uint32_t dw, dh, sw, sh, filter;
    } cases[] = {
        {"bump map into colour", D3DFMT_A8R8G8B8, D3DFMT_V8U8, 2, 2, 2, 2, FILTER_POINT},
        {"colour into bump map", D3DFMT_V8U8, D3DFMT_X8R8G8B8, 2, 2, 2, 2, FILTER_NONE},
        {"bump-map halving with the box filter", D3DFMT_V8U8, D3DFMT_V8U8, 2, 2, 4, 4, FILTER_BOX},
        {"bump-map resize with the triangle filter", D3DFMT_V8U8, D3DFMT_V8U8, 3, 3, 4, 4,
         FILTER_TRIANGLE},
        {"bump-map resize with the linear filter", D3DFMT_V8U8, D3DFMT_V8U8, 3, 3, 4, 4,
         FILTER_LINEAR},
        {"source format without a codec", D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, 2, 2, 2, 2,
         FILTER_NONE},
        {"destination format without a codec", D3DFMT_G16R16, D3DFMT_A8R8G8B8, 2, 2, 2, 2,
         FILTER_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Four bytes per pixel cover every format in the table, so a narrower format such as V8U8
        // simply leaves part of each row unused.
        TestImage source(c.sw, c.sh, 1, 4), destination(c.dw, c.dh, 1, 4);
        source.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0x01020304u * (x + y); });
        const std::vector<uint8_t> before = destination.bytes;
        // These words pass the filter check, so the refusal is E_FAIL and not the
        // D3DERR_INVALIDCALL of a malformed word.
        EXPECT_EQ(E_FAIL, Convert({&destination, c.to}, {&source, c.from}, c.filter));
        EXPECT_EQ(before, destination.bytes);
    }
}

TEST(Blit, BumpMapsResizeWithThePointFilter) {
    if (!HasCodec(D3DFMT_V8U8)) GTEST_SKIP() << "no V8U8 codec";
    TestImage source(4, 4, 1, 2), destination(2, 2, 1, 2);
    // x and y go into separate bit fields, so each pixel value names its own position and a wrong
    // sample is recognised at once.
    source.Fill([](uint32_t x, uint32_t y, uint32_t) { return (y << 12) | (x << 4); });
    ASSERT_EQ(S_OK, Convert({&destination, D3DFMT_V8U8}, {&source, D3DFMT_V8U8}, FILTER_POINT));
    // Halving 4 to 2 takes destination 1 from source 1 * 4 / 2 = 2 on each axis.
    EXPECT_EQ(source.Get(2, 2), destination.Get(1, 1));
    EXPECT_EQ(source.Get(2, 0), destination.Get(1, 0));
}

// Palette with distinct colours except entry 9, a copy of entry 3.
std::vector<PALETTEENTRY> DistinctPalette() {
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i) {
        // Red equals the index, which alone keeps the entries distinct. The last field, peFlags,
        // is the one the palette test treats as alpha.
        palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), uint8_t(255)};
    }
    palette[9] = palette[3];
    return palette;
}

TEST(Blit, PaletteIndicesAreCopiedOnlyWithEqualPalettes) {
    if (!HasCodec(D3DFMT_P8)) GTEST_SKIP() << "no P8 codec";
    const std::vector<PALETTEENTRY> palette = DistinctPalette();
    std::vector<PALETTEENTRY> other = palette;
    // Green of entry 200 goes from 55 to 54. No index in the image is 200, so only a comparison of
    // the whole palettes notices the difference.
    other[200].peGreen ^= 1;  // differs in one entry the pixels do not use
    const std::vector<PALETTEENTRY> white(256, PALETTEENTRY{255, 255, 255, 255});

    TestImage source(4, 2, 1, 1);
    // Holds both 9 and 3, the two indices of one colour. That pair tells the paths apart: a copy
    // keeps 9, whereas decoding and encoding again turns it into 3.
    const uint8_t indices[8] = {9, 3, 0, 255, 17, 9, 128, 1};
    for (uint32_t k = 0; k < 8; ++k) source.Set(k % 4, k / 4, 0, indices[k]);

    TestImage same(4, 2, 1, 1);
    ASSERT_EQ(S_OK, Convert({&same, D3DFMT_P8, 0, palette.data()},
                            {&source, D3DFMT_P8, 0, palette.data()}, FILTER_BOX));
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(indices[k], same.Get(k % 4, k / 4)) << k;

    // Through the palettes: the encoder picks the nearest entry, the lowest index on a tie. An
    // entry differing in alpha alone differs too.
    std::vector<PALETTEENTRY> alphaOnly = palette;
    alphaOnly[200].peFlags = 254;
    for (const std::vector<PALETTEENTRY>* changed : {&other, &alphaOnly}) {
        TestImage differ(4, 2, 1, 1);
        ASSERT_EQ(S_OK, Convert({&differ, D3DFMT_P8, 0, changed->data()},
                                {&source, D3DFMT_P8, 0, palette.data()}, FILTER_BOX));
        for (uint32_t k = 0; k < 8; ++k) {
            // All indices but 9 find their own colour unchanged in the other palette at distance
            // 0, so the altered entry 200 cannot win any of them.
            EXPECT_EQ(indices[k] == 9 ? 3u : indices[k], differ.Get(k % 4, k / 4)) << k;
        }
    }

    // A null palette is held as all white, the same as one whose bytes are all 255.
    TestImage nullAndWhite(4, 2, 1, 1);
    // With an all-white palette each entry ties, and the encoder would answer 0 for every pixel.
    // The indices can therefore survive only if the two palettes count as equal and the bytes are
    // copied.
    ASSERT_EQ(S_OK, Convert({&nullAndWhite, D3DFMT_P8, 0, white.data()}, {&source, D3DFMT_P8},
                            FILTER_NONE));
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(indices[k], nullAndWhite.Get(k % 4, k / 4)) << k;
}

// FILTER_NONE never scales: pixels keep their coordinates, a larger destination is filled up with
// transparent black and a smaller one cuts the source off. The three parts cover padding, cropping
// and padding in depth.
TEST(Blit, UnfilteredCopyPadsAndCrops) {
    TestImage small(4, 4, 1, 4), large(8, 8, 1, 4);
    small.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | (y << 8) | x; });
    ASSERT_EQ(S_OK, Convert({&large, D3DFMT_A8R8G8B8}, {&small, D3DFMT_A8R8G8B8}, FILTER_NONE));
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // The small image is opaque throughout, so a 0 in the large one can only come from the
            // padding.
            const uint32_t want = x < 4 && y < 4 ? small.Get(x, y) : 0x00000000u;
            EXPECT_EQ(want, large.Get(x, y)) << x << "," << y;
        }
    }

    TestImage big(8, 8, 1, 4), cropped(4, 4, 1, 4);
    big.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0x80000000u | (y << 8) | x; });
    ASSERT_EQ(S_OK, Convert({&cropped, D3DFMT_A8R8G8B8}, {&big, D3DFMT_A8R8G8B8}, FILTER_NONE));
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(big.Get(x, y), cropped.Get(x, y));
    }

    TestImage thin(2, 2, 2, 4), deep(2, 2, 4, 4);
    thin.Fill(
        [](uint32_t x, uint32_t y, uint32_t z) { return 0xFF000000u | (z << 16) | (y << 8) | x; });
    ASSERT_EQ(S_OK, Convert({&deep, D3DFMT_A8R8G8B8}, {&thin, D3DFMT_A8R8G8B8}, FILTER_NONE));
    for (uint32_t z = 0; z < 4; ++z) {
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 2; ++x) {
                // Slices 2 and 3 have no source slice and must be cleared like missing rows and
                // columns, not left at their old bytes.
                EXPECT_EQ(z < 2 ? thin.Get(x, y, z) : 0u, deep.Get(x, y, z));
            }
        }
    }
}

TEST(Blit, BoxHalvingOfOddSourcesUsesTheIntegerMean) {
    TestImage source(5, 5, 1, 4), destination(2, 2, 1, 4);
    // 5 / 2 gives 2, so the blocks cover columns and rows 0 to 3 and the fifth of each is never
    // read. It is white to make any contribution from it show up in the means.
    source.Fill([](uint32_t x, uint32_t y, uint32_t) {
        return x == 4 || y == 4 ? 0xFFFFFFFFu : 0x01000000u * (x + 1) | (y * 0x10101u);
    });
    ASSERT_EQ(S_OK,
              Convert({&destination, D3DFMT_A8R8G8B8}, {&source, D3DFMT_A8R8G8B8}, FILTER_BOX));
    // Alpha (x + 1) over columns 2i, 2i + 1: 1,2 -> (6 + 2) >> 2 = 2; 3,4 -> (14 + 2) >> 2 = 4.
    // Colour y over rows 2j, 2j + 1: 0,1 -> (2 + 2) >> 2 = 1; 2,3 -> (10 + 2) >> 2 = 3.
    EXPECT_EQ(0x02010101u, destination.Get(0, 0));
    EXPECT_EQ(0x04010101u, destination.Get(1, 0));
    EXPECT_EQ(0x02030303u, destination.Get(0, 1));
    EXPECT_EQ(0x04030303u, destination.Get(1, 1));
}

TEST(Blit, DitherSendsTheBoxHalvingThroughTheEncoder) {
    // Every 2x2 block of red fields 0, 0 over 1, 1: the integer mean is 1 everywhere, the float
    // mean 0.5 / 31 is dithered by position.
    TestImage source(8, 8, 1, 2);
    // Bit 11 is the lowest bit of the R5G6B5 red field, so odd rows hold red 1 and even rows 0.
    source.Fill([](uint32_t, uint32_t y, uint32_t) { return (y & 1) ? 1u << 11 : 0u; });
    TestImage plain(4, 4, 1, 2), dithered(4, 4, 1, 2);
    ASSERT_EQ(S_OK, Convert({&plain, D3DFMT_R5G6B5}, {&source, D3DFMT_R5G6B5}, FILTER_BOX));
    ASSERT_EQ(S_OK, Convert({&dithered, D3DFMT_R5G6B5}, {&source, D3DFMT_R5G6B5},
                            FILTER_BOX | FILTER_DITHER));
    const float red = 1.0f * F31;
    // Adds the top pair, then the bottom pair one at a time, and scales last. Float addition
    // depends on order, so the expected mean has to be built in the same sequence.
    const float mean = (((0.0f + 0.0f) + red) + red) * 0.25f;
    int ones = 0;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(1u << 11, plain.Get(x, y));
            // The pattern repeats every 4 pixels in both directions, while the rows of the table
            // lie 8 entries apart. The scaled mean is about 0.5, so r becomes 1 only where the
            // threshold is about 0.5 or more.
            const uint32_t r = Quantize(mean, 31.0f, DitherThresholds[(y & 3) * 8 + (x & 3)]);
            // Green and blue: mean 0 plus a threshold below 1 stays 0.
            EXPECT_EQ(r << 11, dithered.Get(x, y)) << x << "," << y;
            ones += r == 1;
        }
    }
    // Neither none nor all of the 16 pixels may round up; otherwise the comparison above could
    // pass without the position having any effect.
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, 16);
}

TEST(Blit, KeyedPixelsEnterTheBoxMeanAsTransparentBlack) {
    TestImage source(2, 2, 1, 4), destination(1, 1, 1, 4);
    source.Fill([](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    // The keyed pixel is opaque black. Were the key ignored, the alpha mean would stay 0xFF, so
    // the alpha of the result shows that the key was applied before averaging.
    source.Set(0, 0, 0, 0xFF000000u);
    ASSERT_EQ(S_OK, Convert({&destination, D3DFMT_A8R8G8B8},
                            {&source, D3DFMT_A8R8G8B8, 0xFF000000u}, FILTER_BOX));
    // (((0 + 1) + 1) + 1) * 0.25 = 0.75 in every channel: 0.75 * 255 + 0.5 = 191.75.
    EXPECT_EQ(0xBFBFBFBFu, destination.Get(0, 0));
}

TEST(Blit, TwoByOneHalvesOnTheFloatPathCountingEachPixelTwice) {
    TestImage source(2, 1, 1, 4), destination(1, 1, 1, 4);
    const uint32_t p = 0x10204081u, q = 0x30FF00C2u;
    source.Set(0, 0, 0, p);
    source.Set(1, 0, 0, q);
    ASSERT_EQ(S_OK,
              Convert({&destination, D3DFMT_A8R8G8B8}, {&source, D3DFMT_A8R8G8B8}, FILTER_BOX));
    uint32_t expected = 0;
    // Works through the four channels from blue at shift 0 to alpha at shift 24. Alpha 0x10 and
    // 0x30 average to 0x20, but blue 0x81 and 0xC2 average to 161.5, exactly between two bytes, so
    // the expected value is computed in floats instead of being written down.
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = float((p >> shift) & 255) * F255;
        const float b = float((q >> shift) & 255) * F255;
        // The source has no second row, so its only row stands in for it and the sum runs a, b, a,
        // b. Grouping the equal terms as 2a + 2b could round differently.
        const float mean = (((a + b) + a) + b) * 0.25f;
        expected |= Quantize(mean, 255.0f, 0.5f) << shift;
    }
    EXPECT_EQ(expected, destination.Get(0, 0));
}

TEST(Blit, VolumesHalveInThreeDimensions) {
    TestImage source(4, 4, 2, 4), destination(2, 2, 1, 4);
    // Both slices are opaque, so alpha stays 0xFF, and only colour shows whether the two slices
    // were averaged. Reading one slice alone would give pure black or pure white.
    source.Fill([](uint32_t, uint32_t, uint32_t z) { return z ? 0xFFFFFFFFu : 0xFF000000u; });
    ASSERT_EQ(S_OK,
              Convert({&destination, D3DFMT_A8R8G8B8}, {&source, D3DFMT_A8R8G8B8}, FILTER_BOX));
    // Four black and four white: 4 * 1.0 * 0.125 = 0.5, 0.5 * 255 + 0.5 = 128.
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(0xFF808080u, destination.Get(x, y));
    }
}

TEST(Blit, EmptyDestinationWritesNothing) {
    TestImage source(4, 4, 1, 4), destination(4, 4, 1, 4);
    PixelRegion dst = destination.Region(D3DFMT_A8R8G8B8);
    // Left and right are both 1, so the box has no columns although it spans two rows. An empty
    // destination counts as success, unlike the empty source in the next test.
    dst.box = {1, 1, 1, 3, 0, 1};
    const PixelRegion src = source.Region(D3DFMT_A8R8G8B8);
    const std::vector<uint8_t> before = destination.bytes;
    for (uint32_t type = FILTER_NONE; type <= FILTER_POINT; ++type) {
        SurfaceBlitter blitter;
        EXPECT_EQ(S_OK, blitter.Blit(&dst, &src, type));
        EXPECT_EQ(before, destination.bytes);
    }
}

TEST(Blit, EmptySourceFillsNothingButTheUnfilteredPadding) {
    TestImage source(4, 4, 1, 4), destination(3, 2, 1, 4);
    source.Fill([](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    PixelRegion src = source.Region(D3DFMT_A8R8G8B8);
    // The box is empty in one direction only, with rows 1 to 3 still in range, so a test of the
    // height alone would not catch it.
    src.box = {2, 1, 2, 4, 0, 1};  // no columns
    const std::vector<uint8_t> before = destination.bytes;
    for (uint32_t type = FILTER_NONE; type <= FILTER_BOX; ++type) {
        SCOPED_TRACE(type);
        PixelRegion dst = destination.Region(D3DFMT_A8R8G8B8);
        SurfaceBlitter blitter;
        if (type == FILTER_NONE) {
            // The source at the top left, the rest transparent black: here all of it.
            ASSERT_EQ(S_OK, blitter.Blit(&dst, &src, type));
            for (uint32_t y = 0; y < 2; ++y) {
                for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(0u, destination.Get(x, y));
            }
            // The FILTER_NONE pass has just cleared the image. Its starting bytes are put back so
            // that the later types can be compared with the same snapshot.
            destination.bytes = before;
        } else {
            // A filter that has to sample something finds no pixel to read, so the call fails and
            // the destination keeps its bytes.
            EXPECT_EQ(E_FAIL, blitter.Blit(&dst, &src, type));
            EXPECT_EQ(before, destination.bytes);
        }
    }
}

// Every allocation of the conversion failing in turn: each run fails (E_FAIL for a codec,
// E_OUTOFMEMORY inside a strategy) or gives exactly the clean run's bytes, never another
// strategy's picture, a crash or a leak.
TEST(Blit, AllocationFailuresEndTheConversionWithoutLeaks) {
    // Each row steers the conversion to a different strategy. The key in the first matches no
    // source pixel; it is there to prevent the plain byte copy. The dither flag in the last keeps
    // the halving off the integer path.
    const struct {
        const char* why;
        uint32_t sw, sh, dw, dh, filter;
        D3DCOLOR key;
    } cases[] = {
        {"codecs and same-size rows", 3, 3, 3, 3, FILTER_TRIANGLE, 0xFF000000u},
        {"unfiltered rows", 3, 3, 5, 2, FILTER_NONE, 0},
        {"point rows", 3, 3, 5, 2, FILTER_POINT, 0},
        {"box float rows", 4, 2, 2, 1, FILTER_BOX | FILTER_DITHER, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage source(c.sw, c.sh, 1, 4);
        source.Fill([](uint32_t x, uint32_t y, uint32_t) { return 0xFF102030u + x * 0x10101 + y; });
        TestImage reference(c.dw, c.dh, 1, 4);
        // The reference is made before the sweep starts, so no injected failure can affect it.
        ASSERT_EQ(S_OK, Convert({&reference, D3DFMT_A8R8G8B8}, {&source, D3DFMT_A8R8G8B8, c.key},
                                c.filter));
        const uint64_t failures = testing_alloc::SweepAllocationFailures(
            [&] {
                // A new destination for every run, so that bytes left by an earlier successful run
                // cannot hide an incomplete one.
                TestImage destination(c.dw, c.dh, 1, 4);
                const HRESULT hr = Convert({&destination, D3DFMT_A8R8G8B8},
                                           {&source, D3DFMT_A8R8G8B8, c.key}, c.filter);
                return std::make_pair(hr, destination.bytes == reference.bytes);
            },
            [&](std::pair<HRESULT, bool> result, uint64_t failedAt) {
                // failedAt is 0 for the run in which no allocation was made to fail; that run must
                // succeed.
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, result.first);
                }
                // Success despite a failed allocation is accepted, but only with the reference's
                // exact bytes.
                if (result.first == S_OK) {
                    EXPECT_TRUE(result.second) << "allocation " << failedAt;
                } else {
                    EXPECT_TRUE(result.first == E_FAIL || result.first == E_OUTOFMEMORY)
                        << "allocation " << failedAt;
                }
            });
        EXPECT_GE(failures, 2u);  // at least the two codecs
    }
}

}  // namespace
