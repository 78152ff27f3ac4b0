// pixel/BumpCodecs.cpp
// Bump-map layouts and their one pair of row loops. A signed n-bit field is two's complement
// with scale 2^(n - 1), so decoding it is exact; encoding truncates toward zero, which moves a
// negative value halfway between two levels to the one nearer zero. Unsigned l fields use the
// colour reciprocals. A lacking w decodes as 0, a lacking l or q as 1.0.
#include "pixel/BumpCodecs.h"

#include "pixel/CodecRows.h"

namespace {

enum FieldKind : uint8_t { ABSENT_FIELD, SIGNED, UNSIGNED };
struct BumpField {
    uint8_t shift;
    uint8_t bits;
    FieldKind kind;
};
constexpr BumpField ABSENT = {0, 0, ABSENT_FIELD};
// Unit bytes, then the fields decoded into r (u), g (v), b (w) and a (l or q).
struct BumpLayout {
    uint32_t bytes;
    BumpField u, v, w, l;
};

constexpr BumpLayout LAYOUT_V8U8 = {2, {0, 8, SIGNED}, {8, 8, SIGNED}, ABSENT, ABSENT};
constexpr BumpLayout LAYOUT_L6V5U5 = {2, {0, 5, SIGNED}, {5, 5, SIGNED}, ABSENT, {10, 6, UNSIGNED}};
constexpr BumpLayout LAYOUT_X8L8V8U8 = {
    4, {0, 8, SIGNED}, {8, 8, SIGNED}, ABSENT, {16, 8, UNSIGNED}};
constexpr BumpLayout LAYOUT_Q8W8V8U8 = {
    4, {0, 8, SIGNED}, {8, 8, SIGNED}, {16, 8, SIGNED}, {24, 8, SIGNED}};
constexpr BumpLayout LAYOUT_V16U16 = {4, {0, 16, SIGNED}, {16, 16, SIGNED}, ABSENT, ABSENT};
constexpr BumpLayout LAYOUT_W11V11U10 = {
    4, {0, 10, SIGNED}, {10, 11, SIGNED}, {21, 11, SIGNED}, ABSENT};

inline float DecodeBumpField(uint32_t unit, BumpField field, float absent) {
    if (field.kind == ABSENT_FIELD) return absent;
    if (field.kind == UNSIGNED) return DecodeField(unit, {field.shift, field.bits});
    // Shift the field to the top, then back down arithmetically to extend its sign.
    const int32_t value = int32_t(unit << (32 - field.shift - field.bits)) >> (32 - field.bits);
    const float reciprocal = 1.0f / float(1u << (field.bits - 1));  // a power of two: exact
    return float(value) * reciprocal;
}

// Every field is reduced to its bit width: signed fields keep the low bits of their two's
// complement value, and an out-of-range l wraps within its own bits too, so that the x bits of
// X8L8V8U8 stay zero.
inline uint32_t EncodeBumpField(float c, BumpField field, float threshold) {
    if (field.kind == ABSENT_FIELD) return 0;
    const float scale =
        field.kind == UNSIGNED ? float((1u << field.bits) - 1) : float(1u << (field.bits - 1));
    const uint32_t mask = (1u << field.bits) - 1;
    return (uint32_t(Quantize(c, scale, threshold)) & mask) << field.shift;
}

template <const BumpLayout& L>
void DecodeBumpRow(const PixelCodec& codec, uint32_t y, uint32_t z, ColorF* out) {
    const uint8_t* p = RowAddress(codec, y, z);
    for (uint32_t x = 0; x < codec.width; ++x, p += L.bytes) {
        const uint32_t unit = LoadUnit<L.bytes>(p);
        out[x] = {DecodeBumpField(unit, L.u, 0.0f), DecodeBumpField(unit, L.v, 0.0f),
                  DecodeBumpField(unit, L.w, 0.0f), DecodeBumpField(unit, L.l, 1.0f)};
    }
}

template <const BumpLayout& L>
void EncodeBumpRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(codec, y, z);
    const float* t = ThresholdRow(codec, y, z);
    for (uint32_t x = 0; x < codec.width; ++x, p += L.bytes) {
        const float threshold = t[x & 3];
        const ColorF& c = in[x];
        const uint32_t unit =
            EncodeBumpField(c.r, L.u, threshold) | EncodeBumpField(c.g, L.v, threshold) |
            EncodeBumpField(c.b, L.w, threshold) | EncodeBumpField(c.a, L.l, threshold);
        StoreUnit<L.bytes>(p, unit);
    }
}

}  // namespace

void V8U8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodeBumpRow<LAYOUT_V8U8>(*this, y, z, out);
}
void V8U8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodeBumpRow<LAYOUT_V8U8>(*this, y, z, in);
}

void L6V5U5Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodeBumpRow<LAYOUT_L6V5U5>(*this, y, z, out);
}
void L6V5U5Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodeBumpRow<LAYOUT_L6V5U5>(*this, y, z, in);
}

void X8L8V8U8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodeBumpRow<LAYOUT_X8L8V8U8>(*this, y, z, out);
}
void X8L8V8U8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodeBumpRow<LAYOUT_X8L8V8U8>(*this, y, z, in);
}

void Q8W8V8U8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodeBumpRow<LAYOUT_Q8W8V8U8>(*this, y, z, out);
}
void Q8W8V8U8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodeBumpRow<LAYOUT_Q8W8V8U8>(*this, y, z, in);
}

void V16U16Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodeBumpRow<LAYOUT_V16U16>(*this, y, z, out);
}
void V16U16Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodeBumpRow<LAYOUT_V16U16>(*this, y, z, in);
}

void W11V11U10Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodeBumpRow<LAYOUT_W11V11U10>(*this, y, z, out);
}
void W11V11U10Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodeBumpRow<LAYOUT_W11V11U10>(*this, y, z, in);
}
