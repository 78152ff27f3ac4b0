// pixel/CodecRows.h
// What the fixed-format codecs share: row and threshold addressing, the decoding reciprocals by
// bit pattern, little-endian units, and the encoders' quantisation q(c, s) = c * s + t truncated.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "layout/FormatLayouts.h"
#include "pixel/PixelCodec.h"

// The single-precision values nearest 1 / (2^n - 1); a full field times its reciprocal is 1.0.
constexpr float RECIP_255 = std::bit_cast<float>(0x3B808081u);
constexpr float RECIP_63 = std::bit_cast<float>(0x3C820821u);
constexpr float RECIP_31 = std::bit_cast<float>(0x3D042108u);
constexpr float RECIP_15 = std::bit_cast<float>(0x3D888889u);
constexpr float RECIP_7 = std::bit_cast<float>(0x3E124925u);
constexpr float RECIP_3 = std::bit_cast<float>(0x3EAAAAABu);

// The reciprocal of an unsigned field of the given width (1 to 8 bits; a one-bit field is 0 or 1).
constexpr float UnsignedFieldReciprocal(uint32_t bits) {
    switch (bits) {
        case 1:
            return 1.0f;
        case 2:
            return RECIP_3;
        case 3:
            return RECIP_7;
        case 4:
            return RECIP_15;
        case 5:
            return RECIP_31;
        case 6:
            return RECIP_63;
        default:
            return RECIP_255;
    }
}

// Row y of slice z of a pixel-addressable codec, counted from its (rebased) box.
inline uint8_t* RowAddress(const PixelCodec& codec, uint32_t y, uint32_t z) {
    return codec.pixels + size_t(y) * codec.rowPitch + size_t(z) * codec.slicePitch;
}

// The eight thresholds of row y of slice z: pixel x uses entry x & 3, which the repeated row
// turns into column (x + z) & 3 of the dither matrix.
inline const float* ThresholdRow(const PixelCodec& codec, uint32_t y, uint32_t z) {
    return codec.thresholds + (y & 3) * 8 + (z & 3);
}

// Little-endian units of 1 to 4 bytes.
template <uint32_t BYTES>
inline uint32_t LoadUnit(const uint8_t* p) {
    uint32_t unit = 0;
    for (uint32_t i = 0; i < BYTES; ++i) unit |= uint32_t(p[i]) << (8 * i);
    return unit;
}
template <uint32_t BYTES>
inline void StoreUnit(uint8_t* p, uint32_t unit) {
    for (uint32_t i = 0; i < BYTES; ++i) p[i] = uint8_t(unit >> (8 * i));
}

// Truncation toward zero. Values outside the 32-bit range (and NaN) give 0x80000000, as the
// processor's truncating conversion does, instead of undefined behaviour; such inputs are outside
// every encoder's contract anyway.
inline int32_t TruncateToInt(float v) {
    if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The encoders' quantisation: the product first, rounded to single precision, then the rounding
// or dither threshold, rounded again, then truncated toward zero.
inline int32_t Quantize(float c, float scale, float threshold) {
    const float scaled = c * scale;
    const float v = scaled + threshold;
    return TruncateToInt(v);
}

// The packed codecs' names for a format's row and one of its channels.
using PackedLayout = FormatLayout;
using Field = Channel;

// An unsigned field of a packed unit, or the value of a channel the format lacks.
inline float DecodeField(uint32_t unit, Field field) {
    if (field.bits == 0) return field.absent;
    const uint32_t value = (unit >> field.shift) & ((1u << field.bits) - 1);
    return float(value) * UnsignedFieldReciprocal(field.bits);
}

// Fields are combined without masking: a value outside [0, 1] may spill into its neighbour. A
// lacking channel is not stored.
inline uint32_t EncodeField(float c, Field field, float threshold) {
    if (field.bits == 0) return 0;
    const float scale = float((1u << field.bits) - 1);
    return uint32_t(Quantize(c, scale, threshold)) << field.shift;
}

// The plain loops of every fixed-format codec: unit x of p decoded by colorOf(unit), and pixel x
// encoded by unitOf(c, t[x & 3]), one unit of L.bytes little-endian bytes each.
template <const FormatLayout& L, typename ColorOf>
void DecodeUnits(const uint8_t* p, uint32_t count, ColorF* out, ColorOf colorOf) {
    for (uint32_t x = 0; x < count; ++x, p += L.bytes) out[x] = colorOf(LoadUnit<L.bytes>(p));
}
template <const FormatLayout& L, typename UnitOf>
void EncodeUnits(uint8_t* p, uint32_t count, const float* t, const ColorF* in, UnitOf unitOf) {
    for (uint32_t x = 0; x < count; ++x, p += L.bytes) {
        StoreUnit<L.bytes>(p, unitOf(in[x], t[x & 3]));
    }
}

// The plain loops over count pixels of a packed format, the reference for every faster form:
// decoding into ColorF, and encoding with pixel x using threshold t[x & 3]; one threshold serves
// every field of a pixel, and channels the format lacks are ignored.
template <const PackedLayout& L>
void DecodePackedPixels(const uint8_t* p, uint32_t count, ColorF* out) {
    DecodeUnits<L>(p, count, out, [](uint32_t unit) {
        return ColorF{DecodeField(unit, L.r), DecodeField(unit, L.g), DecodeField(unit, L.b),
                      DecodeField(unit, L.a)};
    });
}
template <const PackedLayout& L>
void EncodePackedPixels(uint8_t* p, uint32_t count, const float* t, const ColorF* in) {
    EncodeUnits<L>(p, count, t, in, [](const ColorF& c, float threshold) {
        return EncodeField(c.r, L.r, threshold) | EncodeField(c.g, L.g, threshold) |
               EncodeField(c.b, L.b, threshold) | EncodeField(c.a, L.a, threshold);
    });
}

// Vector forms of the loops above for the first pixels of a row, in groups of four; each returns
// how many pixels it did (a multiple of 4, or 0 where there is no vector form). The Fast forms
// are the one choice: AVX2 where the processor has it and the layout has AVX2 kernels, else
// SSE2. The Sse2 and Avx2 forms are that choice's parts (Avx2 does 0 pixels where it does not
// apply), named so that tests can hold each against the plain loops. The AVX2 kernels know a
// row by its address: pass the row of layout/ itself, not a copy. Defined in PackedRowsFast.cpp.
uint32_t DecodePackedPixelsFast(const PackedLayout& layout, const uint8_t* p, uint32_t count,
                                ColorF* out);
uint32_t EncodePackedPixelsFast(const PackedLayout& layout, uint8_t* p, uint32_t count,
                                const float* t, const ColorF* in);
uint32_t DecodePackedPixelsSse2(const PackedLayout& layout, const uint8_t* p, uint32_t count,
                                ColorF* out);
uint32_t EncodePackedPixelsSse2(const PackedLayout& layout, uint8_t* p, uint32_t count,
                                const float* t, const ColorF* in);
uint32_t DecodePackedPixelsAvx2(const PackedLayout& layout, const uint8_t* p, uint32_t count,
                                ColorF* out);
uint32_t EncodePackedPixelsAvx2(const PackedLayout& layout, uint8_t* p, uint32_t count,
                                const float* t, const ColorF* in);

// Row y of slice z of a packed format into width ColorF, then the colour key: the vector form
// for whole groups, the plain loop for the rest.
template <const PackedLayout& L>
void DecodePackedRow(const PixelCodec& codec, uint32_t y, uint32_t z, ColorF* out) {
    const uint8_t* p = RowAddress(codec, y, z);
    const uint32_t done = DecodePackedPixelsFast(L, p, codec.width, out);
    DecodePackedPixels<L>(p + size_t(done) * L.bytes, codec.width - done, out + done);
    codec.ApplyColorKey(out);
}

// Row y of slice z of a packed format from width ColorF. The vector form does whole groups of
// four, so the plain loop resumes at a pixel whose threshold is t[0] again.
template <const PackedLayout& L>
void EncodePackedRow(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(codec, y, z);
    const float* t = ThresholdRow(codec, y, z);
    const uint32_t done = EncodePackedPixelsFast(L, p, codec.width, t, in);
    EncodePackedPixels<L>(p + size_t(done) * L.bytes, codec.width - done, t, in + done);
}

using RowDecoder = void (*)(const PixelCodec& codec, uint32_t y, uint32_t z, ColorF* out);
using RowEncoder = void (*)(const PixelCodec& codec, uint32_t y, uint32_t z, const ColorF* in);

// Every fixed-format codec: the base and the row loops of its family, instantiated with the
// format's row (PackedCodec, LuminanceCodec, PaletteCodec, BumpCodec).
template <RowDecoder DECODE, RowEncoder ENCODE>
class FixedCodec final : public PixelCodec {
public:
    using PixelCodec::PixelCodec;
    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override { DECODE(*this, y, z, out); }
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override { ENCODE(*this, y, z, in); }
};
