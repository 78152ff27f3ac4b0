// tests/pixel/DxtDecodersTest.cpp
// The DXT block decoders: four- and three-colour halves, explicit alpha nibbles and both tables
// of interpolated alpha, as packed pixels.
#include "pixel/DxtDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using Block = std::array<uint8_t, 16>;

// A colour half with colour0, colour1 and indices 0, 1, 2, 3, 0, 1, ... (index word 0xE4E4E4E4).
void PutColorHalf(uint8_t* at, uint16_t c0, uint16_t c1) {
    const uint8_t bytes[8] = {
        uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0xE4, 0xE4, 0xE4, 0xE4};
    for (int i = 0; i < 8; ++i) at[i] = bytes[i];
}

TEST(DxtDecoders, ColorHalfBothModes) {
    const struct {
        const char* why;
        uint16_t c0, c1;
        std::array<uint32_t, 4> colors;  // indices 0 to 3
    } cases[] = {
        {"four colours: thirds rounded",
         0xF800,
         0x001F,
         {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
        {"three colours: half rounded down, index 3 transparent black",
         0x001F,
         0xF800,
         {0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000}},
        {"equal end points are a three-colour block",
         0x8410,
         0x8410,
         {0xFF848284, 0xFF848284, 0xFF848284, 0x00000000}},
        {"four colours, green widened from 6 bits",
         0x07E0,
         0x0020,
         {0xFF00FF00, 0xFF000400, 0xFF00AB00, 0xFF005800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Block block{};
        PutColorHalf(block.data(), c.c0, c.c1);
        uint32_t pixels[16];
        DecodeColorBlock(block.data(), pixels);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], c.colors[i & 3]) << "pixel " << i;
    }
}

TEST(DxtDecoders, ExplicitAlphaNibbles) {
    // Word r holds row r with column 0 in the lowest nibble; n becomes n * 17. The colour half
    // is three-colour, so index 3 is black and takes its alpha from the nibble like the rest.
    Block block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    PutColorHalf(block.data() + 8, 0x001F, 0xF800);
    uint32_t pixels[16];
    DecodeExplicitAlphaBlock(block.data(), pixels);
    const uint32_t rgb[4] = {0x0000FF, 0xFF0000, 0x7F007F, 0x000000};
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[i], (i * 17) << 24 | rgb[i & 3]) << "pixel " << i;
    }
}

TEST(DxtDecoders, InterpolatedAlphaTables) {
    const struct {
        const char* why;
        uint8_t a0, a1;
        std::array<uint32_t, 8> table;
    } cases[] = {
        {"a0 > a1: eight levels, sevenths rounded down",
         200,
         100,
         {200, 100, 185, 171, 157, 142, 128, 114}},
        {"a0 < a1: six levels, fifths, then 0 and 255",
         100,
         150,
         {100, 150, 110, 120, 130, 140, 0, 255}},
        {"a0 = a1: six-level table", 7, 7, {7, 7, 7, 7, 7, 7, 0, 255}},
        {"full range", 255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Pixels 0-7 take codes 0-7, pixels 8-15 codes 7-0.
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= uint64_t(i < 8 ? i : 15 - i) << (3 * i);
        Block block = {c.a0, c.a1};
        for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(bits >> (8 * i));
        PutColorHalf(block.data() + 8, 0xFFFF, 0x0000);
        uint32_t pixels[16];
        DecodeInterpolatedAlphaBlock(block.data(), pixels);
        const uint32_t rgb[4] = {0xFFFFFF, 0x000000, 0xAAAAAA, 0x555555};
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(pixels[i], c.table[i < 8 ? i : 15 - i] << 24 | rgb[i & 3]) << "pixel " << i;
        }
    }
}

}  // namespace
