// pixel/BumpCodecs.h
// The codecs of the signed bump-map formats: u, v, w in r, g, b and the luminance or fourth
// component in a. Their decoders never apply the colour key.
#pragma once

#include "pixel/PixelCodec.h"

class V8U8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class L6V5U5Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class X8L8V8U8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class Q8W8V8U8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class V16U16Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class W11V11U10Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};
