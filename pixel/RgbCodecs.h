// pixel/RgbCodecs.h
// The codec of the packed RGB and alpha-only formats. They differ only in the layout of the
// stored unit, so one class instantiated with each format's row serves them all: two calls into
// the shared packed row loops of CodecRows.h.
#pragma once

#include "pixel/CodecRows.h"

template <const FormatLayout& L>
class PackedCodec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override {
        DecodePackedRow<L>(*this, y, z, out);
    }
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override {
        EncodePackedRow<L>(*this, y, z, in);
    }
};
