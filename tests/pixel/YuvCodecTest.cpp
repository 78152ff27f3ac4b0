// tests/pixel/YuvCodecTest.cpp
// UYVY and YUY2: the conversion examples with exact bytes, the one-row cache (hits, write-back on
// a row change and on destruction), boxes with odd edges, absolute addressing, and a codec
// whose row buffer could not be allocated.
#include <gtest/gtest.h>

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
    std::vector<uint8_t> expected = firstPair;
    for (int i = 0; i < 2; ++i) expected.insert(expected.end(), {128, 235, 128, 235});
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
