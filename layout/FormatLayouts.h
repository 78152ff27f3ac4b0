// layout/FormatLayouts.h
// One row per pixel format: how a stored unit (a pixel, a 4:2:2 pair or a 4x4 block) is laid out.
// Codecs, their vector kernels, the mip averagers and the same-size table forms all read these
// rows by reference, so a layout is stated here and nowhere else.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

// What a channel's bits mean. An absent channel is not stored: it decodes as its absent value and
// is written as zero bits.
enum ChannelKind : uint8_t {
    CHANNEL_ABSENT,
    CHANNEL_UNSIGNED,   // 0 to 2^n - 1 over [0, 1]
    CHANNEL_SIGNED,     // two's complement over [-1, 1), scale 2^(n - 1)
    CHANNEL_LUMINANCE,  // one unsigned grey level read into red, green and blue alike
    CHANNEL_INDEX,      // a palette index: the entry fills the channel
    CHANNEL_LUMA,       // 4:2:2 Y of the pair's first pixel (the second's lies 16 bits up)
    CHANNEL_CHROMA,     // 4:2:2 colour difference, one per pair
    CHANNEL_BLOCK,      // a 4x4 block's endpoint field or per-pixel alpha of this many bits
};

struct Channel {
    uint8_t shift;  // lowest bit within the unit
    uint8_t bits;   // 0 exactly when kind is CHANNEL_ABSENT
    ChannelKind kind;
    float absent;  // what the channel reads as when the format lacks it

    // Exactly one byte of the unit, so that it can be moved or averaged byte by byte.
    constexpr bool IsWholeByte() const { return bits == 8 && shift % 8 == 0; }
};

// Packed pixels fill r, g, b and a; bump maps put u, v, w and l or q there; 4:2:2 pairs put Y, U
// and V; block formats put their endpoint colour and their alpha bits.
struct FormatLayout {
    D3DFORMAT format;
    uint32_t bytes;      // of one unit
    uint8_t blockWidth;  // pixels per unit, across and down
    uint8_t blockHeight;
    bool premultiplied;  // colour stored multiplied by alpha
    Channel r, g, b, a;

    // Pixels of a unit share storage, so such a resource is addressed whole, never by pixel.
    constexpr bool SharesUnits() const { return blockWidth * blockHeight > 1; }
    constexpr bool IsBlockCompressed() const { return blockHeight == 4; }
    // Bytes per pixel of a format addressed by pixel; 0 for pairs and blocks.
    constexpr uint32_t PixelBytes() const { return SharesUnits() ? 0 : bytes; }
};

// The helpers spell a row on one line: U unsigned, S signed, L luminance, I index, B block.
namespace layout_detail {
constexpr Channel Absent(float value) {
    return {0, 0, CHANNEL_ABSENT, value};
}
constexpr Channel Of(ChannelKind kind, uint8_t shift, uint8_t bits) {
    return {shift, bits, kind, 0.0f};
}
constexpr Channel U(uint8_t shift, uint8_t bits) {
    return Of(CHANNEL_UNSIGNED, shift, bits);
}
constexpr Channel S(uint8_t shift, uint8_t bits) {
    return Of(CHANNEL_SIGNED, shift, bits);
}
constexpr Channel L(uint8_t shift, uint8_t bits) {
    return Of(CHANNEL_LUMINANCE, shift, bits);
}
constexpr Channel I(uint8_t shift, uint8_t bits) {
    return Of(CHANNEL_INDEX, shift, bits);
}
constexpr Channel B(uint8_t shift, uint8_t bits) {
    return Of(CHANNEL_BLOCK, shift, bits);
}
constexpr Channel ONE = Absent(1.0f);
constexpr Channel ZERO = Absent(0.0f);
constexpr FormatLayout Pixel(D3DFORMAT f, uint32_t bytes, Channel r, Channel g, Channel b,
                             Channel a) {
    return {f, bytes, 1, 1, false, r, g, b, a};
}
// 4:2:2: bytes of Y0, U, Y1, V at the given offsets.
constexpr FormatLayout Pair(D3DFORMAT f, uint8_t y0, uint8_t u, uint8_t v) {
    const Channel luma = Of(CHANNEL_LUMA, uint8_t(8 * y0), 8);
    return {f,
            4,
            2,
            1,
            false,
            luma,
            Of(CHANNEL_CHROMA, uint8_t(8 * u), 8),
            Of(CHANNEL_CHROMA, uint8_t(8 * v), 8),
            ONE};
}
// The endpoint colour is R5G6B5; alpha is 1 bit (DXT1's punch-through), 4 (explicit) or 3
// (interpolation indices).
constexpr FormatLayout Block(D3DFORMAT f, uint32_t bytes, bool premultiplied, uint8_t alphaBits) {
    return {f, bytes, 4, 4, premultiplied, B(11, 5), B(5, 6), B(0, 5), B(0, alphaBits)};
}

// Colour, then alpha only: absent channels read as 1.0. R8G8B8 is blue, green, red in three
// bytes, that is one 24-bit unit; X bits read as nothing and are written as zero.
inline constexpr FormatLayout LAYOUT_R8G8B8 =
    Pixel(D3DFMT_R8G8B8, 3, U(16, 8), U(8, 8), U(0, 8), ONE);
inline constexpr FormatLayout LAYOUT_A8R8G8B8 =
    Pixel(D3DFMT_A8R8G8B8, 4, U(16, 8), U(8, 8), U(0, 8), U(24, 8));
inline constexpr FormatLayout LAYOUT_X8R8G8B8 =
    Pixel(D3DFMT_X8R8G8B8, 4, U(16, 8), U(8, 8), U(0, 8), ONE);
inline constexpr FormatLayout LAYOUT_R5G6B5 =
    Pixel(D3DFMT_R5G6B5, 2, U(11, 5), U(5, 6), U(0, 5), ONE);
inline constexpr FormatLayout LAYOUT_X1R5G5B5 =
    Pixel(D3DFMT_X1R5G5B5, 2, U(10, 5), U(5, 5), U(0, 5), ONE);
inline constexpr FormatLayout LAYOUT_A1R5G5B5 =
    Pixel(D3DFMT_A1R5G5B5, 2, U(10, 5), U(5, 5), U(0, 5), U(15, 1));
inline constexpr FormatLayout LAYOUT_A4R4G4B4 =
    Pixel(D3DFMT_A4R4G4B4, 2, U(8, 4), U(4, 4), U(0, 4), U(12, 4));
inline constexpr FormatLayout LAYOUT_R3G3B2 =
    Pixel(D3DFMT_R3G3B2, 1, U(5, 3), U(2, 3), U(0, 2), ONE);
inline constexpr FormatLayout LAYOUT_A8 = Pixel(D3DFMT_A8, 1, ONE, ONE, ONE, U(0, 8));
inline constexpr FormatLayout LAYOUT_A8R3G3B2 =
    Pixel(D3DFMT_A8R3G3B2, 2, U(5, 3), U(2, 3), U(0, 2), U(8, 8));
inline constexpr FormatLayout LAYOUT_X4R4G4B4 =
    Pixel(D3DFMT_X4R4G4B4, 2, U(8, 4), U(4, 4), U(0, 4), ONE);

// Palette: the index fills the colour (and the alpha of P8, whose entries carry it).
inline constexpr FormatLayout LAYOUT_A8P8 =
    Pixel(D3DFMT_A8P8, 2, I(0, 8), I(0, 8), I(0, 8), U(8, 8));
inline constexpr FormatLayout LAYOUT_P8 = Pixel(D3DFMT_P8, 1, I(0, 8), I(0, 8), I(0, 8), I(0, 8));

// Luminance: the level fills red, green and blue; a lacking alpha reads as 1.0.
inline constexpr FormatLayout LAYOUT_L8 = Pixel(D3DFMT_L8, 1, L(0, 8), L(0, 8), L(0, 8), ONE);
inline constexpr FormatLayout LAYOUT_A8L8 =
    Pixel(D3DFMT_A8L8, 2, L(0, 8), L(0, 8), L(0, 8), U(8, 8));
inline constexpr FormatLayout LAYOUT_A4L4 =
    Pixel(D3DFMT_A4L4, 1, L(0, 4), L(0, 4), L(0, 4), U(4, 4));

// Bump maps: u, v, w in r, g, b and l or q in a; a lacking w reads as 0, a lacking l or q as 1.0.
inline constexpr FormatLayout LAYOUT_V8U8 = Pixel(D3DFMT_V8U8, 2, S(0, 8), S(8, 8), ZERO, ONE);
inline constexpr FormatLayout LAYOUT_L6V5U5 =
    Pixel(D3DFMT_L6V5U5, 2, S(0, 5), S(5, 5), ZERO, U(10, 6));
inline constexpr FormatLayout LAYOUT_X8L8V8U8 =
    Pixel(D3DFMT_X8L8V8U8, 4, S(0, 8), S(8, 8), ZERO, U(16, 8));
inline constexpr FormatLayout LAYOUT_Q8W8V8U8 =
    Pixel(D3DFMT_Q8W8V8U8, 4, S(0, 8), S(8, 8), S(16, 8), S(24, 8));
inline constexpr FormatLayout LAYOUT_V16U16 =
    Pixel(D3DFMT_V16U16, 4, S(0, 16), S(16, 16), ZERO, ONE);
inline constexpr FormatLayout LAYOUT_W11V11U10 =
    Pixel(D3DFMT_W11V11U10, 4, S(0, 10), S(10, 11), S(21, 11), ONE);

// 4:2:2 pairs of two pixels in four bytes.
inline constexpr FormatLayout LAYOUT_UYVY = Pair(D3DFMT_UYVY, 1, 0, 2);
inline constexpr FormatLayout LAYOUT_YUY2 = Pair(D3DFMT_YUY2, 0, 1, 3);

// 4x4 blocks.
inline constexpr FormatLayout LAYOUT_DXT1 = Block(D3DFMT_DXT1, 8, false, 1);
inline constexpr FormatLayout LAYOUT_DXT2 = Block(D3DFMT_DXT2, 16, true, 4);
inline constexpr FormatLayout LAYOUT_DXT3 = Block(D3DFMT_DXT3, 16, false, 4);
inline constexpr FormatLayout LAYOUT_DXT4 = Block(D3DFMT_DXT4, 16, true, 3);
inline constexpr FormatLayout LAYOUT_DXT5 = Block(D3DFMT_DXT5, 16, false, 3);

// A format without a row: no bytes, every channel absent.
inline constexpr FormatLayout LAYOUT_UNKNOWN = {D3DFMT_UNKNOWN, 0, 1, 1, false, ONE, ONE, ONE, ONE};

}  // namespace layout_detail

using layout_detail::LAYOUT_R8G8B8, layout_detail::LAYOUT_A8R8G8B8, layout_detail::LAYOUT_X8R8G8B8,
    layout_detail::LAYOUT_R5G6B5, layout_detail::LAYOUT_X1R5G5B5, layout_detail::LAYOUT_A1R5G5B5,
    layout_detail::LAYOUT_A4R4G4B4, layout_detail::LAYOUT_R3G3B2, layout_detail::LAYOUT_A8,
    layout_detail::LAYOUT_A8R3G3B2, layout_detail::LAYOUT_X4R4G4B4, layout_detail::LAYOUT_A8P8,
    layout_detail::LAYOUT_P8, layout_detail::LAYOUT_L8, layout_detail::LAYOUT_A8L8,
    layout_detail::LAYOUT_A4L4, layout_detail::LAYOUT_V8U8, layout_detail::LAYOUT_L6V5U5,
    layout_detail::LAYOUT_X8L8V8U8, layout_detail::LAYOUT_Q8W8V8U8, layout_detail::LAYOUT_V16U16,
    layout_detail::LAYOUT_W11V11U10, layout_detail::LAYOUT_UYVY, layout_detail::LAYOUT_YUY2,
    layout_detail::LAYOUT_DXT1, layout_detail::LAYOUT_DXT2, layout_detail::LAYOUT_DXT3,
    layout_detail::LAYOUT_DXT4, layout_detail::LAYOUT_DXT5, layout_detail::LAYOUT_UNKNOWN;

constexpr uint32_t FORMAT_LAYOUT_ROWS = 29;
// Every row, in the format catalogue's order.
extern const FormatLayout* const FormatLayouts[FORMAT_LAYOUT_ROWS];

// The row of format, or LAYOUT_UNKNOWN; never null.
const FormatLayout& LayoutOf(D3DFORMAT format);
