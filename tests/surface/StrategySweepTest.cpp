// tests/surface/StrategySweepTest.cpp
// Allocation sweeps through the surface and volume load entry points, one case for each strategy
// of the chain (and for the codecs that cache rows: palette, YUV, DXT, as source and as
// destination): every failed allocation ends in E_FAIL or E_OUTOFMEMORY, or in S_OK with exactly
// the bytes of a clean call, never a crash or a leak; locks are released and no runtime object is
// left alive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixel/PixelRegion.h"
#include "surface/SurfaceLoad.h"
#include "tests/support/FailingAllocator.h"
#include "tests/surface/DeviceSurfaces.h"

namespace {

using surface_test::AllFormatsDeviceTest;
using surface_test::IsUnlocked;

// Adds nothing to the device fixture; it only gives these tests a suite name of their own.
class StrategySweep : public AllFormatsDeviceTest {};

// RowBytes and Rows both depend on this list. A block format left out would be measured in pixels
// instead of blocks.
bool IsBlockFormat(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 ||
           f == D3DFMT_DXT5;
}

// Bytes of one row (of 4x4 blocks for DXT) of a resource of that format.
uint32_t RowBytes(D3DFORMAT f, uint32_t width) {
    // DXT1 must be tested before the general block case, because IsBlockFormat is true for it as
    // well and would give 16 bytes per block instead of 8. Width 5 needs (5 + 3) / 4 = 2 blocks,
    // so 16 bytes.
    if (f == D3DFMT_DXT1) return (width + 3) / 4 * 8;
    if (IsBlockFormat(f)) return (width + 3) / 4 * 16;
    // Two pixels share 4 bytes, so an odd width is rounded up to a whole pair: width 5 takes 3
    // pairs or 12 bytes.
    if (f == D3DFMT_YUY2 || f == D3DFMT_UYVY) return (width + 1) / 2 * 4;
    return width * surface_test::BytesPerPixel(f);
}

// Counts stored rows, not pixel rows: a block format of height 3 has one row and of height 5 has
// two.
uint32_t Rows(D3DFORMAT f, uint32_t height) {
    return IsBlockFormat(f) ? (height + 3) / 4 : height;
}

// Every row of every slice of a lock, without the padding between them.
std::vector<uint8_t> LockedBytes(const uint8_t* bits, uint32_t rowBytes, uint32_t rows,
                                 uint32_t depth, INT pitch, INT slicePitch) {
    std::vector<uint8_t> out;
    for (uint32_t z = 0; z < depth; ++z)
        for (uint32_t y = 0; y < rows; ++y) {
            // Rows are found by pitch but only rowBytes are copied, so the content of the padding
            // cannot make two equal images differ. The casts make the offsets size_t before they
            // are multiplied.
            const uint8_t* row = bits + size_t(z) * slicePitch + size_t(y) * pitch;
            out.insert(out.end(), row, row + rowBytes);
        }
    return out;
}

std::vector<uint8_t> SurfaceBytes(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked = {};
    EXPECT_EQ(S_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    // EXPECT is used because ASSERT cannot return from a function with a result. If the lock
    // failed, the pointer is still null from the initialisation and an empty vector is returned,
    // which does not equal a real image.
    if (!locked.pBits) return {};
    std::vector<uint8_t> out =
        LockedBytes(static_cast<uint8_t*>(locked.pBits), RowBytes(desc.Format, desc.Width),
                    Rows(desc.Format, desc.Height), 1, locked.Pitch, 0);
    surface->UnlockRect();
    return out;
}

std::vector<uint8_t> VolumeBytes(IDirect3DVolume8* volume) {
    D3DVOLUME_DESC desc = {};
    volume->GetDesc(&desc);
    D3DLOCKED_BOX locked = {};
    EXPECT_EQ(S_OK, volume->LockBox(&locked, nullptr, D3DLOCK_READONLY));
    if (!locked.pBits) return {};
    // The depth comes from the volume's own description, so all slices are compared. The slice
    // pitch is needed here, while the surface version passes 0 because it has just one slice.
    std::vector<uint8_t> out =
        LockedBytes(static_cast<uint8_t*>(locked.pBits), RowBytes(desc.Format, desc.Width),
                    Rows(desc.Format, desc.Height), desc.Depth, locked.RowPitch, locked.SlicePitch);
    volume->UnlockBox();
    return out;
}

// A DXT destination keeps the pixels of its edge blocks that lie outside the surface, so each run
// starts from the same cleared resource.
void Clear(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked = {};
    // A failed assertion leaves only this function, not the test that called it, but it does keep
    // the loop from writing through a null pointer.
    ASSERT_EQ(S_OK, surface->LockRect(&locked, nullptr, 0));
    // Goes over stored rows: a 5x3 DXT1 surface has one row of two blocks, and clearing three rows
    // would run past its data. Padding is left alone, as LockedBytes does not read it either.
    for (uint32_t y = 0; y < Rows(desc.Format, desc.Height); ++y)
        std::memset(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, 0,
                    RowBytes(desc.Format, desc.Width));
    surface->UnlockRect();
}

void Clear(IDirect3DVolume8* volume) {
    D3DVOLUME_DESC desc = {};
    volume->GetDesc(&desc);
    D3DLOCKED_BOX locked = {};
    ASSERT_EQ(S_OK, volume->LockBox(&locked, nullptr, 0));
    // Moves by slice pitch and row pitch separately, since a slice may take more room than its
    // rows need.
    for (uint32_t z = 0; z < desc.Depth; ++z)
        for (uint32_t y = 0; y < Rows(desc.Format, desc.Height); ++y)
            std::memset(static_cast<uint8_t*>(locked.pBits) + size_t(z) * locked.SlicePitch +
                            size_t(y) * locked.RowPitch,
                        0, RowBytes(desc.Format, desc.Width));
    volume->UnlockBox();
}

// One load call in full: the source layout, the destination and the filter word. A source depth
// above 1 goes together with a non-zero dd, because only the volume entry point takes a box with
// several slices.
struct SweepCase {
    const char* strategy;
    D3DFORMAT sourceFormat;
    uint32_t sw, sh, sd;
    D3DFORMAT destinationFormat;
    uint32_t dw, dh, dd;  // dd 0: a surface, else a volume of that depth
    DWORD filter;
    D3DCOLOR colorKey;
};

// Source memory of the case: a byte pattern, rows padded by 3 bytes.
struct SourceMemory {
    std::vector<uint8_t> bytes;
    uint32_t pitch, slicePitch;
    PALETTEENTRY palette[256];

    explicit SourceMemory(const SweepCase& c) {
        // The 3 extra bytes make the pitch differ from the row size, so a loader that ignored the
        // pitch would read shifted rows. Five A8R8G8B8 pixels give 5 * 4 + 3 = 23 bytes, and three
        // such rows a slice pitch of 69.
        pitch = RowBytes(c.sourceFormat, c.sw) + 3;
        slicePitch = pitch * Rows(c.sourceFormat, c.sh);
        bytes.resize(size_t(slicePitch) * c.sd);
        // 37 is odd, so the pattern runs through all 256 byte values before it repeats. The cast
        // keeps the low 8 bits.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
        // Red and green alone make all entries distinct. The fourth byte stays between 128 and 255
        // because its top bit is set.
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), uint8_t(i | 0x80)};
    }
};

TEST_F(StrategySweep, EveryStrategyFailsCleanlyAtEveryAllocation) {
    // Opaque black; the cases that name key pass it as the colour key, the others pass 0.
    const D3DCOLOR key = 0xFF000000u;
    const SweepCase cases[] = {
        {"copy same format", D3DFMT_A8R8G8B8, 5, 3, 1, D3DFMT_A8R8G8B8, 5, 3, 0, FILTER_NONE, 0},
        {"copy blocks", D3DFMT_DXT1, 8, 8, 1, D3DFMT_DXT1, 8, 8, 0, FILTER_POINT, 0},
        {"convert same size", D3DFMT_A8R8G8B8, 5, 3, 1, D3DFMT_R5G6B5, 5, 3, 0,
         FILTER_TRIANGLE | FILTER_DITHER, key},
        {"copy unfiltered", D3DFMT_R8G8B8, 5, 3, 1, D3DFMT_A4R4G4B4, 3, 4, 0, FILTER_NONE, key},
        {"point", D3DFMT_X1R5G5B5, 5, 3, 1, D3DFMT_A8R8G8B8, 3, 7, 0, FILTER_POINT, 0},
        {"point, bump map", D3DFMT_V8U8, 5, 3, 1, D3DFMT_Q8W8V8U8, 2, 2, 0, FILTER_POINT, 0},
        {"box 2D, integer", D3DFMT_A8R8G8B8, 6, 4, 1, D3DFMT_A8R8G8B8, 3, 2, 0, FILTER_BOX, 0},
        {"box 2D, float", D3DFMT_A8R8G8B8, 6, 4, 1, D3DFMT_X4R4G4B4, 3, 2, 0,
         FILTER_BOX | FILTER_DITHER, key},
        {"box 3D", D3DFMT_A8R8G8B8, 4, 4, 4, D3DFMT_A8R8G8B8, 2, 2, 2, FILTER_BOX, 0},
        {"linear 2D", D3DFMT_A8R8G8B8, 5, 3, 1, D3DFMT_A8R8G8B8, 7, 4, 0, FILTER_LINEAR, key},
        {"linear 3D", D3DFMT_A8R8G8B8, 3, 3, 3, D3DFMT_R5G6B5, 5, 2, 2,
         FILTER_LINEAR | FILTER_CLAMP_W, 0},
        {"triangle 2D", D3DFMT_A8R8G8B8, 5, 3, 1, D3DFMT_A1R5G5B5, 3, 7, 0,
         FILTER_TRIANGLE | FILTER_CLAMP_U, 0},
        {"triangle 3D", D3DFMT_A8R8G8B8, 3, 3, 3, D3DFMT_A8R8G8B8, 2, 4, 5, FILTER_TRIANGLE, 0},
        {"palette to palette", D3DFMT_P8, 5, 3, 1, D3DFMT_A8P8, 4, 3, 0, FILTER_LINEAR, 0},
        {"YUV to DXT", D3DFMT_YUY2, 6, 5, 1, D3DFMT_DXT5, 6, 5, 0, FILTER_TRIANGLE, 0},
        {"DXT off the block grid", D3DFMT_DXT3, 8, 8, 1, D3DFMT_DXT1, 5, 3, 0, FILTER_POINT, 0},
        {"DXT1 to colour", D3DFMT_DXT1, 16, 16, 1, D3DFMT_A8R8G8B8, 16, 16, 0, FILTER_TRIANGLE, 0},
        {"DXT2 to colour", D3DFMT_DXT2, 8, 4, 1, D3DFMT_R5G6B5, 8, 4, 0, FILTER_POINT, 0},
        {"DXT3 to colour", D3DFMT_DXT3, 8, 4, 1, D3DFMT_X8R8G8B8, 4, 2, 0, FILTER_BOX, 0},
        {"DXT4 to colour", D3DFMT_DXT4, 8, 4, 1, D3DFMT_A8R8G8B8, 8, 4, 0, FILTER_NONE, 0},
        {"DXT5 to colour", D3DFMT_DXT5, 8, 8, 1, D3DFMT_A8R8G8B8, 8, 8, 0, FILTER_LINEAR, 0},
        {"colour to DXT1", D3DFMT_R8G8B8, 8, 8, 1, D3DFMT_DXT1, 8, 8, 0, FILTER_TRIANGLE, 0},
        {"colour to DXT2", D3DFMT_A8R8G8B8, 8, 4, 1, D3DFMT_DXT2, 8, 4, 0, FILTER_POINT, 0},
        {"colour to DXT3", D3DFMT_A8R8G8B8, 8, 4, 1, D3DFMT_DXT3, 8, 4, 0, FILTER_NONE, 0},
        {"colour to DXT4", D3DFMT_A8R8G8B8, 8, 4, 1, D3DFMT_DXT4, 8, 4, 0, FILTER_BOX, 0},
        {"colour to DXT5", D3DFMT_A4R4G4B4, 8, 8, 1, D3DFMT_DXT5, 8, 8, 0, FILTER_LINEAR, 0},
        {"YUY2 to colour", D3DFMT_YUY2, 6, 3, 1, D3DFMT_A8R8G8B8, 6, 3, 0, FILTER_POINT, 0},
        {"UYVY to colour", D3DFMT_UYVY, 6, 3, 1, D3DFMT_R5G6B5, 6, 3, 0, FILTER_TRIANGLE, 0},
        {"colour to YUY2", D3DFMT_R8G8B8, 6, 3, 1, D3DFMT_YUY2, 6, 3, 0, FILTER_NONE, 0},
        {"colour to UYVY", D3DFMT_A8R8G8B8, 6, 3, 1, D3DFMT_UYVY, 6, 3, 0, FILTER_POINT, 0},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.strategy);
        SourceMemory source(c);
        // A ramp of 256 different reds, used when the destination has a palette format and handed
        // over in the other cases too.
        PALETTEENTRY destinationPalette[256];
        for (uint32_t i = 0; i < 256; ++i) destinationPalette[i] = {uint8_t(i), 0, 0, 255};
        Ref<IDirect3DSurface8> surface;
        Ref<IDirect3DVolume8> volume;
        // Just one of the two references is filled. The functions below all choose by dd, so the
        // empty one is not used.
        if (c.dd) {
            MakeVolume(c.dw, c.dh, c.dd, c.destinationFormat, &volume);
        } else {
            MakeSurface(c.dw, c.dh, c.destinationFormat, &surface);
        }
        // The sweep repeats exactly this call. Source memory, palettes and destination are made
        // outside it, so the allocations that fail belong to the load and not to the setup.
        const auto load = [&] {
            if (c.dd) {
                const D3DBOX box = {0, 0, c.sw, c.sh, 0, c.sd};
                return VolumeFromMemory(
                    volume.Get(), destinationPalette, nullptr, source.bytes.data(), c.sourceFormat,
                    source.pitch, source.slicePitch, source.palette, &box, c.filter, c.colorKey);
            }
            const RECT rect = {0, 0, LONG(c.sw), LONG(c.sh)};
            return SurfaceFromMemory(surface.Get(), destinationPalette, nullptr,
                                     source.bytes.data(), c.sourceFormat, source.pitch,
                                     source.palette, &rect, c.filter, c.colorKey);
        };
        const auto written = [&] {
            return c.dd ? VolumeBytes(volume.Get()) : SurfaceBytes(surface.Get());
        };
        const auto unlocked = [&] {
            return c.dd ? IsUnlocked(volume.Get()) : IsUnlocked(surface.Get());
        };
        const auto clear = [&] { c.dd ? Clear(volume.Get()) : Clear(surface.Get()); };
        // The reference run needs the same cleared start as the swept runs, or DXT edge blocks
        // could differ for a reason other than a failed allocation.
        clear();
        ASSERT_EQ(S_OK, load());
        const std::vector<uint8_t> reference = written();
        // Counted after the first load, so an object that this load may have created for good
        // belongs to the baseline and is not taken for a leak.
        const uint64_t live = soft::LiveObjectCount();
        // Removes the reference image. Otherwise a load that returned S_OK without writing would
        // still match it.
        clear();
        const uint64_t failedRuns =
            testing_alloc::SweepAllocationFailures(load, [&](HRESULT hr, uint64_t failedAt) {
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, hr);
                }
                // A failed allocation may be survived, for example when another strategy of the
                // chain takes over, but then the result must be complete. After an error the
                // pixels are not compared, since part of them may have been written.
                if (hr == S_OK) {
                    EXPECT_EQ(reference, written()) << "allocation " << failedAt;
                } else {
                    EXPECT_TRUE(hr == E_FAIL || hr == E_OUTOFMEMORY) << "allocation " << failedAt;
                }
                EXPECT_TRUE(unlocked()) << "allocation " << failedAt;
                // Checked after each run rather than at the end, so the message names the
                // allocation that left an object behind.
                EXPECT_EQ(live, soft::LiveObjectCount()) << "allocation " << failedAt;
                // Must come last: the comparison above still needs the pixels, and the next run
                // must not inherit a partly written image.
                clear();
            });
        EXPECT_GE(failedRuns, 2u);  // at least the two codecs
    }
}

}  // namespace
