// pixel/BumpCodecs.h
// The codec of the signed bump-map formats, one class instantiated with each format's row: u, v,
// w in r, g, b and the luminance or fourth component in a. Its decoder never applies the colour
// key.
#pragma once

#include "layout/FormatLayouts.h"
#include "pixel/PixelCodec.h"

template <const FormatLayout& L>
class BumpCodec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

// Instantiated in BumpCodecs.cpp.
extern template class BumpCodec<LAYOUT_V8U8>;
extern template class BumpCodec<LAYOUT_L6V5U5>;
extern template class BumpCodec<LAYOUT_X8L8V8U8>;
extern template class BumpCodec<LAYOUT_Q8W8V8U8>;
extern template class BumpCodec<LAYOUT_V16U16>;
extern template class BumpCodec<LAYOUT_W11V11U10>;
