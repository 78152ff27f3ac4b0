// tests/pixel/PaletteLuminanceCodecsTest.cpp
// P8, A8P8, L8, A8L8 and A4L4: palette lookup and nearest-entry search, luminance weights and
// their single rounding, round trips of every stored value, thresholds and the colour key.
#include <gtest/gtest.h>

#include <random>

#include "pixel/CodecRows.h"
#include "tests/pixel/CodecTestSupport.h"

namespace {

using namespace codec_test;

std::vector<uint8_t> AllUnits(uint32_t bytes) {
    std::vector<uint32_t> units;
    for (uint32_t u = 0; u < (1u << (8 * bytes)); ++u) units.push_back(u);
    return UnitBytes(units, bytes);
}

// A palette of distinct colours (so that every entry is its own nearest) with varied alpha.
std::vector<PALETTEENTRY> DistinctPalette() {
    std::vector<PALETTEENTRY> palette(256);
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 37), uint8_t(i * 11 + 3)};
    }
    return palette;
}

TEST(PaletteCodecs, DecodeLooksUpTheFloatPalette) {
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 0, 255});
    palette[7] = {10, 20, 30, 40};
    const ExactColor entry7 = Exact(10 * RECIP_255, 20 * RECIP_255, 30 * RECIP_255, 40 * RECIP_255);
    EXPECT_EQ(entry7, Exact(DecodeBytes(D3DFMT_P8, 1, {7}, 0, palette.data())[0]));

    // A8P8 keeps the entry's colour and replaces its alpha by the stored byte.
    const auto a8p8 = DecodeBytes(D3DFMT_A8P8, 2, UnitBytes({0x8007}, 2), 0, palette.data());
    EXPECT_EQ(Exact(10 * RECIP_255, 20 * RECIP_255, 30 * RECIP_255, 128 * RECIP_255),
              Exact(a8p8[0]));

    // Without a palette every index is opaque white.
    for (const ColorF& c : DecodeBytes(D3DFMT_P8, 1, AllUnits(1))) {
        ASSERT_EQ(Exact(1, 1, 1, 1), Exact(c));
    }
}

TEST(PaletteCodecs, EveryIndexRoundTrips) {
    const auto palette = DistinctPalette();
    const auto p8 = AllUnits(1);
    EXPECT_EQ(p8, EncodeColors(D3DFMT_P8, 1, DecodeBytes(D3DFMT_P8, 1, p8, 0, palette.data()),
                               false, 0, 0, palette.data()));
    const auto a8p8 = AllUnits(2);
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dither" : "rounding");
        // Index search never dithers; a decoded alpha byte re-encodes to itself with either table
        // because thresholds lie in (0, 1).
        const auto decoded = DecodeBytes(D3DFMT_A8P8, 2, a8p8, 0, palette.data());
        EXPECT_EQ(a8p8, EncodeColors(D3DFMT_A8P8, 2, decoded, dither, 0, 0, palette.data()));
    }
}

TEST(PaletteCodecs, NearestEntryRules) {
    std::vector<PALETTEENTRY> blackAndWhite(256, PALETTEENTRY{0, 0, 0, 255});
    blackAndWhite[255] = {255, 255, 255, 255};
    std::vector<PALETTEENTRY> repeated = DistinctPalette();
    repeated[3] = repeated[9] = {50, 60, 70, 80};
    const ColorF repeatedColor = {50 * RECIP_255, 60 * RECIP_255, 70 * RECIP_255, 80 * RECIP_255};
    const struct {
        const char* why;
        D3DFORMAT format;
        const PALETTEENTRY* palette;
        ColorF color;
        uint32_t index;
    } cases[] = {
        {"white against black and one white", D3DFMT_P8, blackAndWhite.data(), {1, 1, 1, 1}, 255},
        {"ties keep the lowest index", D3DFMT_P8, repeated.data(), repeatedColor, 3},
        {"A8P8 ties keep the lowest index", D3DFMT_A8P8, repeated.data(), repeatedColor, 3},
        {"no palette: all white, index 0", D3DFMT_P8, nullptr, {0.2f, 0.4f, 0.6f, 0.8f}, 0},
        {"A8P8 without palette: index 0", D3DFMT_A8P8, nullptr, {0.2f, 0.4f, 0.6f, 0.8f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const uint32_t bytes = c.format == D3DFMT_P8 ? 1 : 2;
        const auto stored = EncodeColors(c.format, bytes, {c.color}, false, 0, 0, c.palette);
        EXPECT_EQ(c.index, stored[0]);
    }
}

// Pairs of entries whose distances to a colour compare the other way round when the squares are
// summed in another order: together the P8 cases fail every order but alpha, blue, green, red
// (and blue, alpha, green, red, the same sums), the A8P8 cases every order but blue, green, red.
// The nearer entry sits at index 5, the other fills the rest of the palette.
TEST(PaletteCodecs, SquaresAreSummedInOrder) {
    const struct {
        D3DFORMAT format;
        PALETTEENTRY nearer, other;
        uint32_t color[4];
    } cases[] = {
        {D3DFMT_P8, {167, 254, 22, 187}, {192, 55, 119, 150}, {216, 233, 188, 79}},
        {D3DFMT_P8, {185, 236, 147, 135}, {141, 228, 95, 213}, {108, 47, 151, 144}},
        {D3DFMT_P8, {172, 33, 100, 97}, {245, 45, 131, 121}, {135, 225, 222, 102}},
        {D3DFMT_A8P8, {56, 19, 198, 122}, {72, 27, 90, 133}, {54, 232, 158, 83}},
        {D3DFMT_A8P8, {243, 9, 35, 250}, {229, 202, 100, 74}, {98, 64, 161, 27}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", colour " << c.color[0] << " "
                                        << c.color[1] << " " << c.color[2]);
        std::vector<PALETTEENTRY> palette(256, c.other);
        palette[5] = c.nearer;
        const ColorF color = {c.color[0] * RECIP_255, c.color[1] * RECIP_255,
                              c.color[2] * RECIP_255, c.color[3] * RECIP_255};
        const uint32_t bytes = c.format == D3DFMT_P8 ? 1 : 2;
        EXPECT_EQ(5, EncodeColors(c.format, bytes, {color}, false, 0, 0, palette.data())[0]);
    }
}

// P8 weighs alpha in the distance; A8P8 matches colour alone and stores its own alpha.
TEST(PaletteCodecs, AlphaInTheDistance) {
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 255, 255});
    palette[1] = {255, 0, 0, 0};    // pure red, transparent
    palette[2] = {200, 0, 0, 255};  // darker red, opaque
    const ColorF opaqueRed = {1, 0, 0, 1};
    EXPECT_EQ(2, EncodeColors(D3DFMT_P8, 1, {opaqueRed}, false, 0, 0, palette.data())[0]);
    const auto a8p8 = BytesToUnits(
        EncodeColors(D3DFMT_A8P8, 2, {{1, 0, 0, 0.2f}, {0, 0, 1, 1}}, false, 0, 0, palette.data()),
        2);
    EXPECT_EQ((std::vector<uint32_t>{(51u << 8) | 1, (255u << 8) | 0}), a8p8);
}

TEST(LuminanceCodecs, ZeroEachChannelAtFullScaleAndAllOnes) {
    const float W = 1.0f;
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t bytes;
        uint32_t unit;
        ColorF decoded;
    } cases[] = {
        {"L8 zero", D3DFMT_L8, 1, 0x00, {0, 0, 0, W}},
        {"L8 ones", D3DFMT_L8, 1, 0xFF, {W, W, W, W}},
        {"A8L8 zero", D3DFMT_A8L8, 2, 0x0000, {0, 0, 0, 0}},
        {"A8L8 alpha", D3DFMT_A8L8, 2, 0xFF00, {0, 0, 0, W}},
        {"A8L8 luminance", D3DFMT_A8L8, 2, 0x00FF, {W, W, W, 0}},
        {"A8L8 ones", D3DFMT_A8L8, 2, 0xFFFF, {W, W, W, W}},
        {"A4L4 zero", D3DFMT_A4L4, 1, 0x00, {0, 0, 0, 0}},
        {"A4L4 alpha", D3DFMT_A4L4, 1, 0xF0, {0, 0, 0, W}},
        {"A4L4 luminance", D3DFMT_A4L4, 1, 0x0F, {W, W, W, 0}},
        {"A4L4 ones", D3DFMT_A4L4, 1, 0xFF, {W, W, W, W}},
        {"L8 128", D3DFMT_L8, 1, 0x80, {128 * RECIP_255, 128 * RECIP_255, 128 * RECIP_255, W}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto decoded = DecodeBytes(c.format, c.bytes, UnitBytes({c.unit}, c.bytes));
        EXPECT_EQ(Exact(c.decoded), Exact(decoded[0]));
    }
}

TEST(LuminanceCodecs, EveryStoredValueRoundTrips) {
    const struct {
        D3DFORMAT format;
        uint32_t bytes;
    } formats[] = {{D3DFMT_L8, 1}, {D3DFMT_A8L8, 2}, {D3DFMT_A4L4, 1}};
    for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << "format " << f.format);
        const auto stored = AllUnits(f.bytes);
        EXPECT_EQ(stored, EncodeColors(f.format, f.bytes, DecodeBytes(f.format, f.bytes, stored)));
    }
}

TEST(LuminanceCodecs, WeightsAndThresholds) {
    const struct {
        const char* why;
        D3DFORMAT format;
        ColorF color;
        bool dither;
        uint8_t stored;
    } cases[] = {
        {"pure green: 0.7154 * 255 + 0.5", D3DFMT_L8, {0, 1, 0, 1}, false, 182},
        {"pure red: 0.2125 * 255 + 0.5", D3DFMT_L8, {1, 0, 0, 1}, false, 54},
        {"pure blue: 0.0721 * 255 + 0.5", D3DFMT_L8, {0, 0, 1, 1}, false, 18},
        {"white", D3DFMT_L8, {1, 1, 1, 1}, false, 255},
        {"white dithered", D3DFMT_L8, {1, 1, 1, 1}, true, 255},
        {"black dithered", D3DFMT_L8, {0, 0, 0, 1}, true, 0},
        {"A4L4 white, alpha 0", D3DFMT_A4L4, {1, 1, 1, 0}, false, 0x0F},
        {"A4L4 black, opaque", D3DFMT_A4L4, {0, 0, 0, 1}, false, 0xF0},
        {"A4L4 pure green: 10.73 + 0.5", D3DFMT_A4L4, {0, 1, 0, 0}, false, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<ColorF> row(4, c.color);
        for (uint8_t b : EncodeColors(c.format, 1, row, c.dither)) EXPECT_EQ(c.stored, b);
    }
    // One threshold serves both fields of an A8L8 pixel.
    const std::vector<ColorF> half(4, ColorF{0.5f, 0.5f, 0.5f, 0.5f});
    const auto units = BytesToUnits(EncodeColors(D3DFMT_A8L8, 2, half, true), 2);
    for (uint32_t u : units) EXPECT_EQ(u >> 8, u & 0xFF) << std::hex << u;
}

// The weighted sum and lum * 255 + t are kept at double precision and rounded to single once.
// Of all 2^24 byte colours exactly these five come out one lower when every step is rounded to
// single precision.
TEST(LuminanceCodecs, LuminanceIsRoundedOnce) {
    const struct {
        uint32_t r, g, b;
        uint8_t stored;
    } cases[] = {
        {1, 41, 41, 33}, {3, 43, 43, 35}, {7, 47, 47, 39}, {44, 37, 162, 48}, {83, 43, 43, 52}};
    for (const auto& c : cases) {
        const ColorF color = {c.r * RECIP_255, c.g * RECIP_255, c.b * RECIP_255, 1};
        EXPECT_EQ(c.stored, EncodeColors(D3DFMT_L8, 1, {color})[0])
            << c.r << " " << c.g << " " << c.b;
    }
}

// The same rule written independently, over every 8-bit red and green with random blue.
TEST(LuminanceCodecs, LuminanceMatchesAReference) {
    const double wr = double(F(0x3E59999A)), wg = double(F(0x3F372474)), wb = double(F(0x3D93A92A));
    std::mt19937 random(99);
    std::vector<ColorF> row;
    for (uint32_t r = 0; r < 256; ++r) {
        for (uint32_t g = 0; g < 256; ++g) {
            row.push_back({r * RECIP_255, g * RECIP_255, (random() & 255) * RECIP_255, 1});
        }
    }
    const auto stored = EncodeColors(D3DFMT_L8, 1, row);
    for (size_t i = 0; i < row.size(); ++i) {
        const double lum = double(row[i].r) * wr + double(row[i].b) * wb + double(row[i].g) * wg;
        const uint8_t expected = uint8_t(float(lum * 255.0 + 0.5));
        ASSERT_EQ(expected, stored[i])
            << std::hexfloat << row[i].r << " " << row[i].g << " " << row[i].b;
    }
}

TEST(PaletteLuminanceCodecs, ColorKeyComparesDecodedColours) {
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 0, 255});
    palette[5] = {255, 0, 255, 255};
    const D3DCOLOR magenta = 0xFFFF00FF;
    const auto p8 = DecodeBytes(D3DFMT_P8, 1, {5, 4}, magenta, palette.data());
    EXPECT_EQ(Exact(0, 0, 0, 0), Exact(p8[0]));
    EXPECT_EQ(Exact(0, 0, 0, 1), Exact(p8[1]));
    // A8P8 compares its stored alpha, not the palette's.
    const auto a8p8 =
        DecodeBytes(D3DFMT_A8P8, 2, UnitBytes({0xFF05, 0x8005}, 2), magenta, palette.data());
    EXPECT_EQ(Exact(0, 0, 0, 0), Exact(a8p8[0]));
    EXPECT_EQ(Exact(1, 0, 1, 128 * RECIP_255), Exact(a8p8[1]));
    // Grey 0x80 opaque: L8 matches on all three colour channels.
    const auto l8 = DecodeBytes(D3DFMT_L8, 1, {0x80, 0x81}, 0xFF808080);
    EXPECT_EQ(Exact(0, 0, 0, 0), Exact(l8[0]));
    EXPECT_EQ(Exact(0x81 * RECIP_255, 0x81 * RECIP_255, 0x81 * RECIP_255, 1), Exact(l8[1]));
}

}  // namespace
