// pixel/BumpCodecs.cpp
// The bump-map row loops over a format's row. A signed n-bit field is two's complement with scale
// 2^(n - 1), so decoding it is exact; encoding truncates toward zero, which moves a negative value
// halfway between two levels to the one nearer zero. Unsigned l fields use the colour
// reciprocals; a lacking channel reads as its row's absent value.
#include "pixel/BumpCodecs.h"

#include "pixel/CodecRows.h"

namespace {

inline float DecodeBumpField(uint32_t unit, Channel field) {
    if (field.kind != CHANNEL_SIGNED) return DecodeField(unit, field);
    // Shift the field to the top, then back down arithmetically to extend its sign.
    const int32_t value = int32_t(unit << (32 - field.shift - field.bits)) >> (32 - field.bits);
    const float reciprocal = 1.0f / float(1u << (field.bits - 1));  // a power of two: exact
    return float(value) * reciprocal;
}

// Every field is reduced to its bit width: signed fields keep the low bits of their two's
// complement value, and an out-of-range l wraps within its own bits too, so that the x bits of
// X8L8V8U8 stay zero.
inline uint32_t EncodeBumpField(float c, Channel field, float threshold) {
    if (field.kind == CHANNEL_ABSENT) return 0;
    const float scale = field.kind == CHANNEL_UNSIGNED ? float((1u << field.bits) - 1)
                                                       : float(1u << (field.bits - 1));
    const uint32_t mask = (1u << field.bits) - 1;
    return (uint32_t(Quantize(c, scale, threshold)) & mask) << field.shift;
}

}  // namespace

template <const FormatLayout& L>
void DecodeBumpRow(const PixelCodec& codec, uint32_t y, uint32_t z, ColorF* out) {
    DecodeUnits<L>(RowAddress(codec, y, z), codec.width, out, [](uint32_t unit) {
        return ColorF{DecodeBumpField(unit, L.r), DecodeBumpField(unit, L.g),
                      DecodeBumpField(unit, L.b), DecodeBumpField(unit, L.a)};
    });
}

template <const FormatLayout& L>
void EncodeBumpRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in) {
    EncodeUnits<L>(RowAddress(codec, y, z), codec.width, ThresholdRow(codec, y, z), in,
                   [](const ColorF& c, float threshold) {
                       return EncodeBumpField(c.r, L.r, threshold) |
                              EncodeBumpField(c.g, L.g, threshold) |
                              EncodeBumpField(c.b, L.b, threshold) |
                              EncodeBumpField(c.a, L.a, threshold);
                   });
}

template void DecodeBumpRow<LAYOUT_V8U8>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodeBumpRow<LAYOUT_V8U8>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void DecodeBumpRow<LAYOUT_L6V5U5>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodeBumpRow<LAYOUT_L6V5U5>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void DecodeBumpRow<LAYOUT_X8L8V8U8>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodeBumpRow<LAYOUT_X8L8V8U8>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void DecodeBumpRow<LAYOUT_Q8W8V8U8>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodeBumpRow<LAYOUT_Q8W8V8U8>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void DecodeBumpRow<LAYOUT_V16U16>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodeBumpRow<LAYOUT_V16U16>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
template void DecodeBumpRow<LAYOUT_W11V11U10>(const PixelCodec&, uint32_t, uint32_t, ColorF*);
template void EncodeBumpRow<LAYOUT_W11V11U10>(const PixelCodec&, uint32_t, uint32_t, const ColorF*);
