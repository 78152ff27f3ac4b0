// gfx/soft/Target.cpp
// Packing, reading and filling the back buffer.
#include "gfx/soft/Target.h"

#include <cstring>

namespace soft {

namespace {

uint16_t PackR5G6B5(uint32_t argb) {
    return uint16_t((argb >> 19 & 0x1F) << 11 | (argb >> 10 & 0x3F) << 5 | (argb >> 3 & 0x1F));
}

uint32_t UnpackR5G6B5(uint16_t p) {
    const uint32_t r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

}  // namespace

void WriteTargetPixel(const TargetView& target, uint32_t x, uint32_t y, uint32_t argb) {
    uint8_t* row = target.pixels + size_t(y) * target.pitchBytes;
    if (target.format == D3DFMT_X8R8G8B8) {
        const uint32_t rgb = argb & 0x00FFFFFFu;
        std::memcpy(row + size_t(x) * 4, &rgb, 4);
    } else {
        const uint16_t p = PackR5G6B5(argb);
        std::memcpy(row + size_t(x) * 2, &p, 2);
    }
}

uint32_t ReadTargetPixel(const TargetView& target, uint32_t x, uint32_t y) {
    const uint8_t* row = target.pixels + size_t(y) * target.pitchBytes;
    if (target.format == D3DFMT_X8R8G8B8) {
        uint32_t p;
        std::memcpy(&p, row + size_t(x) * 4, 4);
        return p & 0x00FFFFFFu;
    }
    uint16_t p;
    std::memcpy(&p, row + size_t(x) * 2, 2);
    return UnpackR5G6B5(p);
}

void FillTargetRect(const TargetView& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    uint32_t argb) {
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > int64_t(target.width)) x2 = target.width;
    if (y2 > int64_t(target.height)) y2 = target.height;
    for (int64_t y = y1; y < y2; ++y) {
        for (int64_t x = x1; x < x2; ++x) WriteTargetPixel(target, uint32_t(x), uint32_t(y), argb);
    }
}

void ConvertTargetToRgb(const TargetView& target, uint32_t* out) {
    for (uint32_t y = 0; y < target.height; ++y) {
        for (uint32_t x = 0; x < target.width; ++x) {
            out[size_t(y) * target.width + x] = ReadTargetPixel(target, x, y);
        }
    }
}

}  // namespace soft
