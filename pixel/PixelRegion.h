// pixel/PixelRegion.h
// PixelRegion, the description of one side of a conversion, and the filter word by which every
// caller chooses the resampling filter and its flags.
#pragma once

#include "../gfx/D3D8.h"

constexpr uint32_t USE_DEFAULT = 0xFFFFFFFFu;

constexpr uint32_t FILTER_NONE = 1;
constexpr uint32_t FILTER_POINT = 2;
constexpr uint32_t FILTER_LINEAR = 3;
constexpr uint32_t FILTER_TRIANGLE = 4;
constexpr uint32_t FILTER_BOX = 5;
constexpr uint32_t FILTER_TYPE_MASK = 0xFFFF;
constexpr uint32_t FILTER_CLAMP_U = 0x10000;
constexpr uint32_t FILTER_CLAMP_V = 0x20000;
constexpr uint32_t FILTER_CLAMP_W = 0x40000;
constexpr uint32_t FILTER_DITHER = 0x80000;
constexpr uint32_t FILTER_RESERVED_MASK = 0xFFF00000u;  // bits that must be 0

// One side of a conversion; a plain record on the caller's stack that owns nothing. For DXT1 to
// DXT5, YUY2 and UYVY, pixels is the start of the whole resource and box is absolute within it.
struct PixelRegion {
    uint8_t* pixels;
    D3DFORMAT format;
    uint32_t rowPitch;            // DXT: bytes from one row of 4x4 blocks to the next
    uint32_t slicePitch;          // 0 for a surface
    D3DBOX bounds;                // the whole resource; destination only
    D3DBOX box;                   // the part to convert, relative to pixels
    uint32_t dither;              // written by SurfaceBlitter::Blit into the destination
    D3DCOLOR colorKey;            // source only; 0 means none
    const PALETTEENTRY* palette;  // 256 entries or null (reads as opaque white)
};
