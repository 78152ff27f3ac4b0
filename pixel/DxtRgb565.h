// pixel/DxtRgb565.h
// The R5G6B5 end points of a DXT colour block: packing a D3DCOLOR down to them and widening them
// back, shared by the block encoders and decoders.
#pragma once

#include <cstdint>

// Red, green and blue bytes of a packed pixel (alpha ignored) to R5G6B5, dropping the low bits.
inline uint16_t PackRgb565(uint32_t color) {
    const uint32_t red = (color >> 16) & 255;
    const uint32_t green = (color >> 8) & 255;
    const uint32_t blue = color & 255;
    return uint16_t(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// R5G6B5 to a packed pixel with each field widened by repeating its top bits; alpha 0.
inline uint32_t UnpackRgb565(uint16_t value) {
    const uint32_t r5 = (value >> 11) & 31;
    const uint32_t g6 = (value >> 5) & 63;
    const uint32_t b5 = value & 31;
    const uint32_t red = (r5 << 3) | (r5 >> 2);
    const uint32_t green = (g6 << 2) | (g6 >> 4);
    const uint32_t blue = (b5 << 3) | (b5 >> 2);
    return (red << 16) | (green << 8) | blue;
}
