// tests/pixel/RgbCodecsTest.cpp
// The eleven RGB and alpha codecs: per-format channel tables, round trips of every stored value,
// rounding and dither of the encoders, x bits, addressing inside a box, and the colour key.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "pixel/CodecRows.h"
#include "pixel/RgbCodecs.h"
#include "tests/pixel/CodecTestSupport.h"

namespace {

using namespace codec_test;

struct FormatCase {
    D3DFORMAT format;
    uint32_t bytes;
    uint32_t storedMask;  // bits that carry a channel; the rest are x bits, written as zero
};
const FormatCase RGB_FORMATS[] = {
    {D3DFMT_R8G8B8, 3, 0xFFFFFF}, {D3DFMT_A8R8G8B8, 4, 0xFFFFFFFF}, {D3DFMT_X8R8G8B8, 4, 0xFFFFFF},
    {D3DFMT_R5G6B5, 2, 0xFFFF},   {D3DFMT_X1R5G5B5, 2, 0x7FFF},     {D3DFMT_A1R5G5B5, 2, 0xFFFF},
    {D3DFMT_A4R4G4B4, 2, 0xFFFF}, {D3DFMT_R3G3B2, 1, 0xFF},         {D3DFMT_A8, 1, 0xFF},
    {D3DFMT_A8R3G3B2, 2, 0xFFFF}, {D3DFMT_X4R4G4B4, 2, 0x0FFF},
};

uint32_t DecodeEncode(const FormatCase& f, uint32_t unit, bool dither = false) {
    const auto colors = DecodeBytes(f.format, f.bytes, UnitBytes({unit}, f.bytes));
    return BytesToUnits(EncodeColors(f.format, f.bytes, colors, dither), f.bytes)[0];
}

TEST(RgbCodecs, ZeroEachChannelAtFullScaleAndAllOnes) {
    const float W = 1.0f;
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t bytes;
        uint32_t unit;
        ColorF decoded;
        uint32_t reencoded;
    } cases[] = {
        {"R8G8B8 zero", D3DFMT_R8G8B8, 3, 0x000000, {0, 0, 0, W}, 0x000000},
        {"R8G8B8 red is byte 2", D3DFMT_R8G8B8, 3, 0xFF0000, {W, 0, 0, W}, 0xFF0000},
        {"R8G8B8 green is byte 1", D3DFMT_R8G8B8, 3, 0x00FF00, {0, W, 0, W}, 0x00FF00},
        {"R8G8B8 blue is byte 0", D3DFMT_R8G8B8, 3, 0x0000FF, {0, 0, W, W}, 0x0000FF},
        {"R8G8B8 ones", D3DFMT_R8G8B8, 3, 0xFFFFFF, {W, W, W, W}, 0xFFFFFF},
        {"A8R8G8B8 zero", D3DFMT_A8R8G8B8, 4, 0, {0, 0, 0, 0}, 0},
        {"A8R8G8B8 alpha", D3DFMT_A8R8G8B8, 4, 0xFF000000, {0, 0, 0, W}, 0xFF000000},
        {"A8R8G8B8 red", D3DFMT_A8R8G8B8, 4, 0x00FF0000, {W, 0, 0, 0}, 0x00FF0000},
        {"A8R8G8B8 green", D3DFMT_A8R8G8B8, 4, 0x0000FF00, {0, W, 0, 0}, 0x0000FF00},
        {"A8R8G8B8 blue", D3DFMT_A8R8G8B8, 4, 0x000000FF, {0, 0, W, 0}, 0x000000FF},
        {"A8R8G8B8 ones", D3DFMT_A8R8G8B8, 4, 0xFFFFFFFF, {W, W, W, W}, 0xFFFFFFFF},
        {"X8R8G8B8 zero", D3DFMT_X8R8G8B8, 4, 0, {0, 0, 0, W}, 0},
        {"X8R8G8B8 x bits carry nothing", D3DFMT_X8R8G8B8, 4, 0xFF000000, {0, 0, 0, W}, 0},
        {"X8R8G8B8 red", D3DFMT_X8R8G8B8, 4, 0x00FF0000, {W, 0, 0, W}, 0x00FF0000},
        {"X8R8G8B8 green", D3DFMT_X8R8G8B8, 4, 0x0000FF00, {0, W, 0, W}, 0x0000FF00},
        {"X8R8G8B8 blue", D3DFMT_X8R8G8B8, 4, 0x000000FF, {0, 0, W, W}, 0x000000FF},
        {"X8R8G8B8 ones", D3DFMT_X8R8G8B8, 4, 0xFFFFFFFF, {W, W, W, W}, 0x00FFFFFF},
        {"R5G6B5 zero", D3DFMT_R5G6B5, 2, 0x0000, {0, 0, 0, W}, 0x0000},
        {"R5G6B5 red", D3DFMT_R5G6B5, 2, 0xF800, {W, 0, 0, W}, 0xF800},
        {"R5G6B5 green", D3DFMT_R5G6B5, 2, 0x07E0, {0, W, 0, W}, 0x07E0},
        {"R5G6B5 blue", D3DFMT_R5G6B5, 2, 0x001F, {0, 0, W, W}, 0x001F},
        {"R5G6B5 ones", D3DFMT_R5G6B5, 2, 0xFFFF, {W, W, W, W}, 0xFFFF},
        {"X1R5G5B5 zero", D3DFMT_X1R5G5B5, 2, 0x0000, {0, 0, 0, W}, 0x0000},
        {"X1R5G5B5 x bit", D3DFMT_X1R5G5B5, 2, 0x8000, {0, 0, 0, W}, 0x0000},
        {"X1R5G5B5 red", D3DFMT_X1R5G5B5, 2, 0x7C00, {W, 0, 0, W}, 0x7C00},
        {"X1R5G5B5 green", D3DFMT_X1R5G5B5, 2, 0x03E0, {0, W, 0, W}, 0x03E0},
        {"X1R5G5B5 blue", D3DFMT_X1R5G5B5, 2, 0x001F, {0, 0, W, W}, 0x001F},
        {"X1R5G5B5 ones", D3DFMT_X1R5G5B5, 2, 0xFFFF, {W, W, W, W}, 0x7FFF},
        {"A1R5G5B5 zero", D3DFMT_A1R5G5B5, 2, 0x0000, {0, 0, 0, 0}, 0x0000},
        {"A1R5G5B5 alpha", D3DFMT_A1R5G5B5, 2, 0x8000, {0, 0, 0, W}, 0x8000},
        {"A1R5G5B5 red", D3DFMT_A1R5G5B5, 2, 0x7C00, {W, 0, 0, 0}, 0x7C00},
        {"A1R5G5B5 green", D3DFMT_A1R5G5B5, 2, 0x03E0, {0, W, 0, 0}, 0x03E0},
        {"A1R5G5B5 blue", D3DFMT_A1R5G5B5, 2, 0x001F, {0, 0, W, 0}, 0x001F},
        {"A1R5G5B5 ones", D3DFMT_A1R5G5B5, 2, 0xFFFF, {W, W, W, W}, 0xFFFF},
        {"A4R4G4B4 zero", D3DFMT_A4R4G4B4, 2, 0x0000, {0, 0, 0, 0}, 0x0000},
        {"A4R4G4B4 alpha", D3DFMT_A4R4G4B4, 2, 0xF000, {0, 0, 0, W}, 0xF000},
        {"A4R4G4B4 red", D3DFMT_A4R4G4B4, 2, 0x0F00, {W, 0, 0, 0}, 0x0F00},
        {"A4R4G4B4 green", D3DFMT_A4R4G4B4, 2, 0x00F0, {0, W, 0, 0}, 0x00F0},
        {"A4R4G4B4 blue", D3DFMT_A4R4G4B4, 2, 0x000F, {0, 0, W, 0}, 0x000F},
        {"A4R4G4B4 ones", D3DFMT_A4R4G4B4, 2, 0xFFFF, {W, W, W, W}, 0xFFFF},
        {"R3G3B2 zero", D3DFMT_R3G3B2, 1, 0x00, {0, 0, 0, W}, 0x00},
        {"R3G3B2 red", D3DFMT_R3G3B2, 1, 0xE0, {W, 0, 0, W}, 0xE0},
        {"R3G3B2 green", D3DFMT_R3G3B2, 1, 0x1C, {0, W, 0, W}, 0x1C},
        {"R3G3B2 blue", D3DFMT_R3G3B2, 1, 0x03, {0, 0, W, W}, 0x03},
        {"R3G3B2 ones", D3DFMT_R3G3B2, 1, 0xFF, {W, W, W, W}, 0xFF},
        {"A8 zero is transparent white", D3DFMT_A8, 1, 0x00, {W, W, W, 0}, 0x00},
        {"A8 ones", D3DFMT_A8, 1, 0xFF, {W, W, W, W}, 0xFF},
        {"A8R3G3B2 zero", D3DFMT_A8R3G3B2, 2, 0x0000, {0, 0, 0, 0}, 0x0000},
        {"A8R3G3B2 alpha", D3DFMT_A8R3G3B2, 2, 0xFF00, {0, 0, 0, W}, 0xFF00},
        {"A8R3G3B2 red", D3DFMT_A8R3G3B2, 2, 0x00E0, {W, 0, 0, 0}, 0x00E0},
        {"A8R3G3B2 green", D3DFMT_A8R3G3B2, 2, 0x001C, {0, W, 0, 0}, 0x001C},
        {"A8R3G3B2 blue", D3DFMT_A8R3G3B2, 2, 0x0003, {0, 0, W, 0}, 0x0003},
        {"A8R3G3B2 ones", D3DFMT_A8R3G3B2, 2, 0xFFFF, {W, W, W, W}, 0xFFFF},
        {"X4R4G4B4 zero", D3DFMT_X4R4G4B4, 2, 0x0000, {0, 0, 0, W}, 0x0000},
        {"X4R4G4B4 x bits", D3DFMT_X4R4G4B4, 2, 0xF000, {0, 0, 0, W}, 0x0000},
        {"X4R4G4B4 red", D3DFMT_X4R4G4B4, 2, 0x0F00, {W, 0, 0, W}, 0x0F00},
        {"X4R4G4B4 green", D3DFMT_X4R4G4B4, 2, 0x00F0, {0, W, 0, W}, 0x00F0},
        {"X4R4G4B4 blue", D3DFMT_X4R4G4B4, 2, 0x000F, {0, 0, W, W}, 0x000F},
        {"X4R4G4B4 ones", D3DFMT_X4R4G4B4, 2, 0xFFFF, {W, W, W, W}, 0x0FFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto decoded = DecodeBytes(c.format, c.bytes, UnitBytes({c.unit}, c.bytes));
        EXPECT_EQ(Exact(c.decoded), Exact(decoded[0]));
        for (bool dither : {false, true}) {
            const auto stored = EncodeColors(c.format, c.bytes, decoded, dither);
            EXPECT_EQ(c.reencoded, BytesToUnits(stored, c.bytes)[0]) << "dither " << dither;
        }
    }
}

// With rounding thresholds every stored value survives a decode and an encode (x bits zeroed).
TEST(RgbCodecs, EveryStoredValueRoundTrips) {
    for (const FormatCase& f : RGB_FORMATS) {
        SCOPED_TRACE(testing::Message() << "format " << f.format);
        std::vector<uint32_t> units;
        if (f.bytes <= 2) {
            for (uint32_t u = 0; u < (1u << (8 * f.bytes)); ++u) units.push_back(u);
        } else {
            // Every value of each byte lane, and random units from a fixed seed.
            for (uint32_t lane = 0; lane < f.bytes; ++lane) {
                for (uint32_t v = 0; v < 256; ++v) units.push_back(v << (8 * lane));
            }
            std::mt19937 random(1234);
            for (int i = 0; i < 20000; ++i) units.push_back(random() >> (8 * (4 - f.bytes)));
        }
        const auto decoded = DecodeBytes(f.format, f.bytes, UnitBytes(units, f.bytes));
        const auto stored = BytesToUnits(EncodeColors(f.format, f.bytes, decoded), f.bytes);
        for (size_t i = 0; i < units.size(); ++i) {
            ASSERT_EQ(units[i] & f.storedMask, stored[i]) << std::hex << "unit 0x" << units[i];
        }
    }
}

TEST(RgbCodecs, DecodedValuesAreFieldTimesReciprocal) {
    const auto r565 = DecodeBytes(D3DFMT_R5G6B5, 2, UnitBytes({0x8410}, 2));
    EXPECT_EQ(Exact(16.0f * RECIP_31, 32.0f * RECIP_63, 16.0f * RECIP_31, 1.0f), Exact(r565[0]));
    EXPECT_EQ(0x8410u, DecodeEncode(RGB_FORMATS[3], 0x8410));

    // R3G3B2 blue 1 is one third in single precision.
    const auto r332 = DecodeBytes(D3DFMT_R3G3B2, 1, {0x01});
    EXPECT_EQ(Exact(0, 0, F(0x3EAAAAAB), 1.0f), Exact(r332[0]));
    EXPECT_EQ(0x01u, DecodeEncode(RGB_FORMATS[7], 0x01));

    // The reciprocals by bit pattern, and a full field of each width gives exactly 1.0.
    const struct {
        uint32_t bits;
        uint32_t pattern;
    } recips[] = {{2, 0x3EAAAAAB}, {3, 0x3E124925}, {4, 0x3D888889},
                  {5, 0x3D042108}, {6, 0x3C820821}, {8, 0x3B808081}};
    for (const auto& r : recips) {
        EXPECT_EQ(r.pattern, Bits(UnsignedFieldReciprocal(r.bits)));
        EXPECT_EQ(1.0f, float((1u << r.bits) - 1) * UnsignedFieldReciprocal(r.bits));
    }
}

TEST(RgbCodecs, RoundingAndDitherOfOneValue) {
    const std::vector<ColorF> half(4, ColorF{0.5f, 0.5f, 0.5f, 0.5f});
    const struct {
        const char* why;
        bool dither;
        uint32_t z;
        uint32_t red[4];
        uint32_t green[4];
    } cases[] = {
        {"rounding: 15.5 + 0.5", false, 0, {16, 16, 16, 16}, {32, 32, 32, 32}},
        {"dither row 0 of slice 0", true, 0, {16, 15, 16, 15}, {32, 31, 32, 31}},
        {"slice 1 shifts a column", true, 1, {15, 16, 15, 16}, {31, 32, 31, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto units = BytesToUnits(EncodeColors(D3DFMT_R5G6B5, 2, half, c.dither, 0, c.z), 2);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(c.red[x], units[x] >> 11) << "x " << x;
            EXPECT_EQ(c.green[x], (units[x] >> 5) & 63) << "x " << x;
        }
    }
}

// The product c * s is rounded to single precision before the threshold is added. Each of these
// values is the only one in [0, 1] whose field comes out 1 that way and 0 if c * s + t were
// rounded once (here with the dither threshold 27/32 of pixels 2 and 6 of row 0: the first in a
// group of four, the second in the row's remainder).
TEST(RgbCodecs, ProductIsRoundedBeforeTheThreshold) {
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t bytes;
        ColorF color;
        uint32_t unit;
    } cases[] = {
        {"R5G6B5 red, scale 31", D3DFMT_R5G6B5, 2, {F(0x3BA52948), 0, 0, 1}, 1u << 11},
        {"A4R4G4B4 green, scale 15", D3DFMT_A4R4G4B4, 2, {0, F(0x3C2AAAA8), 0, 0}, 1u << 4},
        {"R3G3B2 red, scale 7", D3DFMT_R3G3B2, 1, {F(0x3CB6DB6B), 0, 0, 1}, 1u << 5},
        {"R3G3B2 blue, scale 3", D3DFMT_R3G3B2, 1, {0, 0, F(0x3D555552), 1}, 1u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<ColorF> row(7, c.color);
        const auto units = BytesToUnits(EncodeColors(c.format, c.bytes, row, true), c.bytes);
        EXPECT_EQ(c.unit, units[2]);
        EXPECT_EQ(c.unit, units[6]);
    }
}

TEST(RgbCodecs, OneBitAlpha) {
    const auto encodeAlpha = [](float a, bool dither) {
        const std::vector<ColorF> row(4, ColorF{0, 0, 0, a});
        std::vector<uint32_t> bits;
        for (uint32_t u : BytesToUnits(EncodeColors(D3DFMT_A1R5G5B5, 2, row, dither), 2)) {
            bits.push_back(u >> 15);
        }
        return bits;
    };
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), encodeAlpha(0.49f, false));
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 1}), encodeAlpha(0.5f, false));
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 1, 0}), encodeAlpha(0.5f, true));
}

// Out of range values are outside the contract; they spill into the neighbouring field rather
// than being clamped, and never reach undefined behaviour.
TEST(RgbCodecs, OutOfRangeValuesSpillWithoutClamping) {
    const std::vector<ColorF> red32{{32.0f / 31.0f, 0, 0, 0}};
    EXPECT_EQ(0x8000u, BytesToUnits(EncodeColors(D3DFMT_A1R5G5B5, 2, red32), 2)[0]);
    const std::vector<ColorF> wild{{1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 0}};
    EncodeColors(D3DFMT_A8R8G8B8, 4, wild);
}

TEST(RgbCodecs, A8StoresOnlyAlpha) {
    const std::vector<ColorF> opaqueBlack(3, ColorF{0, 0, 0, 1.0f});
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF}), EncodeColors(D3DFMT_A8, 1, opaqueBlack));
    const auto decoded = DecodeBytes(D3DFMT_A8, 1, {0x80});
    EXPECT_EQ(Exact(1.0f, 1.0f, 1.0f, 128.0f * RECIP_255), Exact(decoded[0]));
}

// Pixel x of row y of slice z uses column (x + z) & 3 of row y & 3 of the dither matrix. An 8-bit
// value of 100 + m/16 becomes 101 exactly when m >= 16 - b for matrix entry b, so counting the
// 101s over m = 0..16 recovers b at every position.
TEST(RgbCodecs, DitherThresholdPlacement) {
    const int MATRIX[4][4] = {{15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};
    const uint32_t W = 9, H = 6, D = 6;
    std::vector<uint8_t> counts(W * H * D, 0);
    std::vector<uint8_t> memory(W * H * D);
    for (int m = 0; m <= 16; ++m) {
        const float value = (100.0f + float(m) / 16.0f) / 255.0f;
        PixelRegion region = MakeRegion(D3DFMT_A8, memory.data(), W, W * H, {0, 0, W, H, 0, D});
        region.dither = 1;
        auto codec = MakeCodec(region);
        const std::vector<ColorF> row(W, ColorF{0, 0, 0, value});
        for (uint32_t z = 0; z < D; ++z) {
            for (uint32_t y = 0; y < H; ++y) codec->EncodeRow(y, z, row.data());
        }
        for (size_t i = 0; i < memory.size(); ++i) {
            ASSERT_TRUE(memory[i] == 100 || memory[i] == 101) << i;
            counts[i] += memory[i] - 100;
        }
    }
    for (uint32_t z = 0; z < D; ++z) {
        for (uint32_t y = 0; y < H; ++y) {
            for (uint32_t x = 0; x < W; ++x) {
                EXPECT_EQ(MATRIX[y & 3][(x + z) & 3] + 1, counts[(z * H + y) * W + x])
                    << "x " << x << " y " << y << " z " << z;
            }
        }
    }
}

// A box (2, 3)-(6, 5) of a pitch-64 surface: row 0 is the 4 pixels at 3 * 64 + 2 * 4 bytes, and
// encoding touches those bytes only.
TEST(RgbCodecs, RowsAreAddressedInsideTheBox) {
    std::vector<uint8_t> memory(64 * 6);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> original = memory;
    PixelRegion region = MakeRegion(D3DFMT_A8R8G8B8, memory.data(), 64, 0, {2, 3, 6, 5, 0, 1});
    auto codec = MakeCodec(region);
    EXPECT_EQ(4u, codec->width);
    EXPECT_EQ(2u, codec->height);
    EXPECT_EQ(memory.data() + 3 * 64 + 8, codec->pixels);

    std::vector<ColorF> row(4);
    codec->DecodeRow(0, 0, row.data());
    const auto expected = DecodeBytes(
        D3DFMT_A8R8G8B8, 4, std::vector<uint8_t>(memory.begin() + 200, memory.begin() + 216));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Exact(expected[x]), Exact(row[x])) << x;

    const std::vector<ColorF> black(4, ColorF{0, 0, 0, 0});
    codec->EncodeRow(1, 0, black.data());
    for (size_t i = 0; i < memory.size(); ++i) {
        const bool inside = i >= 4 * 64 + 8 && i < 4 * 64 + 24;
        EXPECT_EQ(inside ? 0 : original[i], memory[i]) << "byte " << i;
    }
}

TEST(RgbCodecs, R8G8B8RowOfFiveTouchesFifteenBytes) {
    std::vector<uint8_t> memory(20, 0xAA);
    PixelRegion region = MakeRegion(D3DFMT_R8G8B8, memory.data(), 20, 0, {0, 0, 5, 1, 0, 1});
    auto codec = MakeCodec(region);
    const std::vector<ColorF> row(5, ColorF{1.0f, 0, 0, 1.0f});
    codec->EncodeRow(0, 0, row.data());
    for (int i = 0; i < 20; ++i) {
        const uint8_t expected = i >= 15 ? 0xAA : (i % 3 == 2 ? 0xFF : 0x00);
        EXPECT_EQ(expected, memory[i]) << "byte " << i;
    }
}

// The key is compared on decoded floats, so a channel of n bits matches only the key bytes that
// are exactly a decoded level: 5 bits 0 and 255, 6 bits multiples of 85, 4 bits multiples of 17,
// 3 bits 0 and 255, 2 bits multiples of 85.
TEST(RgbCodecs, ColorKeyMatchesOnlyDecodedLevels) {
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t keyShift;  // the key byte under test; the other key bytes are 0, alpha 255
        uint32_t step;      // key bytes that can match are multiples of it (255: only 0 and 255)
    } cases[] = {
        {"R5G6B5 red, 5 bits", D3DFMT_R5G6B5, 16, 255},
        {"R5G6B5 green, 6 bits", D3DFMT_R5G6B5, 8, 85},
        {"A4R4G4B4 blue, 4 bits", D3DFMT_A4R4G4B4, 0, 17},
        {"R3G3B2 green, 3 bits", D3DFMT_R3G3B2, 8, 255},
        {"R3G3B2 blue, 2 bits", D3DFMT_R3G3B2, 0, 85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const uint32_t bytes = c.format == D3DFMT_R3G3B2 ? 1 : 2;
        std::vector<uint32_t> units;
        for (uint32_t u = 0; u < (1u << (8 * bytes)); ++u) units.push_back(u);
        const auto stored = UnitBytes(units, bytes);
        const auto plain = DecodeBytes(c.format, bytes, stored);
        for (uint32_t k = 0; k < 256; ++k) {
            const D3DCOLOR key = 0xFF000000u | (k << c.keyShift);
            const auto keyedRow = DecodeBytes(c.format, bytes, stored, key);
            int keyed = 0;
            for (size_t i = 0; i < units.size(); ++i) {
                if (Exact(plain[i]) == Exact(keyedRow[i])) continue;
                EXPECT_EQ(Exact(0, 0, 0, 0), Exact(keyedRow[i]));
                ++keyed;
            }
            EXPECT_EQ(k % c.step == 0 ? 1 : 0, keyed) << "key byte " << k;
        }
    }
}

TEST(RgbCodecs, ColorKeyCases) {
    std::vector<uint32_t> all;
    for (uint32_t u = 0; u <= 0xFFFF; ++u) all.push_back(u);
    const auto stored = UnitBytes(all, 2);
    const auto plain = DecodeBytes(D3DFMT_R5G6B5, 2, stored);

    // Alpha byte 0 can never match a format that decodes alpha 1.0.
    const auto noAlpha = DecodeBytes(D3DFMT_R5G6B5, 2, stored, 0x00FF00FF);
    for (uint32_t u = 0; u <= 0xFFFF; ++u) ASSERT_EQ(Exact(plain[u]), Exact(noAlpha[u])) << u;

    const auto magenta = DecodeBytes(D3DFMT_R5G6B5, 2, stored, 0xFFFF00FF);
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        ASSERT_EQ(u == 0xF81F ? Exact(0, 0, 0, 0) : Exact(plain[u]), Exact(magenta[u])) << u;
    }

    // The x byte takes no part: decoded alpha is 1.0 whatever it holds.
    const auto green =
        DecodeBytes(D3DFMT_X8R8G8B8, 4, UnitBytes({0x1200FF00, 0x1200FE00}, 4), 0xFF00FF00);
    EXPECT_EQ(Exact(0, 0, 0, 0), Exact(green[0]));
    EXPECT_EQ(Exact(0, 254.0f * RECIP_255, 0, 1.0f), Exact(green[1]));

    // A key of 0 is no key.
    std::vector<uint8_t> memory(4);
    auto codec = MakeCodec(MakeRegion(D3DFMT_A8R8G8B8, memory.data(), 4, 0, {0, 0, 1, 1, 0, 1}));
    EXPECT_EQ(0u, codec->hasColorKey);
}

}  // namespace
