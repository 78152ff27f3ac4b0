// pixel/DxtPixelRows.h
// The DXT codec's conversions between its float cache and the packed pixels of a block: stored
// pixels widened to ColorF (colour divided back by alpha for premultiplied kinds) and cached
// pixels rounded to bytes (colour times alpha). Plain loops, or AVX2 lanes doing the same
// operations in the same order, chosen once.
#pragma once

#include <cstdint>

#include "pixel/ColorF.h"

struct DxtPixelKernels {
    // n packed D3DCOLOR pixels to ColorF, each byte times RECIP_255; premultiplied colour is
    // divided by alpha (0 where alpha is 0, 1 where colour reaches alpha).
    void (*widen)(const uint32_t* packed, uint32_t n, bool premultiplied, ColorF* out);
    // n ColorF with every channel in [0, 1] to packed pixels, each channel (colour first
    // multiplied by alpha where premultiplied) times 255 plus 0.5, truncated.
    void (*round)(const ColorF* in, uint32_t n, bool premultiplied, uint32_t* out);
    // n ColorF with every channel clamped to [0, 1] (NaN to 0), values inside kept bit for bit:
    // what the cache holds of a written row.
    void (*clamp)(const ColorF* in, uint32_t n, ColorF* out);
    // The processor feature the kernels need, 0 for the plain ones.
    uint32_t feature;
};

extern const DxtPixelKernels PLAIN_DXT_PIXEL_KERNELS;

// The widest kernels the processor has (with the feature mask applied), else the plain ones.
const DxtPixelKernels& ChooseDxtPixelKernels();
