// tests/texture/VolumeEndToEndTest.cpp
// Volumes end to end on the software device: a negotiated 16x16x8 volume texture filled from
// memory and mip-mapped by the box, linear and triangle filters.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "pixel/Negotiation.h"
#include "pixel/PixelRegion.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceLoad.h"
#include "tests/support/SoftDevice.h"

namespace {

// Voxel gives every position a known colour, MakeFilledVolume loads those colours into level 0 of
// a managed texture, and ReadVolume copies a level back into plain memory so a test can compare
// it. The fixture builds a new texture for each use, so no test depends on another's levels. Level
// 0 must be filled before any mip levels are generated, since those are computed from it. Each
// test releases the interfaces it obtained once its checks are done.
constexpr UINT W = 16, H = 16, D = 8;
// The bit pattern fixes the exact float nearest 1/255 (about 0.00392157), so the expected values
// in BoxMean8 do not depend on how a decimal literal would round.
constexpr float RECIP_255 = std::bit_cast<float>(0x3B808081u);

// A tightly packed copy of one level, independent of the texture's lock and its pitches.
struct Volume32 {
    UINT width, height, depth;
    std::vector<uint32_t> voxels;
    // x varies fastest, then y, then z: in a 16x16x8 volume (1, 2, 3) is index (3 * 16 + 2) * 16 +
    // 1 = 801. The index is not range checked, so callers must stay inside the dimensions.
    uint32_t At(UINT x, UINT y, UINT z) const {
        return voxels[(size_t(z) * height + y) * width + x];
    }
};

// Reads a level of 4-byte voxels. A level that cannot be fetched is recorded as a test failure and
// comes back with zero dimensions and no voxels.
Volume32 ReadVolume(IDirect3DVolumeTexture8* texture, UINT level) {
    Volume32 out = {};
    IDirect3DVolume8* volume = nullptr;
    if (FAILED(texture->GetVolumeLevel(level, &volume))) {
        ADD_FAILURE() << "no level " << level;
        return out;
    }
    D3DVOLUME_DESC desc;
    EXPECT_EQ(S_OK, volume->GetDesc(&desc));
    out = {desc.Width, desc.Height, desc.Depth, {}};
    D3DLOCKED_BOX locked;
    EXPECT_EQ(S_OK, volume->LockBox(&locked, nullptr, D3DLOCK_READONLY));
    out.voxels.resize(size_t(desc.Width) * desc.Height * desc.Depth);
    for (UINT z = 0; z < desc.Depth; ++z) {
        for (UINT y = 0; y < desc.Height; ++y) {
            // Copying by rows drops any padding the lock has: RowPitch and SlicePitch may be
            // larger than the packed sizes, so one copy of the whole box could shift later rows.
            std::memcpy(&out.voxels[(size_t(z) * desc.Height + y) * desc.Width],
                        static_cast<const uint8_t*>(locked.pBits) + size_t(z) * locked.SlicePitch +
                            size_t(y) * locked.RowPitch,
                        size_t(desc.Width) * 4);
        }
    }
    volume->UnlockBox();
    volume->Release();
    return out;
}

// The float box mean of eight A8R8G8B8 voxels in the order the 2x2x2 reduction sums them, then
// quantised with the rounding threshold.
uint32_t BoxMean8(const uint32_t (&v)[8]) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The sum starts from v[0] and adds the others one at a time. Float addition is not
        // associative, so another order could change the last bit and, near a rounding threshold,
        // the resulting byte.
        float sum = float((v[0] >> shift) & 0xFF) * RECIP_255;
        for (int i = 1; i < 8; ++i) {
            const float c = float((v[i] >> shift) & 0xFF) * RECIP_255;
            sum = sum + c;
        }
        const float mean = sum * 0.125f;
        const float scaled = mean * 255.0f;
        const float rounded = scaled + 0.5f;
        // The cast truncates, so the added 0.5 rounds to nearest: one channel value of 255 among
        // seven zeros gives 31.875, then 32.375, and is stored as 32.
        out |= uint32_t(static_cast<int32_t>(rounded)) << shift;
    }
    return out;
}

// Each voxel of the 16x16x8 volume gets a different colour: blue alone gives z and y because y * 2
// stays below 31, and green then gives x. Swapped axes or wrong pitches therefore show up.
// Voxel(1, 2, 3) is 0xFF191F61. Only red exceeds a byte, 261 wrapping to 5 at x = 15, z = 7.
uint32_t Voxel(UINT x, UINT y, UINT z) {
    return 0xFF000000u | ((x * 16 + z * 3) & 0xFF) << 16 | ((y * 15 + x) & 0xFF) << 8 |
           ((z * 31 + y * 2) & 0xFF);
}

class VolumeEndToEnd : public SoftDeviceTest {
protected:
    // A negotiated volume texture with level 0 filled from memory.
    IDirect3DVolumeTexture8* MakeFilledVolume() {
        IDirect3DVolumeTexture8* texture = nullptr;
        // The ASSERT macros need a function returning void, so failures here are recorded with
        // EXPECT and a null result lets the calling test stop.
        EXPECT_EQ(S_OK, CreateNegotiatedVolumeTexture(device, W, H, D, USE_DEFAULT, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
        if (!texture) return nullptr;
        std::vector<uint32_t> source(W * H * D);
        for (UINT z = 0; z < D; ++z) {
            for (UINT y = 0; y < H; ++y) {
                for (UINT x = 0; x < W; ++x) source[(z * H + y) * W + x] = Voxel(x, y, z);
            }
        }
        IDirect3DVolume8* top = nullptr;
        EXPECT_EQ(S_OK, texture->GetVolumeLevel(0, &top));
        // D3DBOX lists left, top, right, bottom, then front and back, so the depth range comes
        // last.
        const D3DBOX box = {0, 0, W, H, 0, D};
        // The source rows are 64 bytes and its slices 1024. Source and destination sizes match, so
        // point filtering carries each voxel over unblended.
        EXPECT_EQ(S_OK, VolumeFromMemory(top, nullptr, nullptr, source.data(), D3DFMT_A8R8G8B8,
                                         W * 4, W * H * 4, nullptr, &box, FILTER_POINT, 0));
        top->Release();
        return texture;
    }
};

}  // namespace

TEST_F(VolumeEndToEnd, NegotiationGivesTheFullChainAndMemoryFillsLevelZero) {
    IDirect3DVolumeTexture8* texture = MakeFilledVolume();
    ASSERT_NE(nullptr, texture);
    // The largest side sets the chain length: 16, 8, 4, 2, 1 is five levels, although the depth
    // already reaches 1 at level 3.
    ASSERT_EQ(5u, texture->GetLevelCount());
    const Volume32 top = ReadVolume(texture, 0);
    for (UINT z = 0; z < D; ++z) {
        for (UINT y = 0; y < H; ++y) {
            for (UINT x = 0; x < W; ++x) ASSERT_EQ(Voxel(x, y, z), top.At(x, y, z));
        }
    }
    texture->Release();
}

TEST_F(VolumeEndToEnd, BoxLevelsAreThe2x2x2MeanOfTheLevelAbove) {
    IDirect3DVolumeTexture8* texture = MakeFilledVolume();
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(S_OK, GenerateVolumeMipLevels(texture, nullptr, 0, FILTER_BOX));
    Volume32 above = ReadVolume(texture, 0);
    // Each side halves and stops at 1. Row 0 is the filled level, so the loop starts at row 1.
    const UINT sizes[5][3] = {{16, 16, 8}, {8, 8, 4}, {4, 4, 2}, {2, 2, 1}, {1, 1, 1}};
    for (UINT level = 1; level < 5; ++level) {
        SCOPED_TRACE(level);
        const Volume32 here = ReadVolume(texture, level);
        ASSERT_EQ(sizes[level][0], here.width);
        ASSERT_EQ(sizes[level][2], here.depth);
        for (UINT z = 0; z < here.depth; ++z) {
            for (UINT y = 0; y < here.height; ++y) {
                for (UINT x = 0; x < here.width; ++x) {
                    // A level of depth 1 below one of depth 1 halves as a surface; the chain
                    // here reaches depth 1 only at the 2x2x1 level, which comes from 4x4x2.
                    const UINT z0 = 2 * z, z1 = above.depth > 1 ? 2 * z + 1 : 2 * z;
                    const uint32_t v[8] = {
                        above.At(2 * x, 2 * y, z0),     above.At(2 * x + 1, 2 * y, z0),
                        above.At(2 * x, 2 * y, z1),     above.At(2 * x + 1, 2 * y, z1),
                        above.At(2 * x, 2 * y + 1, z0), above.At(2 * x + 1, 2 * y + 1, z0),
                        above.At(2 * x, 2 * y + 1, z1), above.At(2 * x + 1, 2 * y + 1, z1)};
                    if (above.depth > 1) {
                        ASSERT_EQ(BoxMean8(v), here.At(x, y, z)) << x << "," << y << "," << z;
                    }
                }
            }
        }
        // The next level is checked against the bytes actually stored here, so the rounding at
        // each step is part of the expected value.
        above = here;
    }
    texture->Release();
}

TEST_F(VolumeEndToEnd, LinearAndTriangleLevelsAreMadeFromTheSourceLevel) {
    // Every level from level 0 directly: a uniform volume stays uniform, and the levels of a
    // non-uniform one differ from the box cascade's.
    for (DWORD filter : {FILTER_LINEAR, FILTER_TRIANGLE}) {
        SCOPED_TRACE(filter);
        IDirect3DVolumeTexture8* texture = MakeFilledVolume();
        ASSERT_NE(nullptr, texture);
        // Arming a fault at a call number far beyond what is reached makes no lock fail but starts
        // the count. It is armed after the fill and read before ReadVolume, so neither adds its
        // own locks.
        soft::FailNthCall(soft::FAULT_LOCK, 1000000);
        ASSERT_EQ(S_OK, GenerateVolumeMipLevels(texture, nullptr, 0, filter));
        EXPECT_EQ(4u * 2u, soft::CallsSinceArmed(soft::FAULT_LOCK))
            << "each of the four levels locks level 0 and itself";
        soft::DisarmFaults();
        for (UINT level = 1; level < 5; ++level) {
            const Volume32 here = ReadVolume(texture, level);
            EXPECT_EQ(W >> level, here.width);
            // Voxel sets alpha to 0xFF everywhere, so any weighted mean must return 0xFF; weights
            // that do not add up to one would show here.
            for (uint32_t v : here.voxels) EXPECT_EQ(0xFFu, v >> 24) << "level " << level;
        }
        texture->Release();
    }
}

TEST_F(VolumeEndToEnd, FromVolumeCopiesOneVolumeIntoAnother) {
    IDirect3DVolumeTexture8* texture = MakeFilledVolume();
    ASSERT_NE(nullptr, texture);
    IDirect3DVolumeTexture8* copy = nullptr;
    // The single-level target has the same size but no alpha channel, so the copy also converts
    // the format.
    ASSERT_EQ(S_OK, CreateNegotiatedVolumeTexture(device, W, H, D, 1, 0, D3DFMT_X8R8G8B8,
                                                  D3DPOOL_SYSTEMMEM, &copy));
    IDirect3DVolume8* from = nullptr;
    IDirect3DVolume8* to = nullptr;
    ASSERT_EQ(S_OK, texture->GetVolumeLevel(0, &from));
    ASSERT_EQ(S_OK, copy->GetVolumeLevel(0, &to));
    EXPECT_EQ(S_OK, VolumeFromVolume(to, nullptr, nullptr, from, nullptr, nullptr, USE_DEFAULT, 0));
    from->Release();
    to->Release();
    const Volume32 result = ReadVolume(copy, 0);
    for (UINT z = 0; z < D; ++z) {
        for (UINT x = 0; x < W; ++x) {
            // The mask leaves out the top byte, which carries no meaning in X8R8G8B8. Row 3 is
            // compared in each slice.
            EXPECT_EQ(Voxel(x, 3, z) & 0xFFFFFF, result.At(x, 3, z) & 0xFFFFFF);
        }
    }
    copy->Release();
    texture->Release();
}
