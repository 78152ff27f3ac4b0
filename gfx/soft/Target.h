// gfx/soft/Target.h
// The render target's pixels: packing colours into the back buffer's format, clearing, and the
// 0x00RRGGBB image that Present shows.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace soft {

// D3DFMT_X8R8G8B8 (stored as 0x00RRGGBB) or D3DFMT_R5G6B5; rows top-down.
struct TargetView {
    D3DFORMAT format;
    uint32_t width;
    uint32_t height;
    uint32_t pitchBytes;
    uint8_t* pixels;
};

// 0xAARRGGBB to a 16-bit pixel: each channel's top bits.
inline uint16_t PackR5G6B5(uint32_t argb) {
    return uint16_t((argb >> 19 & 0x1F) << 11 | (argb >> 10 & 0x3F) << 5 | (argb >> 3 & 0x1F));
}

// Writes 0xAARRGGBB at (x, y), inside the target; 16-bit targets keep each channel's top bits.
void WriteTargetPixel(const TargetView& target, uint32_t x, uint32_t y, uint32_t argb);
// 0x00RRGGBB of the pixel; 16-bit channels widened by repeating their top bits.
uint32_t ReadTargetPixel(const TargetView& target, uint32_t x, uint32_t y);
// Fills [x1, x2) x [y1, y2), clipped to the target: one row packed, then copied to the others.
void FillTargetRect(const TargetView& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    uint32_t argb);
// Converts the whole target to 0x00RRGGBB, rows packed (width x 4 bytes apart), a row at a time.
void ConvertTargetToRgb(const TargetView& target, uint32_t* out);

// The reference forms of the two above, a pixel at a time through WriteTargetPixel and
// ReadTargetPixel; the fast forms give the same bytes.
void FillTargetRectPlain(const TargetView& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                         uint32_t argb);
void ConvertTargetToRgbPlain(const TargetView& target, uint32_t* out);

}  // namespace soft
