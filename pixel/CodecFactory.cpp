// pixel/CodecFactory.cpp
// CreatePixelCodec: the table of every format with a codec, its class, bits per pixel and codec
// class, walked by one lookup. The caller owns the codec and destroys it through its destructor.
#include <new>

#include "pixel/BumpCodecs.h"
#include "pixel/DxtCodec.h"
#include "pixel/PaletteLuminanceCodecs.h"
#include "pixel/PixelCodec.h"
#include "pixel/RgbCodecs.h"
#include "pixel/YuvCodec.h"

namespace {

using MakeCodec = PixelCodec* (*)(const PixelRegion&, uint32_t, CodecClass);

// Fixed-format codecs construct the base with the table's bits per pixel and class.
template <typename T>
PixelCodec* MakeFixed(const PixelRegion& region, uint32_t bitsPerPixel, CodecClass codecClass) {
    return new (std::nothrow) T(region, bitsPerPixel, codecClass);
}
// Cached codecs (YUV, DXT) construct their base themselves with 0 bits and the colour class.
template <typename T>
PixelCodec* MakeCached(const PixelRegion& region, uint32_t, CodecClass) {
    return new (std::nothrow) T(region);
}

struct CodecEntry {
    D3DFORMAT format;
    uint32_t bitsPerPixel;
    CodecClass codecClass;
    MakeCodec make;
};

constexpr CodecEntry CODEC_TABLE[] = {
    {D3DFMT_R8G8B8, 24, CODEC_CLASS_COLOR, MakeFixed<R8G8B8Codec>},
    {D3DFMT_A8R8G8B8, 32, CODEC_CLASS_COLOR, MakeFixed<A8R8G8B8Codec>},
    {D3DFMT_X8R8G8B8, 32, CODEC_CLASS_COLOR, MakeFixed<X8R8G8B8Codec>},
    {D3DFMT_R5G6B5, 16, CODEC_CLASS_COLOR, MakeFixed<R5G6B5Codec>},
    {D3DFMT_X1R5G5B5, 16, CODEC_CLASS_COLOR, MakeFixed<X1R5G5B5Codec>},
    {D3DFMT_A1R5G5B5, 16, CODEC_CLASS_COLOR, MakeFixed<A1R5G5B5Codec>},
    {D3DFMT_A4R4G4B4, 16, CODEC_CLASS_COLOR, MakeFixed<A4R4G4B4Codec>},
    {D3DFMT_R3G3B2, 8, CODEC_CLASS_COLOR, MakeFixed<R3G3B2Codec>},
    {D3DFMT_A8, 8, CODEC_CLASS_COLOR, MakeFixed<A8Codec>},
    {D3DFMT_A8R3G3B2, 16, CODEC_CLASS_COLOR, MakeFixed<A8R3G3B2Codec>},
    {D3DFMT_X4R4G4B4, 16, CODEC_CLASS_COLOR, MakeFixed<X4R4G4B4Codec>},
    {D3DFMT_A8P8, 16, CODEC_CLASS_PALETTE, MakeFixed<A8P8Codec>},
    {D3DFMT_P8, 8, CODEC_CLASS_PALETTE, MakeFixed<P8Codec>},
    {D3DFMT_L8, 8, CODEC_CLASS_COLOR, MakeFixed<L8Codec>},
    {D3DFMT_A8L8, 16, CODEC_CLASS_COLOR, MakeFixed<A8L8Codec>},
    {D3DFMT_A4L4, 8, CODEC_CLASS_COLOR, MakeFixed<A4L4Codec>},
    {D3DFMT_V8U8, 16, CODEC_CLASS_BUMP, MakeFixed<V8U8Codec>},
    {D3DFMT_L6V5U5, 16, CODEC_CLASS_BUMP, MakeFixed<L6V5U5Codec>},
    {D3DFMT_X8L8V8U8, 32, CODEC_CLASS_BUMP, MakeFixed<X8L8V8U8Codec>},
    {D3DFMT_Q8W8V8U8, 32, CODEC_CLASS_BUMP, MakeFixed<Q8W8V8U8Codec>},
    {D3DFMT_V16U16, 32, CODEC_CLASS_BUMP, MakeFixed<V16U16Codec>},
    {D3DFMT_W11V11U10, 32, CODEC_CLASS_BUMP, MakeFixed<W11V11U10Codec>},
    {D3DFMT_UYVY, 0, CODEC_CLASS_COLOR, MakeCached<UYVYCodec>},
    {D3DFMT_YUY2, 0, CODEC_CLASS_COLOR, MakeCached<YUY2Codec>},
    {D3DFMT_DXT1, 0, CODEC_CLASS_COLOR, MakeCached<DXT1Codec>},
    {D3DFMT_DXT2, 0, CODEC_CLASS_COLOR, MakeCached<DXT2Codec>},
    {D3DFMT_DXT3, 0, CODEC_CLASS_COLOR, MakeCached<DXT3Codec>},
    {D3DFMT_DXT4, 0, CODEC_CLASS_COLOR, MakeCached<DXT4Codec>},
    {D3DFMT_DXT5, 0, CODEC_CLASS_COLOR, MakeCached<DXT5Codec>},
};

}  // namespace

PixelCodec* CreatePixelCodec(const PixelRegion& region) {
    for (const CodecEntry& entry : CODEC_TABLE) {
        if (entry.format == region.format) {
            return entry.make(region, entry.bitsPerPixel, entry.codecClass);
        }
    }
    return nullptr;
}
