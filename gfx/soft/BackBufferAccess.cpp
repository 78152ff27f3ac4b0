// gfx/soft/BackBufferAccess.cpp
// The test view of a device's back buffer.
#include "gfx/soft/Objects.h"

namespace soft {

namespace {

// Null for a null device or one that is not this renderer's; otherwise the storage still belongs
// to the device.
const BackBuffer* FindBackBuffer(IDirect3DDevice8* device) {
    const Device* soft = device ? dynamic_cast<const Device*>(device) : nullptr;
    return soft ? &soft->GetBackBufferStorage() : nullptr;
}

}  // namespace

// The view borrows the pixels without copying, so it must not outlive the device's buffer.
bool GetBackBuffer(IDirect3DDevice8* device, BackBufferView* view) {
    const BackBuffer* b = FindBackBuffer(device);
    if (!b || !view) return false;
    *view = BackBufferView{b->format, b->width, b->height, b->pitchBytes, b->pixels.get()};
    return true;
}

uint32_t ReadBackBufferPixel(IDirect3DDevice8* device, uint32_t x, uint32_t y) {
    const BackBuffer* b = FindBackBuffer(device);
    // This value cannot be mistaken for a pixel, since both returns below leave the top byte zero.
    if (!b || x >= b->width || y >= b->height) return 0xFFFFFFFFu;
    const uint8_t* row = b->pixels.get() + size_t(y) * b->pitchBytes;
    if (b->format == D3DFMT_X8R8G8B8) {
        const uint8_t* p = row + size_t(x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    const uint8_t* p = row + size_t(x) * 2;
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    const uint32_t r = v >> 11 & 31, g = v >> 5 & 63, bl = v & 31;
    // Repeating the high bits in the low ones stretches each channel to the full range: red 31
    // becomes 248 | 7 = 255, and green 32 becomes 128 | 2 = 130.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (bl << 3 | bl >> 2);
}

}  // namespace soft
