// pixel/PaletteLuminanceCodecs.h
// The palette codec (P8, A8P8: indices into the float palette the base filled, encoded to the
// nearest entry) and the luminance codec (L8, A8L8, A4L4: one grey level and an alpha), each one
// class instantiated with the format's row.
#pragma once

#include "pixel/CodecRows.h"

// The palette and luminance rows; instantiated for their formats in PaletteLuminanceCodecs.cpp.
template <const FormatLayout& L>
void DecodePaletteRow(const PixelCodec& codec, uint32_t y, uint32_t z, ColorF* out);
template <const FormatLayout& L>
void EncodePaletteRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in);
template <const FormatLayout& L>
void EncodeLuminanceRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in);

template <const FormatLayout& L>
using PaletteCodec = FixedCodec<DecodePaletteRow<L>, EncodePaletteRow<L>>;
template <const FormatLayout& L>
using LuminanceCodec = FixedCodec<DecodePackedRow<L>, EncodeLuminanceRow<L>>;
