// pixel/PixelCodec.h
// The codec framework: PixelCodec, the base of one class per format that moves rows of a box
// between stored pixels and ColorF, the threshold tables of its encoders, and the factory.
#pragma once

#include "pixel/ColorF.h"
#include "pixel/PixelRegion.h"

constexpr int32_t CODEC_CLASS_COLOR = 1;
constexpr int32_t CODEC_CLASS_PALETTE = 2;
constexpr int32_t CODEC_CLASS_BUMP = 3;
using CodecClass = int32_t;

// 4 rows of 8: each dither row holds its four matrix entries twice, so an encoder reads entry
// (y & 3) * 8 + (z & 3) + (x & 3) without wrapping.
extern const float RoundingThresholds[32];
extern const float DitherThresholds[32];

class PixelCodec {
public:
    PixelCodec(const PixelRegion& region, uint32_t bitsPerPixel, CodecClass codecClass);
    virtual ~PixelCodec() = default;
    PixelCodec(const PixelCodec&) = delete;
    PixelCodec& operator=(const PixelCodec&) = delete;

    // Rows and slices count from the box's top and front; rows hold exactly width entries.
    virtual void DecodeRow(uint32_t y, uint32_t z, ColorF* out) { (void)y, (void)z, (void)out; }
    virtual void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) { (void)y, (void)z, (void)in; }

    // False when a codec that works through a cache of rows could not allocate it: such a codec
    // moves no pixels, so a conversion must not run with it.
    virtual bool HasBuffers() const { return true; }

    // Replaces every pixel equal to the colour key in all four channels by transparent black.
    void ApplyColorKey(ColorF* row) const;

    D3DFORMAT format;
    int32_t codecClass;
    uint32_t isPixelAddressable;
    uint32_t hasColorKey;
    uint32_t hasPalette;
    uint8_t* pixels;
    ColorF colorKey;
    const float* thresholds;
    ColorF palette[256];
    D3DBOX box;
    uint32_t rowPitch;
    uint32_t slicePitch;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t rowBytes;
    int32_t bytesPerPixel;
};

// A codec for the region's format, or null for a format without one or when memory runs out.
PixelCodec* CreatePixelCodec(const PixelRegion& region);
