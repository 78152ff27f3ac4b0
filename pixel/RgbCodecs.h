// pixel/RgbCodecs.h
// The codecs of the packed RGB and alpha-only formats. They differ only in the layout of the
// stored unit, so each is two calls into the shared packed row loops of CodecRows.h.
#pragma once

#include "pixel/PixelCodec.h"

class R8G8B8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class A8R8G8B8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class X8R8G8B8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class R5G6B5Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class X1R5G5B5Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class A1R5G5B5Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class A4R4G4B4Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class R3G3B2Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class A8Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class A8R3G3B2Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};

class X4R4G4B4Codec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
};
