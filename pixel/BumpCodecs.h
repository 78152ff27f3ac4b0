// pixel/BumpCodecs.h
// The codec of the signed bump-map formats, one class instantiated with each format's row: u, v,
// w in r, g, b and the luminance or fourth component in a. Its decoder never applies the colour
// key.
#pragma once

#include "pixel/CodecRows.h"

// The bump-map rows; instantiated for their formats in BumpCodecs.cpp.
template <const FormatLayout& L>
void DecodeBumpRow(const PixelCodec& codec, uint32_t y, uint32_t z, ColorF* out);
template <const FormatLayout& L>
void EncodeBumpRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in);

template <const FormatLayout& L>
using BumpCodec = FixedCodec<DecodeBumpRow<L>, EncodeBumpRow<L>>;
