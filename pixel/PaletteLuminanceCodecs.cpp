// pixel/PaletteLuminanceCodecs.cpp
// Palette decoding is a lookup; encoding searches all 256 entries for the nearest colour, never
// dithered, ties keeping the lowest index, and quantises a stored alpha. Luminance decodes through
// the packed row loop (the level in all three colour channels) and encodes one weighted sum per
// pixel.
#include "pixel/PaletteLuminanceCodecs.h"

#include <cfloat>

#include "pixel/CodecRows.h"
#include "pixel/LuminanceRows.h"

namespace {

// Squared distances summed alpha, blue, green, red (or blue, green, red), each step rounded to
// single precision; the first strictly smaller distance wins.
template <bool WITH_ALPHA>
uint32_t NearestEntry(const ColorF* palette, const ColorF& c) {
    uint32_t best = 0;
    float bestDistance = FLT_MAX;
    for (uint32_t i = 0; i < 256; ++i) {
        const float dr = c.r - palette[i].r;
        const float dg = c.g - palette[i].g;
        const float db = c.b - palette[i].b;
        float distance = 0.0f;
        if constexpr (WITH_ALPHA) {
            const float da = c.a - palette[i].a;
            distance = da * da;
            distance = distance + db * db;
        } else {
            distance = db * db;
        }
        distance = distance + dg * dg;
        distance = distance + dr * dr;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

inline uint32_t FieldValue(uint32_t unit, Channel channel) {
    return (unit >> channel.shift) & ((1u << channel.bits) - 1);
}

}  // namespace

// The index selects the entry; an alpha stored beside it replaces the entry's.
template <const FormatLayout& L>
void DecodePaletteRow(const PixelCodec& codec, uint32_t y, uint32_t z, ColorF* out) {
    DecodeUnits<L>(RowAddress(codec, y, z), codec.width, out, [&codec](uint32_t unit) {
        ColorF c = codec.palette[FieldValue(unit, L.r)];
        if constexpr (L.a.kind == CHANNEL_UNSIGNED) c.a = DecodeField(unit, L.a);
        return c;
    });
    codec.ApplyColorKey(out);
}

// Where the palette holds the alpha, it counts in the search; else it is stored on its own.
template <const FormatLayout& L>
void EncodePaletteRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in) {
    EncodeUnits<L>(RowAddress(codec, y, z), codec.width, ThresholdRow(codec, y, z), in,
                   [&codec](const ColorF& c, float threshold) {
                       constexpr bool PALETTE_ALPHA = L.a.kind == CHANNEL_INDEX;
                       const uint32_t index = NearestEntry<PALETTE_ALPHA>(codec.palette, c)
                                              << L.r.shift;
                       if constexpr (PALETTE_ALPHA) return index;
                       return EncodeField(c.a, L.a, threshold) | index;
                   });
}

// A level of the same threshold as the alpha; the level is not masked, as packed fields are not.
// A lone 8-bit level has a vector form.
template <const FormatLayout& L>
void EncodeLuminanceRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(codec, y, z);
    const float* t = ThresholdRow(codec, y, z);
    if constexpr (L.bytes == 1 && L.r.bits == 8 && L.a.kind == CHANNEL_ABSENT) {
        EncodeL8Row(in, codec.width, t, p);
    } else {
        EncodeUnits<L>(p, codec.width, t, in, [](const ColorF& c, float threshold) {
            const double scale = double((1u << L.r.bits) - 1);
            const uint32_t level = uint32_t(QuantizeLuminance(c, scale, threshold)) << L.r.shift;
            return EncodeField(c.a, L.a, threshold) | level;
        });
    }
}

template void DecodePaletteRow<LAYOUT_P8>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodePaletteRow<LAYOUT_P8>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void DecodePaletteRow<LAYOUT_A8P8>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodePaletteRow<LAYOUT_A8P8>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void EncodeLuminanceRow<LAYOUT_L8>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void EncodeLuminanceRow<LAYOUT_A8L8>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void EncodeLuminanceRow<LAYOUT_A4L4>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
