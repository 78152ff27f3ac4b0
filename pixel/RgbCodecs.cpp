// pixel/RgbCodecs.cpp
// The eleven RGB and alpha codecs, each two calls into the shared packed row loops with its
// layout from PackedLayouts.h.
#include "pixel/RgbCodecs.h"

#include "pixel/CodecRows.h"
#include "pixel/PackedLayouts.h"
// Each codec here turns a row call into one call of a shared loop, passing itself for the pixel
// address, width and other base state and its layout as a template argument. The layout is
// therefore fixed at compile time, and the virtual call is paid once per row, not per pixel.
// Decoding fills the caller's ColorF row and encoding writes one back to the stored pixels. The
// layout must be the same in both methods of a class, or a round trip would move channels.
void R8G8B8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_R8G8B8>(*this, y, z, out);
}
void R8G8B8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_R8G8B8>(*this, y, z, in);
}

// The channel order of a D3DCOLOR, alpha in the top byte.
void A8R8G8B8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_A8R8G8B8>(*this, y, z, out);
}
void A8R8G8B8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_A8R8G8B8>(*this, y, z, in);
}

// Same colour positions as A8R8G8B8, but the top byte holds no alpha.
void X8R8G8B8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_X8R8G8B8>(*this, y, z, out);
}
void X8R8G8B8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_X8R8G8B8>(*this, y, z, in);
}

// Green has 63 steps against 31 for red and blue, so a mid grey is not exact: 16/31 is about
// 0.516, 32/63 about 0.508.
void R5G6B5Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_R5G6B5>(*this, y, z, out);
}
void R5G6B5Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_R5G6B5>(*this, y, z, in);
}

void X1R5G5B5Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_X1R5G5B5>(*this, y, z, out);
}
void X1R5G5B5Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_X1R5G5B5>(*this, y, z, in);
}

// One alpha bit leaves two levels, so partial transparency is lost on encoding.
void A1R5G5B5Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_A1R5G5B5>(*this, y, z, out);
}
void A1R5G5B5Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_A1R5G5B5>(*this, y, z, in);
}

// Sixteen levels per channel; level 8 of 15 corresponds to byte 136 of 255.
void A4R4G4B4Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_A4R4G4B4>(*this, y, z, out);
}
void A4R4G4B4Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_A4R4G4B4>(*this, y, z, in);
}

// One byte per pixel, with blue reduced to four levels.
void R3G3B2Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_R3G3B2>(*this, y, z, out);
}
void R3G3B2Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_R3G3B2>(*this, y, z, in);
}

void A8Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_A8>(*this, y, z, out);
}
void A8Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_A8>(*this, y, z, in);
}

// Sixteen bits per pixel: the R3G3B2 byte with a full alpha byte above it.
void A8R3G3B2Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_A8R3G3B2>(*this, y, z, out);
}
void A8R3G3B2Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_A8R3G3B2>(*this, y, z, in);
}

void X4R4G4B4Codec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    DecodePackedRow<LAYOUT_X4R4G4B4>(*this, y, z, out);
}
void X4R4G4B4Codec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    EncodePackedRow<LAYOUT_X4R4G4B4>(*this, y, z, in);
}
