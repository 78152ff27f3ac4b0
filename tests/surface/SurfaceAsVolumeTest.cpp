// tests/surface/SurfaceAsVolumeTest.cpp
// A surface load is a volume load of depth 1: from memory and from another level, into packed,
// block and pair formats, whole or into a rectangle, with every filter, a surface and a volume of
// one slice end up with the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixel/FilterWord.h"
#include "surface/SurfaceLoad.h"
#include "tests/surface/DeviceSurfaces.h"

namespace {

using surface_test::AllFormatsDeviceTest;

// An empty subclass, so that the test gets a suite name of its own on the device fixture.
class SurfaceAsVolume : public AllFormatsDeviceTest {};

// Both sizes are odd and leave a margin around the source box used below, so a loader that ignored
// the offset would pick up other pixels.
constexpr uint32_t SOURCE_WIDTH = 13, SOURCE_HEIGHT = 11;

// Red and green are masked so that they cannot spill into the next channel. Alpha needs no mask,
// as its excess bits fall off the top: 326 << 24 keeps 70. Blue needs none because x ^ y is at
// most 15 here, and 15 * 17 = 255.
uint32_t Pattern(uint32_t x, uint32_t y) {
    return (x * 23 + y * 5) << 24 | (x * 41 & 0xFF) << 16 | (y * 37 & 0xFF) << 8 | (x ^ y) * 17;
}

// Every byte of a locked level, its rows of pixels or of 4x4 blocks.
std::vector<uint8_t> LockedBytes(const void* bits, INT pitch, uint32_t rows) {
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    // Takes the full pitch, padding included, so the comparison also requires both resources to
    // have the same pitch and the same padding bytes.
    return std::vector<uint8_t>(p, p + size_t(pitch) * rows);
}

// DXT1 is the one block format in the list of this test. Another one would have to be added here,
// or Bytes would read past the end of the lock: a height of 8 is stored as 2 rows.
uint32_t StoredRows(D3DFORMAT format, uint32_t height) {
    return format == D3DFMT_DXT1 ? (height + 3) / 4 : height;
}

std::vector<uint8_t> Bytes(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked = {};
    EXPECT_EQ(S_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    const std::vector<uint8_t> out =
        LockedBytes(locked.pBits, locked.Pitch, StoredRows(desc.Format, desc.Height));
    surface->UnlockRect();
    return out;
}

// Reads only the first slice and does not need the slice pitch, which is enough because the
// volumes here have depth 1.
std::vector<uint8_t> Bytes(IDirect3DVolume8* volume) {
    D3DVOLUME_DESC desc = {};
    volume->GetDesc(&desc);
    D3DLOCKED_BOX locked = {};
    EXPECT_EQ(S_OK, volume->LockBox(&locked, nullptr, D3DLOCK_READONLY));
    const std::vector<uint8_t> out =
        LockedBytes(locked.pBits, locked.RowPitch, StoredRows(desc.Format, desc.Height));
    volume->UnlockBox();
    return out;
}

// Drops front and back. Deriving the rectangle from the box ensures that the surface and the
// volume load are given the same area.
RECT RectOf(const D3DBOX& box) {
    return {LONG(box.Left), LONG(box.Top), LONG(box.Right), LONG(box.Bottom)};
}

TEST_F(SurfaceAsVolume, MemoryAndLevelLoadsWriteTheBytesOfAOneSliceVolume) {
    std::vector<uint32_t> memory(SOURCE_WIDTH * SOURCE_HEIGHT);
    for (uint32_t i = 0; i < memory.size(); ++i) {
        // Rebuilds column and row from the running index: i = 14 is pixel (1, 1), as a row has 13
        // pixels.
        memory[i] = Pattern(i % SOURCE_WIDTH, i / SOURCE_WIDTH);
    }
    // Selects 11x8 pixels. They go to 8x8 or to 4x4, so the width changes in both areas and the
    // filters have work to do.
    const D3DBOX sourceBox = {1, 2, 12, 10, 0, 1};
    const RECT sourceRect = RectOf(sourceBox);
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4L4, D3DFMT_DXT1,
                                 D3DFMT_YUY2};
    const DWORD filters[] = {FILTER_NONE,
                             FILTER_POINT,
                             FILTER_LINEAR | FILTER_DITHER,
                             FILTER_TRIANGLE,
                             FILTER_BOX | FILTER_CLAMP_ALL,
                             USE_DEFAULT};
    const struct {
        const char* why;
        // When this is set, box is ignored and the loads get a null destination area.
        bool whole;
        D3DBOX box;  // block and pair aligned, so that every format takes it
    } areas[] = {{"whole level", true, {}}, {"a rectangle", false, {4, 2, 8, 6, 0, 1}}};

    Ref<IDirect3DSurface8> sourceSurface;
    Ref<IDirect3DVolume8> sourceVolume;
    MakeSurface(SOURCE_WIDTH, SOURCE_HEIGHT, D3DFMT_A8R8G8B8, &sourceSurface);
    MakeVolume(SOURCE_WIDTH, SOURCE_HEIGHT, 1, D3DFMT_A8R8G8B8, &sourceVolume);
    const RECT all = {0, 0, LONG(SOURCE_WIDTH), LONG(SOURCE_HEIGHT)};
    const D3DBOX allBox = {0, 0, SOURCE_WIDTH, SOURCE_HEIGHT, 0, 1};
    // Puts the same pixels into both source levels, unfiltered and at the same size and format.
    // Without this the comparison of the level loads would mix in differences between the sources.
    ASSERT_EQ(S_OK,
              SurfaceFromMemory(sourceSurface.Get(), nullptr, nullptr, memory.data(),
                                D3DFMT_A8R8G8B8, SOURCE_WIDTH * 4, nullptr, &all, FILTER_NONE, 0));
    ASSERT_EQ(S_OK,
              VolumeFromMemory(sourceVolume.Get(), nullptr, nullptr, memory.data(), D3DFMT_A8R8G8B8,
                               SOURCE_WIDTH * 4, 0, nullptr, &allBox, FILTER_NONE, 0));

    // Five formats, six filters and two areas make 60 combinations, each compared once from memory
    // and once from a level.
    for (const D3DFORMAT format : formats) {
        for (const DWORD filter : filters) {
            for (const auto& area : areas) {
                SCOPED_TRACE(testing::Message() << "format " << format << ", filter 0x" << std::hex
                                                << filter << ", " << area.why);
                const RECT rect = RectOf(area.box);
                const RECT* destinationRect = area.whole ? nullptr : &rect;
                const D3DBOX* destinationBox = area.whole ? nullptr : &area.box;

                Ref<IDirect3DSurface8> surface;
                Ref<IDirect3DVolume8> volume;
                // The pair is made anew for each load. With a rectangle, the bytes around it enter
                // the comparison too, so both resources have to start out alike.
                MakeSurface(8, 8, format, &surface);
                MakeVolume(8, 8, 1, format, &volume);
                ASSERT_EQ(S_OK, SurfaceFromMemory(surface.Get(), nullptr, destinationRect,
                                                  memory.data(), D3DFMT_A8R8G8B8, SOURCE_WIDTH * 4,
                                                  nullptr, &sourceRect, filter, 0));
                ASSERT_EQ(S_OK, VolumeFromMemory(volume.Get(), nullptr, destinationBox,
                                                 memory.data(), D3DFMT_A8R8G8B8, SOURCE_WIDTH * 4,
                                                 0, nullptr, &sourceBox, filter, 0));
                // The two results are compared with each other and not with stored values: the
                // test shows that the paths agree, not which pixels are right.
                EXPECT_EQ(Bytes(surface.Get()), Bytes(volume.Get())) << "from memory";

                // New resources again, so that the image of the memory load cannot hide a level
                // load that wrote nothing or too little.
                MakeSurface(8, 8, format, &surface);
                MakeVolume(8, 8, 1, format, &volume);
                ASSERT_EQ(S_OK,
                          SurfaceFromSurface(surface.Get(), nullptr, destinationRect,
                                             sourceSurface.Get(), nullptr, &sourceRect, filter, 0));
                ASSERT_EQ(S_OK,
                          VolumeFromVolume(volume.Get(), nullptr, destinationBox,
                                           sourceVolume.Get(), nullptr, &sourceBox, filter, 0));
                EXPECT_EQ(Bytes(surface.Get()), Bytes(volume.Get())) << "from a level";
            }
        }
    }
}

}  // namespace
