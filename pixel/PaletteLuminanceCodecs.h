// pixel/PaletteLuminanceCodecs.h
// The palette codec (P8, A8P8: indices into the float palette the base filled, encoded to the
// nearest entry) and the luminance codec (L8, A8L8, A4L4: one grey level and an alpha), each one
// class instantiated with the format's row.
#pragma once

#include "layout/FormatLayouts.h"
#include "pixel/PixelCodec.h"

template <const FormatLayout& L>
class PaletteCodec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

template <const FormatLayout& L>
class LuminanceCodec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

// Instantiated in PaletteLuminanceCodecs.cpp.
extern template class PaletteCodec<LAYOUT_P8>;
extern template class PaletteCodec<LAYOUT_A8P8>;
extern template class LuminanceCodec<LAYOUT_L8>;
extern template class LuminanceCodec<LAYOUT_A8L8>;
extern template class LuminanceCodec<LAYOUT_A4L4>;
