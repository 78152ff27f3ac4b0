// pixel/DxtColorFit.h
// The colour half of a DXT block: a principal-axis fit of the two end points in a weighted
// colour space, in stages that the plain one-block encoder runs in turn; the AVX2 batch form
// (DxtColorFitAvx2.cpp) screens each block through the kernels of FitKernels and runs the later
// stages on eight blocks at a time. Every stage works in single precision in the written order,
// so both give the same bytes.
#pragma once

#include <bit>
#include <cstdint>

// Components are ordered blue, green, red, as the bytes of a packed pixel from low to high.
constexpr float FIT_WEIGHTS[3] = {
    std::bit_cast<float>(0x3DA7EF9Eu),  // blue 0.082
    std::bit_cast<float>(0x3F1C01A3u),  // green 0.6094
    std::bit_cast<float>(0x3E9E00D2u),  // red 0.3086
};

// Squarings of the covariance matrix, each round twice, towards its principal axis.
constexpr int FIT_POWER_ROUNDS = 9;

// No byte can be >= 255 and <= 0 at once, so no pixel is transparent.
constexpr uint32_t EMPTY_RANGE_LOW = 0x00FFFFFFu;
constexpr uint32_t EMPTY_RANGE_HIGH = 0x00000000u;

// The 2-bit index of each bin along the segment, from colour0's end: four colours lie in the
// order colour0, colour2, colour3, colour1, three in the order colour0, colour2, colour1; a
// transparent pixel of a three-colour block takes index 3.
constexpr uint32_t FOUR_COLOR_INDEX[4] = {0, 2, 3, 1};
constexpr uint32_t THREE_COLOR_INDEX[3] = {0, 2, 1};
constexpr uint32_t TRANSPARENT_INDEX = 3;

inline uint32_t ChannelByte(uint32_t color, int k) {
    return (color >> (8 * k)) & 255;
}

// One block's colour fit between its stages: the opaque pixels, the centred weighted points
// (channel by channel) and their mean, and the covariance matrix raised towards its principal
// axis.
struct ColorFit {
    uint32_t opaqueMask;
    uint32_t count;
    float points[3][16];
    float mean[3];
    float c[3][3];
};

// The per-pixel loops of a block's fit, plain or in vector lanes with the same operations in the
// same order on every pixel. (The stages between them have lane forms across eight blocks.)
struct FitKernels {
    // One bit per pixel with some channel outside [low, high] (the transparent range).
    uint32_t (*opaquePixels)(const uint32_t* pixels, uint32_t low, uint32_t high);
    // Every pixel in the weighted space.
    void (*weigh)(const uint32_t* pixels, float (*points)[16]);
};

// A pixel's blue, green and red bytes scaled by their weights, in [0, weight].
void ToWeighted(uint32_t color, float* out);

// The fit's first stage: the opaque pixels and the weighted points (not yet centred); false when
// the block is already written (no opaque pixel, or one colour).
bool ScreenColorBlock(const uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                      uint32_t transparentHigh, ColorFit& fit, const FitKernels& kernels);
// The colour half's bytes: the end points, then the 32 index bits of pixels 0 to 15 from the low
// bits up.
void StoreColorHalf(uint8_t* block, uint32_t color0, uint32_t color1, uint32_t indices);

// The 8-byte colour half. A pixel whose red, green and blue bytes each lie in
// [transparentLow, transparentHigh] (the RGB parts of two packed pixels) is transparent and
// takes index 3 of a three-colour block; with no transparent pixel the block has four colours.
void EncodeColorBlock(uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                      uint32_t transparentHigh);
// The colour half with no transparent pixel: always a four-colour fit.
void EncodeOpaqueColorBlock(uint32_t* pixels, uint8_t* block);
// One colour for the whole block (colour0 = colour1): pixel 0's, or with transparent pixels
// (bits clear in opaqueMask, bit i for pixel i) the last opaque pixel's, those taking index 3.
void EncodeSolidColorBlock(const uint32_t* pixels, uint32_t opaqueMask, uint8_t* block);

// DXT1 transparency: pixels with alpha below 128 take a key colour (the smallest colour no
// opaque pixel has) and the range [key, key] marks them; with none, the empty range.
void KeyTransparentPixels(uint32_t* pixels, uint32_t* low, uint32_t* high);
