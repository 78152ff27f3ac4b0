// tests/pixel/YuvCodecTest.cpp
// UYVY and YUY2: the conversion examples with exact bytes, the one-row cache (hits, write-back on
// a row change and on destruction), boxes with odd edges, absolute addressing, and a codec
// whose row buffer could not be allocated.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "pixel/YuvCodec.h"
#include "tests/pixel/CodecTestSupport.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace codec_test;

// A surface of width x height pixels (2 bytes each) and depth slices, with a padded pitch.
struct YuvSurface {
    uint32_t width, height, depth;
    uint32_t rowPitch = width * 2 + 6;
    uint32_t slicePitch = rowPitch * height + 10;
    std::vector<uint8_t> memory = std::vector<uint8_t>(size_t(slicePitch) * depth, 0x5A);

    PixelRegion Region(D3DFORMAT format, D3DBOX box) {
        return MakeRegion(format, memory.data(), rowPitch, depth > 1 ? slicePitch : 0, box);
    }
    uint8_t* Row(uint32_t y, uint32_t z = 0) {
        return memory.data() + z * slicePitch + y * rowPitch;
    }
    std::vector<uint8_t> RowBytes(uint32_t y, uint32_t z = 0) {
        return std::vector<uint8_t>(Row(y, z), Row(y, z) + width * 2);
    }
};

const float BELOW_ONE = F(0x3F7FFFFF);  // 219 * k, the largest float below 1

TEST(YuvCodec, ExampleBytesDecodeAndReencodeExactly) {
    const struct {
        const char* why;
        D3DFORMAT format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"UYVY: U, Y0, V, Y1", D3DFMT_UYVY, {128, 235, 128, 16}},
        {"YUY2: Y0, U, Y1, V", D3DFMT_YUY2, {235, 128, 16, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        YuvSurface surface{2, 1, 1};
        std::copy(c.bytes.begin(), c.bytes.end(), surface.Row(0));
        std::vector<ColorF> row(2);
        {
            auto codec = MakeCodec(surface.Region(c.format, {0, 0, 2, 1, 0, 1}));
            codec->DecodeRow(0, 0, row.data());
        }
        EXPECT_EQ(Exact(BELOW_ONE, BELOW_ONE, BELOW_ONE, 1.0f), Exact(row[0]));
        EXPECT_EQ(Exact(0, 0, 0, 1.0f), Exact(row[1]));
        // Decoding alone writes nothing back.
        EXPECT_EQ(c.bytes, surface.RowBytes(0));

        std::fill(surface.memory.begin(), surface.memory.end(), 0);
        {
            auto codec = MakeCodec(surface.Region(c.format, {0, 0, 2, 1, 0, 1}));
            codec->EncodeRow(0, 0, row.data());
        }
        EXPECT_EQ(c.bytes, surface.RowBytes(0));
    }
}

// Bytes are UYVY: U, Y0, V, Y1.
TEST(YuvCodec, EncodedPairs) {
    const ColorF white = {1, 1, 1, 1}, black = {0, 0, 0, 1}, red = {1, 0, 0, 1};
    const struct {
        const char* why;
        ColorF first, second;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"white", white, white, {128, 235, 128, 235}},
        {"black", black, black, {128, 16, 128, 16}},
        {"red: negative Cb truncated toward zero", red, red, {91, 81, 240, 81}},
        {"chroma from the first pixel only", black, red, {128, 16, 128, 81}},
        {"alpha takes no part", {1, 1, 1, 0}, {0, 0, 0, 0}, {128, 235, 128, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        YuvSurface surface{2, 1, 1};
        {
            auto codec = MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 2, 1, 0, 1}));
            const ColorF in[2] = {c.first, c.second};
            codec->EncodeRow(0, 0, in);
        }
        EXPECT_EQ(c.bytes, surface.RowBytes(0));
    }
}

TEST(YuvCodec, RedDecodesWithGreenLimitedToZero) {
    YuvSurface surface{2, 1, 1};
    const std::vector<uint8_t> red = {91, 81, 240, 81}, blackRed = {128, 16, 128, 81};
    std::copy(red.begin(), red.end(), surface.Row(0));
    ColorF out[2];
    MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 2, 1, 0, 1}))->DecodeRow(0, 0, out);
    EXPECT_GT(out[0].r, 0.997f);
    EXPECT_LT(out[0].r, 0.999f);
    EXPECT_EQ(Bits(0.0f), Bits(out[0].g));
    EXPECT_GT(out[0].b, 0.004f);
    EXPECT_LT(out[0].b, 0.0042f);
    EXPECT_EQ(1.0f, out[0].a);
    EXPECT_EQ(Exact(out[0]), Exact(out[1]));

    // With neutral chroma the red pixel of a (black, red) pair decodes grey.
    std::copy(blackRed.begin(), blackRed.end(), surface.Row(0));
    MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 2, 1, 0, 1}))->DecodeRow(0, 0, out);
    EXPECT_EQ(out[1].r, out[1].g);
    EXPECT_EQ(out[1].r, out[1].b);
    EXPECT_EQ(Exact(0, 0, 0, 1), Exact(out[0]));
}

// The conversions written out independently, step by step in single precision, over random
// stored pairs and random colours: any change of constant, order or grouping shows.
TEST(YuvCodec, ConversionsMatchAReference) {
    const float k = F(0x3B95A025), rv = F(0x3BCD17B6), gu = F(0x3AC95E58), gv = F(0x3B50EF9C),
                bu = F(0x3C019BEC);
    const auto limit = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
    const auto fromYuv = [&](int y, int u, int v) {
        const float luma = k * float(y - 16);
        const float r = luma + rv * float(v - 128);
        const float g0 = luma - gu * float(u - 128);
        const float g = g0 - gv * float(v - 128);
        const float b = luma + bu * float(u - 128);
        return ColorF{limit(r), limit(g), limit(b), 1.0f};
    };
    const auto byte = [](float sum, int offset) {
        const int q = int(sum + 0.5f) + offset;
        return uint8_t(q < 0 ? 0 : (q > 255 ? 255 : q));
    };
    const auto luma = [](const ColorF& c) {
        const float rg = F(0x4282F646) * c.r + F(0x43008D91) * c.g;
        return rg + F(0x41C7BA5E) * c.b;
    };

    const uint32_t PAIRS = 1 << 16;
    std::mt19937 random(2024);
    YuvSurface surface{2 * PAIRS, 1, 1};
    for (uint32_t i = 0; i < 4 * PAIRS; ++i) surface.Row(0)[i] = uint8_t(random());
    std::vector<ColorF> decoded(2 * PAIRS);
    MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 2 * PAIRS, 1, 0, 1}))
        ->DecodeRow(0, 0, decoded.data());
    for (uint32_t i = 0; i < PAIRS; ++i) {
        const uint8_t* p = surface.Row(0) + 4 * i;
        ASSERT_EQ(Exact(fromYuv(p[1], p[0], p[2])), Exact(decoded[2 * i])) << "pair " << i;
        ASSERT_EQ(Exact(fromYuv(p[3], p[0], p[2])), Exact(decoded[2 * i + 1])) << "pair " << i;
    }

    std::vector<ColorF> colors(2 * PAIRS);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (ColorF& c : colors) c = {unit(random), unit(random), unit(random), 1.0f};
    // Byte colours whose Cb, Cr or Y changes when the sum is grouped the other way.
    const uint32_t regrouped[][3] = {{3, 104, 194},  {198, 97, 7},   {214, 113, 23},
                                     {46, 254, 18},  {210, 2, 238},  {226, 18, 254},
                                     {12, 174, 191}, {14, 147, 192}, {29, 138, 199}};
    for (uint32_t i = 0; i < std::size(regrouped); ++i) {
        const uint32_t* c = regrouped[i];
        colors[2 * i] = {c[0] * F(0x3B808081), c[1] * F(0x3B808081), c[2] * F(0x3B808081), 1.0f};
    }
    MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 2 * PAIRS, 1, 0, 1}))
        ->EncodeRow(0, 0, colors.data());
    for (uint32_t i = 0; i < PAIRS; ++i) {
        const ColorF& c = colors[2 * i];
        const float cb = (112.0f * c.b - F(0x429467F0) * c.g) - F(0x42173021) * c.r;
        const float cr = (112.0f * c.r - F(0x42BB926F) * c.g) - F(0x4191B646) * c.b;
        const std::vector<uint8_t> expected = {byte(cb, 128), byte(luma(c), 16), byte(cr, 128),
                                               byte(luma(colors[2 * i + 1]), 16)};
        const uint8_t* p = surface.Row(0) + 4 * i;
        ASSERT_EQ(expected, std::vector<uint8_t>(p, p + 4)) << "pair " << i;
    }
}

// A box from column 1 to 4 reads the row first: column 0 keeps its colour, columns 0-3 are stored
// as two pairs, and the first pair takes its chroma from column 0.
TEST(YuvCodec, OddLeftEdgeKeepsThePartnerPixel) {
    YuvSurface surface{6, 1, 1};
    const std::vector<uint8_t> original = {91, 81, 240, 81, 128, 16, 128, 16, 128, 235, 128, 235};
    std::copy(original.begin(), original.end(), surface.Row(0));
    {
        auto codec = MakeCodec(surface.Region(D3DFMT_UYVY, {1, 0, 4, 1, 0, 1}));
        const ColorF white[3] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
        codec->EncodeRow(0, 0, white);
    }
    // The first pair is what a pair codec makes of (decoded column 0, white): column 0's Y and
    // chroma, not white's neutral chroma.
    YuvSurface pair{2, 1, 1};
    std::copy(original.begin(), original.begin() + 4, pair.Row(0));
    {
        auto codec = MakeCodec(pair.Region(D3DFMT_UYVY, {0, 0, 2, 1, 0, 1}));
        ColorF row[2];
        codec->DecodeRow(0, 0, row);
        row[1] = {1, 1, 1, 1};
        codec->EncodeRow(0, 0, row);
    }
    const std::vector<uint8_t> firstPair = pair.RowBytes(0);
    EXPECT_NE(128, firstPair[0]);
    EXPECT_NE(128, firstPair[2]);
    EXPECT_EQ(81, firstPair[1]);
    EXPECT_EQ(235, firstPair[3]);
    const std::vector<uint8_t> expected = {firstPair[0], firstPair[1], firstPair[2], firstPair[3],
                                           128,          235,          128,          235,
                                           128,          235,          128,          235};
    EXPECT_EQ(expected, surface.RowBytes(0));
}

TEST(YuvCodec, OddRightEdgeKeepsThePartnerPixel) {
    YuvSurface surface{4, 1, 1};
    const std::vector<uint8_t> original = {128, 16, 128, 16, 128, 16, 128, 235};
    std::copy(original.begin(), original.end(), surface.Row(0));
    {
        auto codec = MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 3, 1, 0, 1}));
        EXPECT_EQ(3u, codec->width);
        const ColorF white[3] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
        codec->EncodeRow(0, 0, white);
        ColorF out[3];
        codec->DecodeRow(0, 0, out);
        EXPECT_EQ(Exact(1, 1, 1, 1), Exact(out[2]));  // from the cache, not the stored bytes
    }
    const std::vector<uint8_t> expected = {128, 235, 128, 235, 128, 235, 128, 235};
    EXPECT_EQ(expected, surface.RowBytes(0));
}

TEST(YuvCodec, PendingRowIsWrittenOnRowChangeAndDestruction) {
    YuvSurface surface{2, 3, 1};
    const std::vector<uint8_t> untouched = surface.RowBytes(0);
    const std::vector<uint8_t> white = {128, 235, 128, 235};
    const ColorF in[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    auto codec = MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 2, 3, 0, 1}));
    codec->EncodeRow(0, 0, in);
    EXPECT_EQ(untouched, surface.RowBytes(0)) << "the row is cached until it changes";

    // The same row decodes from the cached floats.
    ColorF out[2];
    codec->DecodeRow(0, 0, out);
    EXPECT_EQ(Exact(1, 1, 1, 1), Exact(out[0]));

    codec->EncodeRow(1, 0, in);
    EXPECT_EQ(white, surface.RowBytes(0)) << "row 0 is written when row 1 is entered";
    EXPECT_EQ(untouched, surface.RowBytes(1));
    codec.reset();
    EXPECT_EQ(white, surface.RowBytes(1)) << "row 1 is written on destruction";
    EXPECT_EQ(untouched, surface.RowBytes(2));
}

TEST(YuvCodec, SliceChangeWritesBack) {
    YuvSurface surface{2, 1, 2};
    const std::vector<uint8_t> untouched = surface.RowBytes(0, 1);
    const ColorF black[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    auto codec = MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 2, 1, 0, 2}));
    codec->EncodeRow(0, 0, black);
    ColorF out[2];
    codec->DecodeRow(0, 1, out);  // same row, other slice: a miss
    EXPECT_EQ((std::vector<uint8_t>{128, 16, 128, 16}), surface.RowBytes(0, 0));
    EXPECT_EQ(untouched, surface.RowBytes(0, 1));
}

// The box keeps absolute coordinates: row 0 of slice 0 of box (2, 1, 1)-(4, 2, 2) is column 2 of
// row 1 of slice 1.
TEST(YuvCodec, BoxIsAbsolute) {
    YuvSurface surface{4, 2, 2};
    const std::vector<uint8_t> before = surface.memory;
    {
        auto codec = MakeCodec(surface.Region(D3DFMT_YUY2, {2, 1, 4, 2, 1, 2}));
        EXPECT_EQ(surface.memory.data(), codec->pixels);
        const ColorF in[2] = {{0, 0, 0, 1}, {1, 1, 1, 1}};
        codec->EncodeRow(0, 0, in);
    }
    std::vector<uint8_t> expected = before;
    const std::vector<uint8_t> pair = {16, 128, 235, 128};
    std::copy(pair.begin(), pair.end(),
              expected.begin() + surface.slicePitch + surface.rowPitch + 4);
    EXPECT_EQ(expected, surface.memory);
}

TEST(YuvCodec, ColorKeyAfterDecoding) {
    YuvSurface surface{2, 1, 1};
    const std::vector<uint8_t> blackWhite = {128, 16, 128, 235};  // white decodes below 1
    std::copy(blackWhite.begin(), blackWhite.end(), surface.Row(0));
    PixelRegion region = surface.Region(D3DFMT_UYVY, {0, 0, 2, 1, 0, 1});
    region.colorKey = 0xFF000000;
    ColorF out[2];
    MakeCodec(region)->DecodeRow(0, 0, out);
    EXPECT_EQ(Exact(0, 0, 0, 0), Exact(out[0]));
    EXPECT_EQ(Exact(BELOW_ONE, BELOW_ONE, BELOW_ONE, 1), Exact(out[1]));
}

// A right edge that cannot be rounded up to a pair in 32 bits leaves the codec without a cache.
TEST(YuvCodec, BoxesWithoutACacheAreRefused) {
    YuvSurface surface{4, 1, 1};
    const std::vector<uint8_t> before = surface.memory;
    for (uint32_t left : {0u, 1u, 2u}) {
        SCOPED_TRACE(left);
        auto codec = MakeCodec(surface.Region(D3DFMT_UYVY, {left, 0, 0xFFFFFFFFu, 1, 0, 1}));
        ASSERT_NE(nullptr, codec);
        ASSERT_EQ(0u, static_cast<YuvCodec*>(codec.get())->buffersValid);
        ColorF out = {-3, -3, -3, -3};
        codec->DecodeRow(0, 0, &out);
        EXPECT_EQ(Exact(-3, -3, -3, -3), Exact(out));
    }
    EXPECT_EQ(before, surface.memory);
}

// Values far outside [0, 1] are outside the contract; they are limited to a byte without
// undefined arithmetic. 2^31 - 128, the largest float below 2^31, plus the offset 128 of Cr does
// not fit 32 bits.
TEST(YuvCodec, WildValuesStayDefined) {
    const float nearLimit = 2147483520.0f / 112.0f;
    ASSERT_EQ(2147483520.0f, 112.0f * nearLimit);
    YuvSurface surface{4, 1, 1};
    {
        auto codec = MakeCodec(surface.Region(D3DFMT_UYVY, {0, 0, 4, 1, 0, 1}));
        const ColorF in[4] = {{nearLimit, 0, 0, 1},
                              {0, 0, 0, 1},
                              {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1},
                              {1e30f, -1e30f, 0, 1}};
        codec->EncodeRow(0, 0, in);
    }
    const std::vector<uint8_t> row = surface.RowBytes(0);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 255, 16}),
              std::vector<uint8_t>(row.begin(), row.begin() + 4));
}

// Without its row buffer the codec is still made; it reads and writes nothing.
TEST(YuvCodec, WithoutARowBufferNothingIsReadOrWritten) {
    YuvSurface surface{4, 1, 1};
    const std::vector<uint8_t> before = surface.memory;
    const PixelRegion region = surface.Region(D3DFMT_UYVY, {0, 0, 4, 1, 0, 1});
    testing_alloc::FailNthAllocation(2);
    std::unique_ptr<PixelCodec> codec(CreatePixelCodec(region));
    const bool failed = testing_alloc::FailureHappened();
    testing_alloc::Disarm();
    ASSERT_TRUE(failed);
    ASSERT_NE(nullptr, codec);
    EXPECT_EQ(0u, static_cast<YuvCodec*>(codec.get())->buffersValid);

    ColorF out[4];
    for (ColorF& c : out) c = {-3, -3, -3, -3};
    codec->DecodeRow(0, 0, out);
    for (const ColorF& c : out) EXPECT_EQ(Exact(-3, -3, -3, -3), Exact(c));
    const ColorF in[4] = {};
    codec->EncodeRow(0, 0, in);
    codec.reset();
    EXPECT_EQ(before, surface.memory);
}

}  // namespace
