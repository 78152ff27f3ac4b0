// pixel/DxtColorFit.h
// The colour half of a DXT block: a principal-axis fit of the two end points in a weighted
// colour space, in stages that the plain one-block encoder runs in turn and the AVX2 batch form
// (DxtColorFitAvx2.cpp) runs eight blocks at a time, with its per-pixel loops behind FitKernels.
// Every stage works in single precision in the written order, so both give the same bytes.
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

extern const FitKernels PLAIN_FIT_KERNELS;

// A pixel's blue, green and red bytes scaled by their weights, in [0, weight].
void ToWeighted(uint32_t color, float* out);

// The fit's first stage: the opaque pixels and the weighted points (not yet centred); false when
// the block is already written (no opaque pixel, or one colour).
bool ScreenColorBlock(const uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                      uint32_t transparentHigh, ColorFit& fit, const FitKernels& kernels);
// ScreenColorBlock, then the mean of the opaque points (summed in pixel order) taken from them:
// the fit up to the centred points.
bool BeginColorFit(const uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                   uint32_t transparentHigh, ColorFit& fit, const FitKernels& kernels);
// Covariance (not divided by the count), then FIT_POWER_ROUNDS rounds of squaring; false when the
// trace vanishes, which makes the block one colour.
bool RaiseCovariance(ColorFit& fit);
// From the raised covariance to the two end points: the mean moved along the principal axis to
// the extreme opaque pixels, clipped to the box of the weighted space. False, nothing set, when
// the axis vanishes.
bool FitEndPoints(const ColorFit& fit, float* e0, float* e1);
// The end points quantised to R5G6B5 and ordered for the mode (four colours need
// color0 > color1, three colours color0 <= color1), and the segment between them in the weighted
// space: its start p, its direction pq = q - p and squared length d2.
struct ColorSegment {
    uint32_t color0, color1;
    float p[3], pq[3], d2;
};
ColorSegment SegmentOfEndPoints(const float* e0, const float* e1, bool fourColors);
// The colour half from the segment: each opaque pixel's index from its bin along it.
void WriteIndexedHalf(const uint32_t* pixels, uint8_t* block, const ColorFit& fit,
                      const ColorSegment& segment);
// The two stages above, or a solid block where the axis vanishes.
void FinishColorFit(const uint32_t* pixels, uint8_t* block, const ColorFit& fit);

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
