// tests/pixel/BumpCodecsTest.cpp
// The six bump-map codecs: sign extension, exact decoding, truncation toward zero of negative
// values on re-encoding, absent components, x bits, thresholds, and no colour key.
#include <gtest/gtest.h>

#include <random>

#include "pixel/CodecRows.h"
#include "tests/pixel/CodecTestSupport.h"

namespace {

using namespace codec_test;

struct TestField {
    uint32_t shift, bits;
    bool isSigned;
};
struct BumpFormat {
    D3DFORMAT format;
    uint32_t bytes;
    std::vector<TestField> fields;
};
const BumpFormat BUMP_FORMATS[] = {
    {D3DFMT_V8U8, 2, {{0, 8, true}, {8, 8, true}}},
    {D3DFMT_L6V5U5, 2, {{0, 5, true}, {5, 5, true}, {10, 6, false}}},
    {D3DFMT_X8L8V8U8, 4, {{0, 8, true}, {8, 8, true}, {16, 8, false}}},
    {D3DFMT_Q8W8V8U8, 4, {{0, 8, true}, {8, 8, true}, {16, 8, true}, {24, 8, true}}},
    {D3DFMT_V16U16, 4, {{0, 16, true}, {16, 16, true}}},
    {D3DFMT_W11V11U10, 4, {{0, 10, true}, {10, 11, true}, {21, 11, true}}},
};

// What a decode and a rounding encode make of a unit: each negative signed field moves one step
// toward zero, everything else stays, and bits outside every field become zero.
uint32_t ExpectedReencoding(const BumpFormat& f, uint32_t unit) {
    uint32_t out = 0;
    for (const TestField& field : f.fields) {
        const uint32_t mask = (1u << field.bits) - 1;
        uint32_t v = (unit >> field.shift) & mask;
        if (field.isSigned && (v >> (field.bits - 1))) v = (v + 1) & mask;
        out |= v << field.shift;
    }
    return out;
}

TEST(BumpCodecs, DecodedValuesOfEachField) {
    const float W = 1.0f;
    const float S = 1.0f / 128;
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t bytes;
        uint32_t unit;
        ColorF decoded;
    } cases[] = {
        {"V8U8 zero", D3DFMT_V8U8, 2, 0x0000, {0, 0, 0, W}},
        {"V8U8 u most negative, v largest", D3DFMT_V8U8, 2, 0x7F80, {-1, 127 * S, 0, W}},
        {"V8U8 u largest, v most negative", D3DFMT_V8U8, 2, 0x807F, {127 * S, -1, 0, W}},
        {"V8U8 all ones", D3DFMT_V8U8, 2, 0xFFFF, {-S, -S, 0, W}},
        {"L6V5U5 u -16", D3DFMT_L6V5U5, 2, 0xFC10, {-1, 0, 0, W}},
        {"L6V5U5 v 15", D3DFMT_L6V5U5, 2, 0x01E0, {0, 15.0f / 16, 0, 0}},
        {"L6V5U5 all ones", D3DFMT_L6V5U5, 2, 0xFFFF, {-1.0f / 16, -1.0f / 16, 0, W}},
        {"X8L8V8U8 x bits carry nothing", D3DFMT_X8L8V8U8, 4, 0xFF000000, {0, 0, 0, 0}},
        {"X8L8V8U8 l full", D3DFMT_X8L8V8U8, 4, 0x00FF0000, {0, 0, 0, W}},
        {"X8L8V8U8 all ones", D3DFMT_X8L8V8U8, 4, 0xFFFFFFFF, {-S, -S, 0, W}},
        {"Q8W8V8U8 zero", D3DFMT_Q8W8V8U8, 4, 0, {0, 0, 0, 0}},
        {"Q8W8V8U8 mixed", D3DFMT_Q8W8V8U8, 4, 0x81FF7F00, {0, 127 * S, -S, -127 * S}},
        {"Q8W8V8U8 all most negative", D3DFMT_Q8W8V8U8, 4, 0x80808080, {-1, -1, -1, -1}},
        {"V16U16 extremes", D3DFMT_V16U16, 4, 0x80007FFF, {32767.0f / 32768, -1, 0, W}},
        {"V16U16 all ones", D3DFMT_V16U16, 4, 0xFFFFFFFF, {-1.0f / 32768, -1.0f / 32768, 0, W}},
        {"W11V11U10 w 1", D3DFMT_W11V11U10, 4, 0x00200000, {0, 0, 1.0f / 1024, W}},
        {"W11V11U10 w most negative", D3DFMT_W11V11U10, 4, 0x80000000, {0, 0, -1, W}},
        {"W11V11U10 u -512, v 1023", D3DFMT_W11V11U10, 4, 0x000FFE00, {-1, 1023.0f / 1024, 0, W}},
        {"W11V11U10 all ones",
         D3DFMT_W11V11U10,
         4,
         0xFFFFFFFF,
         {-1.0f / 512, -1.0f / 1024, -1.0f / 1024, W}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A colour key that would match (0, 0, 0, 1) and (0, 0, 0, 0) decodings is ignored.
        for (D3DCOLOR key : {0u, 0xFF000000u}) {
            const auto decoded = DecodeBytes(c.format, c.bytes, UnitBytes({c.unit}, c.bytes), key);
            EXPECT_EQ(Exact(c.decoded), Exact(decoded[0]));
        }
    }
}

TEST(BumpCodecs, ColorKeyIsNeverApplied) {
    const auto decoded = DecodeBytes(D3DFMT_V8U8, 2, UnitBytes({0, 0}, 2), 0xFF000000);
    for (const ColorF& c : decoded) EXPECT_EQ(Exact(0, 0, 0, 1), Exact(c));
    const auto q = DecodeBytes(D3DFMT_Q8W8V8U8, 4, UnitBytes({0}, 4), 0x01000000);
    EXPECT_EQ(Exact(0, 0, 0, 0), Exact(q[0]));
}

// Every stored value (all of them for 16-bit units, byte lanes and random units for 32-bit ones)
// re-encodes to itself when non-negative and one step nearer zero when negative.
TEST(BumpCodecs, EveryStoredValueReencodes) {
    for (const BumpFormat& f : BUMP_FORMATS) {
        SCOPED_TRACE(testing::Message() << "format " << f.format);
        std::vector<uint32_t> units;
        if (f.bytes == 2) {
            for (uint32_t u = 0; u <= 0xFFFF; ++u) units.push_back(u);
        } else {
            for (uint32_t lane = 0; lane < 4; ++lane) {
                for (uint32_t v = 0; v < 256; ++v) units.push_back(v << (8 * lane));
            }
            std::mt19937 random(4321);
            for (int i = 0; i < 20000; ++i) units.push_back(uint32_t(random()));
        }
        const auto decoded = DecodeBytes(f.format, f.bytes, UnitBytes(units, f.bytes));
        const auto stored = BytesToUnits(EncodeColors(f.format, f.bytes, decoded), f.bytes);
        for (size_t i = 0; i < units.size(); ++i) {
            ASSERT_EQ(ExpectedReencoding(f, units[i]), stored[i]) << std::hex << units[i];
        }
    }
}

TEST(BumpCodecs, EncodeCases) {
    const struct {
        const char* why;
        D3DFORMAT format;
        uint32_t bytes;
        ColorF color;
        uint32_t unit;
    } cases[] = {
        {"-38/128 gives -37.5, truncated toward zero",
         D3DFMT_V8U8,
         2,
         {-38.0f / 128, 0, 0, 1},
         0x00DB},
        {"38/128 stays", D3DFMT_V8U8, 2, {38.0f / 128, 0, 0, 1}, 0x0026},
        {"r = 1.0 wraps to 0x80", D3DFMT_V8U8, 2, {1.0f, 0, 0, 1}, 0x0080},
        {"L6V5U5 u -5/16 gives -4", D3DFMT_L6V5U5, 2, {-5.0f / 16, 0, 0, 1}, 0xFC1C},
        {"X8L8V8U8 a = 1.0 stores l 255, x bits zero",
         D3DFMT_X8L8V8U8,
         4,
         {0, 0, 0, 1},
         0x00FF0000},
        {"W11V11U10 w 1/1024", D3DFMT_W11V11U10, 4, {0, 0, 1.0f / 1024, 1}, 0x00200000},
        {"W11V11U10 w -1 gives -1023", D3DFMT_W11V11U10, 4, {0, 0, -1, 1}, 0x80200000},
        {"Q8W8V8U8 q in a", D3DFMT_Q8W8V8U8, 4, {0, 0, 0, 0.5f}, 0x40000000},
        // Out of range, an unsigned l wraps within its own 8 bits like the signed fields.
        {"X8L8V8U8 l 383 wraps to 127, x bits zero",
         D3DFMT_X8L8V8U8,
         4,
         {0, 0, 0, 1.5f},
         0x007F0000},
        {"X8L8V8U8 l -127 wraps to 0x81, x bits zero",
         D3DFMT_X8L8V8U8,
         4,
         {0, 0, 0, -0.5f},
         0x00810000},
        {"L6V5U5 l 64 wraps to 0", D3DFMT_L6V5U5, 2, {0, 0, 0, 64.0f / 63}, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.unit, BytesToUnits(EncodeColors(c.format, c.bytes, {c.color}), c.bytes)[0]);
    }
}

// One threshold serves all fields of a pixel; 0.5 + t reaches 1 exactly when t >= 0.5.
TEST(BumpCodecs, DitherThresholds) {
    const std::vector<ColorF> row(4, ColorF{0.5f / 128, 0.5f / 128, 0, 1});
    const auto units = BytesToUnits(EncodeColors(D3DFMT_V8U8, 2, row, true), 2);
    EXPECT_EQ((std::vector<uint32_t>{0x0101, 0x0000, 0x0101, 0x0000}), units);
    // Negative halves dither toward zero too: -0.5 + t truncates to 0 for every t.
    const std::vector<ColorF> negative(4, ColorF{-0.5f / 128, 0, 0, 1});
    for (uint32_t u : BytesToUnits(EncodeColors(D3DFMT_V8U8, 2, negative, true), 2)) {
        EXPECT_EQ(0u, u);
    }
}

}  // namespace
