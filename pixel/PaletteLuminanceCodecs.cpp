// pixel/PaletteLuminanceCodecs.cpp
// Palette decoding is a lookup; encoding searches all 256 entries for the nearest colour, never
// dithered, ties keeping the lowest index. Luminance decodes through the packed row loop (the
// level in all three colour channels) and encodes one weighted sum per pixel.
#include "pixel/PaletteLuminanceCodecs.h"

#include <cfloat>

#include "pixel/CodecRows.h"
#include "pixel/LuminanceRows.h"

namespace {

// The luminance level fills red, green and blue; a lacking alpha decodes as 1.0.
constexpr PackedLayout LAYOUT_L8 = {1, {0, 8}, {0, 8}, {0, 8}, {0, 0}};
constexpr PackedLayout LAYOUT_A8L8 = {2, {0, 8}, {0, 8}, {0, 8}, {8, 8}};
constexpr PackedLayout LAYOUT_A4L4 = {1, {0, 4}, {0, 4}, {0, 4}, {4, 4}};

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

}  // namespace

void P8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    const uint8_t* p = RowAddress(*this, y, z);
    for (uint32_t x = 0; x < width; ++x) out[x] = palette[p[x]];
    ApplyColorKey(out);
}

void P8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(*this, y, z);
    for (uint32_t x = 0; x < width; ++x) p[x] = uint8_t(NearestEntry<true>(palette, in[x]));
}

void A8P8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    const uint8_t* p = RowAddress(*this, y, z);
    for (uint32_t x = 0; x < width; ++x, p += 2) {
        out[x] = palette[p[0]];
        out[x].a = float(p[1]) * RECIP_255;
    }
    ApplyColorKey(out);
}

void A8P8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(*this, y, z);
    const float* t = ThresholdRow(*this, y, z);
    for (uint32_t x = 0; x < width; ++x, p += 2) {
        const uint32_t index = NearestEntry<false>(palette, in[x]);
        const uint32_t alpha = uint32_t(Quantize(in[x].a, 255.0f, t[x & 3]));
        StoreUnit<2>(p, (alpha << 8) | index);
    }
}

void L8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_L8>(*this, y, z, out);
}

void L8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(*this, y, z);
    const float* t = ThresholdRow(*this, y, z);
    EncodeL8Row(in, width, t, p);
}

void A8L8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_A8L8>(*this, y, z, out);
}

void A8L8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(*this, y, z);
    const float* t = ThresholdRow(*this, y, z);
    for (uint32_t x = 0; x < width; ++x, p += 2) {
        const float threshold = t[x & 3];
        const uint32_t alpha = uint32_t(Quantize(in[x].a, 255.0f, threshold));
        const uint32_t level = uint32_t(QuantizeLuminance(in[x], 255.0, threshold));
        StoreUnit<2>(p, (alpha << 8) | level);
    }
}

void A4L4Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_A4L4>(*this, y, z, out);
}

void A4L4Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    uint8_t* p = RowAddress(*this, y, z);
    const float* t = ThresholdRow(*this, y, z);
    for (uint32_t x = 0; x < width; ++x) {
        const float threshold = t[x & 3];
        const uint32_t alpha = uint32_t(Quantize(in[x].a, 15.0f, threshold));
        const uint32_t level = uint32_t(QuantizeLuminance(in[x], 15.0, threshold));
        p[x] = uint8_t((alpha << 4) | level);
    }
}
