// pixel/LuminanceRows.h
// Luminance quantisation, and the L8 encoding of one row with it: each pixel's weighted sum
// quantised with the row's dither thresholds (t[x & 3]), as one byte. One plain loop is the
// reference; the AVX2 form does four pixels per step with the same double-precision operations in
// the same order, and EncodeL8Row chooses between them.
#pragma once

#include <bit>
#include <cstdint>

#include "pixel/CodecRows.h"
#include "pixel/ColorF.h"

constexpr float LUMA_RED = std::bit_cast<float>(0x3E59999Au);    // 0.2125
constexpr float LUMA_GREEN = std::bit_cast<float>(0x3F372474u);  // 0.7154
constexpr float LUMA_BLUE = std::bit_cast<float>(0x3D93A92Au);   // 0.0721

// The luminance level of c at the given scale: the weighted sum, red, blue, green in that order,
// and the scaling and threshold are kept at double precision and rounded to single precision
// once, before truncation. Products of two floats are exact in double.
inline int32_t QuantizeLuminance(const ColorF& c, double scale, float threshold) {
    const double lum = double(c.r) * double(LUMA_RED) + double(c.b) * double(LUMA_BLUE) +
                       double(c.g) * double(LUMA_GREEN);
    const double v = lum * scale + double(threshold);
    return TruncateToInt(float(v));
}

// count pixels from in to L8 bytes at out; thresholds holds the row's four.
void EncodeL8RowPlain(const ColorF* in, uint32_t count, const float* thresholds, uint8_t* out);
// The same for the first pixels, four at a time; returns how many it wrote (a multiple of 4, 0
// on a processor without AVX2).
uint32_t EncodeL8RowAvx2(const ColorF* in, uint32_t count, const float* thresholds, uint8_t* out);
// The AVX2 form where it serves, the plain loop for the rest.
void EncodeL8Row(const ColorF* in, uint32_t count, const float* thresholds, uint8_t* out);
