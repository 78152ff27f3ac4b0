// tests/texture/LevelReading.h
// Reading texture levels back for exact comparison: 32-bit levels as 0xAARRGGBB words and any
// level as raw rows, each through a read-only lock with the level's own pitch.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/D3D8.h"

namespace levels {

struct Level32 {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<uint32_t> pixels;  // row by row, top first
    uint32_t At(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
};

inline Level32 ReadSurface32(IDirect3DSurface8* surface) {
    Level32 out;
    D3DSURFACE_DESC desc;
    EXPECT_EQ(S_OK, surface->GetDesc(&desc));
    out.width = desc.Width;
    out.height = desc.Height;
    out.format = desc.Format;
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        ADD_FAILURE() << "lock failed";
        return out;
    }
    out.pixels.resize(size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&out.pixels[size_t(y) * desc.Width],
                    static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    size_t(desc.Width) * 4);
    }
    surface->UnlockRect();
    return out;
}

inline Level32 ReadLevel32(IDirect3DTexture8* texture, UINT level) {
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(texture->GetSurfaceLevel(level, &surface))) {
        ADD_FAILURE() << "no level " << level;
        return {};
    }
    Level32 out = ReadSurface32(surface);
    surface->Release();
    return out;
}

inline Level32 ReadFace32(IDirect3DCubeTexture8* cube, UINT face, UINT level) {
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &surface))) {
        ADD_FAILURE() << "no face " << face << " level " << level;
        return {};
    }
    Level32 out = ReadSurface32(surface);
    surface->Release();
    return out;
}

// The whole locked area of a surface (for block formats: rows of 4x4 blocks) without padding.
inline std::vector<uint8_t> ReadRows(IDirect3DSurface8* surface, uint32_t rowBytes, uint32_t rows) {
    std::vector<uint8_t> out(size_t(rowBytes) * rows);
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        ADD_FAILURE() << "lock failed";
        return out;
    }
    for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(&out[size_t(y) * rowBytes],
                    static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, rowBytes);
    }
    surface->UnlockRect();
    return out;
}

// Each channel of four packed 8-bit-per-channel pixels: the mean rounded half up.
inline uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                             ((d >> shift) & 0xFF);
        out |= ((sum + 2) >> 2) << shift;
    }
    return out;
}

}  // namespace levels
