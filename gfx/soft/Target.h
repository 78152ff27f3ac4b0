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

// Writes 0xAARRGGBB at (x, y), inside the target; 16-bit targets keep each channel's top bits.
void WriteTargetPixel(const TargetView& target, uint32_t x, uint32_t y, uint32_t argb);
// 0x00RRGGBB of the pixel; 16-bit channels widened by repeating their top bits.
uint32_t ReadTargetPixel(const TargetView& target, uint32_t x, uint32_t y);
// Fills [x1, x2) x [y1, y2), clipped to the target.
void FillTargetRect(const TargetView& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    uint32_t argb);
// Converts the whole target to 0x00RRGGBB, rows packed (width x 4 bytes apart).
void ConvertTargetToRgb(const TargetView& target, uint32_t* out);

}  // namespace soft
