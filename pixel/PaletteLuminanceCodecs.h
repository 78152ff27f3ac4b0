// pixel/PaletteLuminanceCodecs.h
// The palette codecs (P8, A8P8: indices into the float palette the base filled, encoded to the
// nearest entry) and the luminance codecs (L8, A8L8, A4L4: one grey level and an alpha).
#pragma once

#include "pixel/PixelCodec.h"

class A8P8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class P8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class L8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class A8L8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class A4L4Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};
