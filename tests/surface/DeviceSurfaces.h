// tests/surface/DeviceSurfaces.h
// Textures, level surfaces and volumes of the software device for the load and mip tests, and
// pixel access through their locks (which fails the test when a lock is refused).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/D3D8.h"
#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "tests/support/SoftDevice.h"

namespace surface_test {

// Gives the pixel size the lock helpers below step by. Any format not listed counts as 2 bytes, so
// a test that brings in a format of another size must add it here first, or pixels would be read
// and written at wrong offsets.
inline uint32_t BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_X8L8V8U8:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_V16U16:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_P8:
        case D3DFMT_L8:
        case D3DFMT_A8:
        case D3DFMT_R3G3B2:
        case D3DFMT_A4L4:
            return 1;
        default:
            return 2;
    }
}

// Pixel (x, y, z) of a lock, little-endian.
inline uint32_t ReadPixel(const uint8_t* bits, uint32_t bpp, INT pitch, INT slicePitch, uint32_t x,
                          uint32_t y, uint32_t z) {
    // The row and slice offsets are computed in size_t, and the pitches are taken as non-negative.
    // With 2 bytes per pixel and a pitch of 32, pixel (3, 1, 0) starts at byte 32 + 6 = 38.
    const uint8_t* p =
        bits + size_t(z) * uint32_t(slicePitch) + size_t(y) * uint32_t(pitch) + size_t(x) * bpp;
    uint32_t v = 0;
    // Byte k lands at bit 8k, so the bytes 0x1F, 0xF8 read as 0xF81F. The value holds at most 4
    // bytes.
    for (uint32_t k = 0; k < bpp; ++k) v |= uint32_t(p[k]) << (8 * k);
    return v;
}

inline void WritePixel(uint8_t* bits, uint32_t bpp, INT pitch, INT slicePitch, uint32_t x,
                       uint32_t y, uint32_t z, uint32_t v) {
    uint8_t* p =
        bits + size_t(z) * uint32_t(slicePitch) + size_t(y) * uint32_t(pitch) + size_t(x) * bpp;
    // Bits of v above the pixel size are dropped: 0x12345678 written with bpp 2 stores 0x78, 0x56.
    for (uint32_t k = 0; k < bpp; ++k) p[k] = uint8_t(v >> (8 * k));
}

// The pixels of a whole surface or volume, row by row and slice by slice.
struct Pixels {
    // Depth defaults to 1, so a surface is a volume of one slice and At works for both.
    uint32_t width = 0, height = 0, depth = 1;
    std::vector<uint32_t> values;
    uint32_t At(uint32_t x, uint32_t y, uint32_t z = 0) const {
        // x runs fastest, then y, then z, the order in which the readers below append. In a 4 x 3
        // picture, (1, 2, 1) is index (1 * 3 + 2) * 4 + 1 = 21. There is no range check, so the
        // coordinates must lie inside a picture that was actually read.
        return values[(size_t(z) * height + y) * width + x];
    }
    // The comparison includes the dimensions, so a 2 x 8 and a 4 x 4 picture with the same values
    // differ.
    bool operator==(const Pixels&) const = default;
};

inline Pixels ReadSurface(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);
    Pixels out;
    out.width = desc.Width;
    out.height = desc.Height;
    D3DLOCKED_RECT locked = {};
    EXPECT_EQ(S_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    // EXPECT does not leave the function, so this check keeps a null pointer from being read. The
    // result then has its size set but no values.
    if (!locked.pBits) return out;
    const uint32_t bpp = BytesPerPixel(desc.Format);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        for (uint32_t x = 0; x < desc.Width; ++x) {
            out.values.push_back(
                ReadPixel(static_cast<uint8_t*>(locked.pBits), bpp, locked.Pitch, 0, x, y, 0));
        }
    }
    surface->UnlockRect();
    return out;
}

template <typename F>
void FillSurface(IDirect3DSurface8* surface, F f) {
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked = {};
    // ASSERT returns from this function only; the calling test carries on with the failure
    // recorded.
    ASSERT_EQ(S_OK, surface->LockRect(&locked, nullptr, 0));
    const uint32_t bpp = BytesPerPixel(desc.Format);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        for (uint32_t x = 0; x < desc.Width; ++x) {
            // f returns the raw pixel in the surface's own format; nothing is converted.
            WritePixel(static_cast<uint8_t*>(locked.pBits), bpp, locked.Pitch, 0, x, y, 0, f(x, y));
        }
    }
    surface->UnlockRect();
}

inline Pixels ReadVolume(IDirect3DVolume8* volume) {
    D3DVOLUME_DESC desc = {};
    volume->GetDesc(&desc);
    Pixels out;
    out.width = desc.Width;
    out.height = desc.Height;
    out.depth = desc.Depth;
    D3DLOCKED_BOX locked = {};
    EXPECT_EQ(S_OK, volume->LockBox(&locked, nullptr, D3DLOCK_READONLY));
    // As in ReadSurface, a refused lock gives a picture with dimensions and no values.
    if (!locked.pBits) return out;
    const uint32_t bpp = BytesPerPixel(desc.Format);
    for (uint32_t z = 0; z < desc.Depth; ++z) {
        for (uint32_t y = 0; y < desc.Height; ++y) {
            for (uint32_t x = 0; x < desc.Width; ++x) {
                out.values.push_back(ReadPixel(static_cast<uint8_t*>(locked.pBits), bpp,
                                               locked.RowPitch, locked.SlicePitch, x, y, z));
            }
        }
    }
    volume->UnlockBox();
    return out;
}

template <typename F>
void FillVolume(IDirect3DVolume8* volume, F f) {
    D3DVOLUME_DESC desc = {};
    volume->GetDesc(&desc);
    D3DLOCKED_BOX locked = {};
    ASSERT_EQ(S_OK, volume->LockBox(&locked, nullptr, 0));
    const uint32_t bpp = BytesPerPixel(desc.Format);
    for (uint32_t z = 0; z < desc.Depth; ++z) {
        for (uint32_t y = 0; y < desc.Height; ++y) {
            for (uint32_t x = 0; x < desc.Width; ++x) {
                // Unlike in FillSurface, the callback also gets the slice number, and the slice
                // pitch enters the offset.
                WritePixel(static_cast<uint8_t*>(locked.pBits), bpp, locked.RowPitch,
                           locked.SlicePitch, x, y, z, f(x, y, z));
            }
        }
    }
    volume->UnlockBox();
}

// True when the surface can be locked, that is when nothing left it locked.
inline bool IsUnlocked(IDirect3DSurface8* surface) {
    // The probe takes a real lock and must give it back, or it would itself leave the surface
    // locked. Any refusal counts as still locked.
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
    surface->UnlockRect();
    return true;
}

// The same probe for volumes, through LockBox.
inline bool IsUnlocked(IDirect3DVolume8* volume) {
    D3DLOCKED_BOX locked = {};
    if (FAILED(volume->LockBox(&locked, nullptr, D3DLOCK_READONLY))) return false;
    volume->UnlockBox();
    return true;
}

// A fixture whose device stores every format, with helpers that make managed textures.
class AllFormatsDeviceTest : public SoftDeviceTest {
protected:
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
    void MakeTexture(UINT w, UINT h, UINT levels, D3DFORMAT format, Ref<IDirect3DTexture8>* out) {
        // Managed textures can be locked, which the read and fill helpers above depend on.
        ASSERT_EQ(S_OK,
                  device->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, out->Out()));
    }
    void MakeSurface(UINT w, UINT h, D3DFORMAT format, Ref<IDirect3DSurface8>* out) {
        Ref<IDirect3DTexture8> texture;
        MakeTexture(w, h, 1, format, &texture);
        // A failed ASSERT in MakeTexture ends only that helper, so the texture may be null at this
        // point.
        if (texture) {
            ASSERT_EQ(S_OK, texture->GetSurfaceLevel(0, out->Out()));
        }
    }
    void MakeVolume(UINT w, UINT h, UINT d, D3DFORMAT format, Ref<IDirect3DVolume8>* out) {
        Ref<IDirect3DVolumeTexture8> texture;
        ASSERT_EQ(S_OK, device->CreateVolumeTexture(w, h, d, 1, 0, format, D3DPOOL_MANAGED,
                                                    texture.Out()));
        // The local texture reference ends with this function. As usual in Direct3D 8, the
        // reference held on the level keeps the underlying texture alive.
        ASSERT_EQ(S_OK, texture->GetVolumeLevel(0, out->Out()));
    }
};

}  // namespace surface_test
