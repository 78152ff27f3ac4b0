// gfx/soft/Target.cpp
// Packing, reading and filling the back buffer.
#include "gfx/soft/Target.h"

#include <cstring>

namespace soft {

namespace {

// Stores 0xAARRGGBB colours in a 32-bit or 16-bit target and reads them back as 0x00RRGGBB.
// Single-pixel writes and reads carry the plain fill and conversion, while the fast forms repeat
// the same packing and unpacking inline, so a change to one path must be made in the other. Any
// format other than D3DFMT_X8R8G8B8 is handled as 16-bit. The 16-bit trip loses low bits:
// 0x00FF8040 packs to 0xFC08 and reads back as 0x00FF8242.
uint32_t UnpackR5G6B5(uint16_t p) {
    const uint32_t r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Clips the rectangle [x1, x2) x [y1, y2) to the target; it may come out empty.
void ClipToTarget(const TargetView& target, int64_t* x1, int64_t* y1, int64_t* x2, int64_t* y2) {
    // Only the low edges are raised and the high edges lowered, so a rectangle wholly outside ends
    // with start past end: at width 640, x from 700 to 800 becomes 700 to 640. Callers must treat
    // start >= end as empty.
    if (*x1 < 0) *x1 = 0;
    if (*y1 < 0) *y1 = 0;
    if (*x2 > int64_t(target.width)) *x2 = target.width;
    if (*y2 > int64_t(target.height)) *y2 = target.height;
}

}  // namespace

// No bounds check here: the caller keeps x below width and y below height, as the clipped loops
// do.
void WriteTargetPixel(const TargetView& target, uint32_t x, uint32_t y, uint32_t argb) {
    uint8_t* row = target.pixels + size_t(y) * target.pitchBytes;
    if (target.format == D3DFMT_X8R8G8B8) {
        // Alpha is dropped so that the unused top byte is stored as zero, the same in both fill
        // paths.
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

void FillTargetRectPlain(const TargetView& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                         uint32_t argb) {
    ClipToTarget(target, &x1, &y1, &x2, &y2);
    for (int64_t y = y1; y < y2; ++y) {
        for (int64_t x = x1; x < x2; ++x) WriteTargetPixel(target, uint32_t(x), uint32_t(y), argb);
    }
}

void ConvertTargetToRgbPlain(const TargetView& target, uint32_t* out) {
    for (uint32_t y = 0; y < target.height; ++y) {
        for (uint32_t x = 0; x < target.width; ++x) {
            out[size_t(y) * target.width + x] = ReadTargetPixel(target, x, y);
        }
    }
}

void FillTargetRect(const TargetView& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    uint32_t argb) {
    ClipToTarget(target, &x1, &y1, &x2, &y2);
    // Must come before the count: a negative width cast to size_t would become huge, and an empty
    // height would still get its first row written.
    if (x1 >= x2 || y1 >= y2) return;
    const size_t count = size_t(x2 - x1);
    const size_t bytesPerPixel = target.format == D3DFMT_X8R8G8B8 ? 4 : 2;
    uint8_t* first = target.pixels + size_t(y1) * target.pitchBytes + size_t(x1) * bytesPerPixel;
    if (bytesPerPixel == 4) {
        const uint32_t rgb = argb & 0x00FFFFFFu;
        for (size_t i = 0; i < count; ++i) std::memcpy(first + 4 * i, &rgb, 4);
    } else {
        const uint16_t p = PackR5G6B5(argb);
        for (size_t i = 0; i < count; ++i) std::memcpy(first + 2 * i, &p, 2);
    }
    const size_t rowBytes = count * bytesPerPixel;
    for (int64_t y = y1 + 1; y < y2; ++y) {
        // Copies just the filled span, so pixels left and right of the rectangle and any bytes
        // between width and pitch stay as they were.
        std::memcpy(first + size_t(y - y1) * target.pitchBytes, first, rowBytes);
    }
}

void ConvertTargetToRgb(const TargetView& target, uint32_t* out) {
    for (uint32_t y = 0; y < target.height; ++y) {
        const uint8_t* row = target.pixels + size_t(y) * target.pitchBytes;
        // Output rows are width pixels apart whatever pitchBytes is, so out needs room for width x
        // height values.
        uint32_t* to = out + size_t(y) * target.width;
        if (target.format == D3DFMT_X8R8G8B8) {
            for (uint32_t x = 0; x < target.width; ++x) {
                uint32_t p;
                std::memcpy(&p, row + size_t(x) * 4, 4);
                to[x] = p & 0x00FFFFFFu;
            }
        } else {
            for (uint32_t x = 0; x < target.width; ++x) {
                uint16_t p;
                std::memcpy(&p, row + size_t(x) * 2, 2);
                to[x] = UnpackR5G6B5(p);
            }
        }
    }
}

}  // namespace soft
