// pixel/CodecFactory.cpp
// CreatePixelCodec: the table of every format with a codec, its row (which gives the bits per
// pixel), its codec class and its class, walked by one lookup. The caller owns the codec and
// destroys it through its destructor.
#include <new>

#include "pixel/BumpCodecs.h"
#include "pixel/DxtCodec.h"
#include "pixel/PaletteLuminanceCodecs.h"
#include "pixel/PixelCodec.h"
#include "pixel/RgbCodecs.h"
#include "pixel/YuvCodec.h"

namespace {

using MakeCodec = PixelCodec* (*)(const PixelRegion&, uint32_t, CodecClass);

// Fixed-format codecs construct the base with the row's bits per pixel and the table's class.
template <typename T>
PixelCodec* MakeFixed(const PixelRegion& region, uint32_t bitsPerPixel, CodecClass codecClass) {
    return new (std::nothrow) T(region, bitsPerPixel, codecClass);
}
// Cached codecs (YUV, DXT: pixels sharing units, 0 bits per pixel) construct their base
// themselves with the colour class.
template <typename T>
PixelCodec* MakeCached(const PixelRegion& region, uint32_t, CodecClass) {
    return new (std::nothrow) T(region);
}

struct CodecEntry {
    const FormatLayout& layout;
    CodecClass codecClass;
    MakeCodec make;
};

constexpr CodecEntry CODEC_TABLE[] = {
    {LAYOUT_R8G8B8, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_R8G8B8>>},
    {LAYOUT_A8R8G8B8, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_A8R8G8B8>>},
    {LAYOUT_X8R8G8B8, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_X8R8G8B8>>},
    {LAYOUT_R5G6B5, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_R5G6B5>>},
    {LAYOUT_X1R5G5B5, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_X1R5G5B5>>},
    {LAYOUT_A1R5G5B5, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_A1R5G5B5>>},
    {LAYOUT_A4R4G4B4, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_A4R4G4B4>>},
    {LAYOUT_R3G3B2, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_R3G3B2>>},
    {LAYOUT_A8, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_A8>>},
    {LAYOUT_A8R3G3B2, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_A8R3G3B2>>},
    {LAYOUT_X4R4G4B4, CODEC_CLASS_COLOR, MakeFixed<PackedCodec<LAYOUT_X4R4G4B4>>},
    {LAYOUT_A8P8, CODEC_CLASS_PALETTE, MakeFixed<PaletteCodec<LAYOUT_A8P8>>},
    {LAYOUT_P8, CODEC_CLASS_PALETTE, MakeFixed<PaletteCodec<LAYOUT_P8>>},
    {LAYOUT_L8, CODEC_CLASS_COLOR, MakeFixed<LuminanceCodec<LAYOUT_L8>>},
    {LAYOUT_A8L8, CODEC_CLASS_COLOR, MakeFixed<LuminanceCodec<LAYOUT_A8L8>>},
    {LAYOUT_A4L4, CODEC_CLASS_COLOR, MakeFixed<LuminanceCodec<LAYOUT_A4L4>>},
    {LAYOUT_V8U8, CODEC_CLASS_BUMP, MakeFixed<BumpCodec<LAYOUT_V8U8>>},
    {LAYOUT_L6V5U5, CODEC_CLASS_BUMP, MakeFixed<BumpCodec<LAYOUT_L6V5U5>>},
    {LAYOUT_X8L8V8U8, CODEC_CLASS_BUMP, MakeFixed<BumpCodec<LAYOUT_X8L8V8U8>>},
    {LAYOUT_Q8W8V8U8, CODEC_CLASS_BUMP, MakeFixed<BumpCodec<LAYOUT_Q8W8V8U8>>},
    {LAYOUT_V16U16, CODEC_CLASS_BUMP, MakeFixed<BumpCodec<LAYOUT_V16U16>>},
    {LAYOUT_W11V11U10, CODEC_CLASS_BUMP, MakeFixed<BumpCodec<LAYOUT_W11V11U10>>},
    {LAYOUT_UYVY, CODEC_CLASS_COLOR, MakeCached<YuvCodec>},
    {LAYOUT_YUY2, CODEC_CLASS_COLOR, MakeCached<YuvCodec>},
    {LAYOUT_DXT1, CODEC_CLASS_COLOR, MakeCached<DXT1Codec>},
    {LAYOUT_DXT2, CODEC_CLASS_COLOR, MakeCached<DXT2Codec>},
    {LAYOUT_DXT3, CODEC_CLASS_COLOR, MakeCached<DXT3Codec>},
    {LAYOUT_DXT4, CODEC_CLASS_COLOR, MakeCached<DXT4Codec>},
    {LAYOUT_DXT5, CODEC_CLASS_COLOR, MakeCached<DXT5Codec>},
};

}  // namespace

PixelCodec* CreatePixelCodec(const PixelRegion& region) {
    for (const CodecEntry& entry : CODEC_TABLE) {
        if (entry.layout.format == region.format) {
            return entry.make(region, 8 * entry.layout.PixelBytes(), entry.codecClass);
        }
    }
    return nullptr;
}
