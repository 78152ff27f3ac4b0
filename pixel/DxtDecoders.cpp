// pixel/DxtDecoders.cpp
// The DXT block decoders: the colour half with its four- and three-colour modes, explicit 4-bit
// alpha and interpolated alpha. Integer arithmetic only.
#include "pixel/DxtDecoders.h"

#include "pixel/DxtBlockBytes.h"
#include "pixel/DxtRgb565.h"

namespace {

constexpr uint32_t ALPHA_OPAQUE = 0xFF000000u;

uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 255;
}

// Per channel (n0 * c0 + n1 * c1 + bias) / divisor, as an opaque packed pixel.
uint32_t Blend(uint32_t c0, uint32_t c1, uint32_t n0, uint32_t n1, uint32_t bias,
               uint32_t divisor) {
    uint32_t out = ALPHA_OPAQUE;
    for (int shift = 0; shift < 24; shift += 8) {
        // The weights of every call sum to the divisor, so v stays within 255 and cannot spill
        // into the next channel: (3 * 255 + 1) / 3 is still 255.
        const uint32_t v = (n0 * Channel(c0, shift) + n1 * Channel(c1, shift) + bias) / divisor;
        out |= v << shift;
    }
    return out;
}

}  // namespace

void DecodeColorBlock(const uint8_t* block, uint32_t* pixels) {
    const uint32_t value0 = LoadU16(block);
    const uint32_t value1 = LoadU16(block + 2);
    uint32_t colors[4];
    colors[0] = UnpackRgb565(uint16_t(value0)) | ALPHA_OPAQUE;
    colors[1] = UnpackRgb565(uint16_t(value1)) | ALPHA_OPAQUE;
    // The raw 565 values choose the mode, so the order of the two end points carries meaning;
    // equal values take the three-colour branch.
    if (value0 > value1) {
        // The bias of 1 turns truncation into rounding to nearest: channels 10 and 21 give (20 +
        // 21 + 1) / 3 = 14, where 41 / 3 would give 13.
        colors[2] = Blend(colors[0], colors[1], 2, 1, 1, 3);
        colors[3] = Blend(colors[0], colors[1], 1, 2, 1, 3);
    } else {
        colors[2] = Blend(colors[0], colors[1], 1, 1, 0, 2);
        colors[3] = 0;  // transparent black
    }
    const uint32_t indices = LoadU16(block + 4) | (LoadU16(block + 6) << 16);
    for (int i = 0; i < 16; ++i) pixels[i] = colors[(indices >> (2 * i)) & 3];
}

void DecodeExplicitAlphaBlock(const uint8_t* block, uint32_t* pixels) {
    // Must come first, as it writes whole pixels, alpha included; the loop then replaces only the
    // top byte.
    DecodeColorBlock(block + 8, pixels);
    for (int r = 0; r < 4; ++r) {
        const uint32_t word = LoadU16(block + 2 * r);
        for (int c = 0; c < 4; ++c) {
            const uint32_t n = (word >> (4 * c)) & 15;
            uint32_t& p = pixels[4 * r + c];
            // Times 17 spreads 0 to 15 evenly over 0 to 255: 8 becomes 136 and 15 becomes 255.
            p = (p & 0x00FFFFFFu) | ((n * 17) << 24);
        }
    }
}

// Fills all eight levels, divisions truncating. With a0 = 200 and a1 = 60, level 2 is (6 * 200 +
// 60) / 7 = 180; swapped or equal inputs take four blends, then fixed 0 and 255.
void AlphaLevels(uint32_t a0, uint32_t a1, uint32_t* levels) {
    levels[0] = a0;
    levels[1] = a1;
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i) levels[1 + i] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i <= 4; ++i) levels[1 + i] = ((5 - i) * a0 + i * a1) / 5;
        levels[6] = 0;
        levels[7] = 255;
    }
}

void DecodeInterpolatedAlphaBlock(const uint8_t* block, uint32_t* pixels) {
    DecodeColorBlock(block + 8, pixels);
    uint32_t table[8];
    AlphaLevels(block[0], block[1], table);
    uint64_t codes = 0;
    // The 3-bit codes cross byte borders (pixel 2 uses bits 6 to 8), so all 48 bits are joined
    // before any is extracted.
    for (int i = 0; i < 6; ++i) codes |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
        const uint32_t code = uint32_t(codes >> (3 * i)) & 7;
        uint32_t& p = pixels[i];
        p = (p & 0x00FFFFFFu) | (table[code] << 24);
    }
}
