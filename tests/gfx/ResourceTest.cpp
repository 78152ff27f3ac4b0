// tests/gfx/ResourceTest.cpp
// Textures, cube and volume textures: references, level chains, storage of every format, pitches,
// locks, default-pool refusal and misuse detection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/Ref.h"
#include "gfx/soft/SoftRuntime.h"
#include "gfx/soft/Storage.h"
#include "tests/support/SoftDevice.h"

namespace {

// Drives texture, cube and volume objects through the device's calls and compares reference
// counts, error codes and lock addresses with values worked out by hand. The fixture tests share
// the device that SoftDeviceTest supplies, and the two fixtures differ in the profile behind it.
// The ResourceMisuse tests build a runtime and device of their own, and LevelFill calls the layout
// and fill functions without any device. Live objects and misuse are counted outside the objects
// under test, so the tests read a baseline first and check the difference. A level has to be
// unlocked before its next lock, which fixes the order of many steps.
class Resources : public SoftDeviceTest {};
// Replaces the profile so that the device accepts formats the plain fixture sees refused, such as
// DXT1 in the managed pool. Tests that walk the whole storage table or lock blocks and pixel pairs
// need this one.
class AllFormats : public SoftDeviceTest {
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
};

// Bytes of one row of storage units for a level of the given width, from the format table:
// pixels of 1 to 4 bytes, pairs of pixels in 4 bytes, 4x4 blocks of 8 or 16 bytes.
struct Storage {
    // A unit is the smallest piece a format can address. YUY2 is 4 bytes for 2 x 1 pixels, DXT1 is
    // 8 bytes for 4 x 4, so a 13 pixel wide DXT1 row is 4 units or 32 bytes.
    D3DFORMAT format;
    uint32_t unitBytes, unitWidth, unitHeight;
};
// The sizes are literals, so the row lengths expected below do not depend on the layout code they
// are compared with. A format added to the storage needs a row here to be covered by the pitch
// test.
const Storage STORAGE[] = {
    {D3DFMT_R8G8B8, 3, 1, 1},    {D3DFMT_A8R8G8B8, 4, 1, 1}, {D3DFMT_X8R8G8B8, 4, 1, 1},
    {D3DFMT_R5G6B5, 2, 1, 1},    {D3DFMT_X1R5G5B5, 2, 1, 1}, {D3DFMT_A8P8, 2, 1, 1},
    {D3DFMT_P8, 1, 1, 1},        {D3DFMT_A1R5G5B5, 2, 1, 1}, {D3DFMT_A4R4G4B4, 2, 1, 1},
    {D3DFMT_R3G3B2, 1, 1, 1},    {D3DFMT_A8, 1, 1, 1},       {D3DFMT_A8R3G3B2, 2, 1, 1},
    {D3DFMT_X4R4G4B4, 2, 1, 1},  {D3DFMT_L8, 1, 1, 1},       {D3DFMT_A8L8, 2, 1, 1},
    {D3DFMT_A4L4, 1, 1, 1},      {D3DFMT_V8U8, 2, 1, 1},     {D3DFMT_L6V5U5, 2, 1, 1},
    {D3DFMT_X8L8V8U8, 4, 1, 1},  {D3DFMT_Q8W8V8U8, 4, 1, 1}, {D3DFMT_V16U16, 4, 1, 1},
    {D3DFMT_W11V11U10, 4, 1, 1}, {D3DFMT_UYVY, 4, 2, 1},     {D3DFMT_YUY2, 4, 2, 1},
    {D3DFMT_DXT1, 8, 4, 4},      {D3DFMT_DXT2, 16, 4, 4},    {D3DFMT_DXT3, 16, 4, 4},
    {D3DFMT_DXT4, 16, 4, 4},     {D3DFMT_DXT5, 16, 4, 4},
};

// Rounds up, because a partly used pair or block is still stored whole: 5 pixels in units of 4
// give (5 + 3) / 4 = 2. Zero pixels give zero units; the unit must not be zero.
uint32_t Units(uint32_t pixels, uint32_t unit) {
    return (pixels + unit - 1) / unit;
}

}  // namespace

TEST_F(Resources, EveryGetAddsOneReferenceAndALevelKeepsItsTextureAlive) {
    // The fixture's own objects are already alive at this point, so the checks below are relative
    // to this count.
    const uint64_t live = soft::LiveObjectCount();
    IDirect3DTexture8* texture = nullptr;
    // Zero levels asks for the full chain, here 16, 8, 4, 2, 1. The five levels do not show up in
    // the live count, which rises by one for the whole texture.
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    EXPECT_EQ(live + 1, soft::LiveObjectCount());
    EXPECT_EQ(1u, softtest::RefCount(texture));
    EXPECT_EQ(2u, softtest::RefCount(device));  // the texture holds its device

    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(2, &level));
    EXPECT_EQ(1u, softtest::RefCount(level));
    // One reference is the caller's, the other is held on behalf of the level that was just handed
    // out.
    EXPECT_EQ(2u, softtest::RefCount(texture));
    IDirect3DSurface8* again = nullptr;
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(2, &again));
    // The same level is the same object each time, so the second get raises the level's own count
    // and leaves the texture's alone.
    EXPECT_EQ(level, again);
    EXPECT_EQ(2u, softtest::RefCount(level));
    EXPECT_EQ(2u, softtest::RefCount(texture));  // one for all references on the level
    again->Release();

    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(D3D_OK, level->GetDevice(&owner));
    EXPECT_EQ(device, owner);
    // Three holders: the fixture, the texture, and the reference that GetDevice just added, which
    // the caller has to release.
    EXPECT_EQ(3u, softtest::RefCount(device));
    owner->Release();
    ASSERT_EQ(D3D_OK, texture->GetDevice(&owner));
    owner->Release();

    // Releasing the texture first: the level still works and keeps it alive.
    EXPECT_EQ(1u, texture->Release());
    // The caller has given up the texture, yet nothing was destroyed: the reference taken for the
    // level is now the last one on it.
    EXPECT_EQ(live + 1, soft::LiveObjectCount());
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, level->GetDesc(&desc));
    // Level 2 of a 16 wide texture: 16 >> 2 = 4.
    EXPECT_EQ(4u, desc.Width);
    // Dropping the last reference on the level also drops the one it held on the texture, so the
    // texture goes here and, with it, its reference on the device.
    EXPECT_EQ(0u, level->Release());
    EXPECT_EQ(live, soft::LiveObjectCount());
    EXPECT_EQ(1u, softtest::RefCount(device));
}

// Repeats the counting rules for the other two containers and checks the first index past each
// end.
TEST_F(Resources, CubeFacesAndVolumeLevelsCountReferencesTheSameWay) {
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(D3D_OK,
              device->CreateCubeTexture(8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, cube.Out()));
    // An edge of 8 gives the levels 8, 4, 2, 1.
    EXPECT_EQ(4u, cube->GetLevelCount());
    EXPECT_EQ(DWORD(D3DRTYPE_CUBETEXTURE), cube->GetType());
    Ref<IDirect3DSurface8> face3, face5;
    ASSERT_EQ(D3D_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, face3.Out()));
    ASSERT_EQ(D3D_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, face5.Out()));
    EXPECT_NE(face3.Get(), face5.Get());
    // Two different faces are held, and each adds one reference to the cube on top of the
    // caller's.
    EXPECT_EQ(3u, softtest::RefCount(cube.Get()));
    IDirect3DSurface8* none = nullptr;
    // Faces run from 0 to 5 and levels from 0 to 3, so 6 and 4 are the first invalid values. The
    // output pointer must stay as it was, which the null check after both calls confirms.
    EXPECT_EQ(D3DERR_INVALIDCALL, cube->GetCubeMapSurface(6, 0, &none));
    EXPECT_EQ(D3DERR_INVALIDCALL, cube->GetCubeMapSurface(0, 4, &none));
    EXPECT_EQ(nullptr, none);

    Ref<IDirect3DVolumeTexture8> volume;
    // The longest edge sets the length of the chain: 8 x 4 x 2 needs four levels before the 8
    // reaches 1.
    ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(8, 4, 2, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                                  volume.Out()));
    EXPECT_EQ(4u, volume->GetLevelCount());
    EXPECT_EQ(DWORD(D3DRTYPE_VOLUMETEXTURE), volume->GetType());
    Ref<IDirect3DVolume8> level;
    ASSERT_EQ(D3D_OK, volume->GetVolumeLevel(3, level.Out()));
    EXPECT_EQ(2u, softtest::RefCount(volume.Get()));
    D3DVOLUME_DESC desc;
    ASSERT_EQ(D3D_OK, level->GetDesc(&desc));
    // At level 3 the shifts give 8 >> 3 = 1, 4 >> 3 = 0 and 2 >> 3 = 0; each edge is held at 1
    // once it would fall to zero.
    EXPECT_EQ(1u, desc.Width);
    EXPECT_EQ(1u, desc.Height);
    EXPECT_EQ(1u, desc.Depth);
    EXPECT_EQ(D3DFMT_A4R4G4B4, desc.Format);
    EXPECT_EQ(DWORD(D3DRTYPE_VOLUME), desc.Type);
    EXPECT_EQ(DWORD(D3DPOOL_MANAGED), desc.Pool);
    IDirect3DVolume8* noVolume = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, volume->GetVolumeLevel(4, &noVolume));
}

TEST_F(Resources, LevelChainsHalveDownToOne) {
    // A level count of 0 asks for the full chain, whose length follows the longest edge: 5 x 3
    // goes 5, 2, 1 for three levels, and 8 x 4 x 16 goes 16, 8, 4, 2, 1 for five. Any other count
    // is taken as given, as in the 256 x 128 row that stops at three. A depth of 1 selects the
    // plain texture path.
    const struct {
        uint32_t w, h, d, levels, expectedLevels;
    } cases[] = {
        {256, 128, 1, 0, 9}, {5, 3, 1, 0, 3},  {1, 1, 1, 0, 1},
        {256, 128, 1, 3, 3}, {8, 4, 16, 0, 5}, {3, 1, 1, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d << " " << c.levels);
        if (c.d == 1) {
            Ref<IDirect3DTexture8> t;
            ASSERT_EQ(D3D_OK, device->CreateTexture(c.w, c.h, c.levels, 0, D3DFMT_X8R8G8B8,
                                                    D3DPOOL_MANAGED, t.Out()));
            ASSERT_EQ(c.expectedLevels, t->GetLevelCount());
            for (uint32_t i = 0; i < c.expectedLevels; ++i) {
                D3DSURFACE_DESC desc;
                ASSERT_EQ(D3D_OK, t->GetLevelDesc(i, &desc));
                // Halving rounds down and stops at 1. For 5 x 3, level 1 is 2 x 1 and level 2 is 1
                // x 1, since 3 >> 2 is 0.
                EXPECT_EQ(std::max(1u, c.w >> i), desc.Width);
                EXPECT_EQ(std::max(1u, c.h >> i), desc.Height);
                EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
                EXPECT_EQ(DWORD(D3DRTYPE_SURFACE), desc.Type);
            }
            D3DSURFACE_DESC desc;
            // One past the last level is refused, also for the row with three levels, where the
            // sizes could have been halved further.
            EXPECT_EQ(D3DERR_INVALIDCALL, t->GetLevelDesc(c.expectedLevels, &desc));
        } else {
            Ref<IDirect3DVolumeTexture8> t;
            ASSERT_EQ(D3D_OK,
                      device->CreateVolumeTexture(c.w, c.h, c.d, c.levels, 0, D3DFMT_X8R8G8B8,
                                                  D3DPOOL_MANAGED, t.Out()));
            ASSERT_EQ(c.expectedLevels, t->GetLevelCount());
            for (uint32_t i = 0; i < c.expectedLevels; ++i) {
                D3DVOLUME_DESC desc;
                ASSERT_EQ(D3D_OK, t->GetLevelDesc(i, &desc));
                EXPECT_EQ(std::max(1u, c.w >> i), desc.Width);
                EXPECT_EQ(std::max(1u, c.h >> i), desc.Height);
                EXPECT_EQ(std::max(1u, c.d >> i), desc.Depth);
            }
        }
    }
}

TEST_F(Resources, CreationRefusesWhatTheAdapterCannotHold) {
    // Each row is meant to fail for the reason it names, so its other values should stay
    // acceptable. For example, 4 x 4 has a chain of three levels and the row asks for four, and
    // the managed render target uses a format that passes below in the default pool.
    const struct {
        const char* why;
        UINT w, h, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    } cases[] = {
        {"zero width", 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"zero height", 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"wider than the adapter", 4097, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"taller than the adapter", 4, 4097, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"more levels than the chain", 4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"format not accepted", 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED},
        {"format not accepted in system memory", 4, 4, 1, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM},
        {"no such format", 4, 4, 1, 0, D3DFMT_D16, D3DPOOL_SCRATCH},
        {"no such pool", 4, 4, 1, 0, D3DFMT_A8R8G8B8, 4},
        {"unknown usage", 4, 4, 1, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
        {"render target outside the adapter", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
         D3DPOOL_MANAGED},
        {"render target format not accepted", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
         D3DPOOL_DEFAULT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A marker that is no real object shows whether a refused call writes to its output. It is
        // kept in a raw pointer because nothing may ever call Release on it.
        IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(0x1);
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  device->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t));
        EXPECT_EQ(reinterpret_cast<IDirect3DTexture8*>(0x1), t);
    }
    // The boundaries that pass, and scratch memory holding a format the adapter refuses.
    Ref<IDirect3DTexture8> t;
    // 4096 is the largest edge, one below the 4097 refused above. The next call asks for exactly
    // the three levels that 4 x 4 has.
    EXPECT_EQ(D3D_OK,
              device->CreateTexture(4096, 1, 0, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, t.Out()));
    EXPECT_EQ(D3D_OK, device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t.Out()));
    // Scratch takes the DXT1 that the managed pool refused above, even at 5 x 5, which does not
    // fill whole blocks.
    EXPECT_EQ(D3D_OK, device->CreateTexture(5, 5, 1, 0, D3DFMT_DXT1, D3DPOOL_SCRATCH, t.Out()));
    EXPECT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                            D3DPOOL_DEFAULT, t.Out()));
    Ref<IDirect3DVolumeTexture8> v;
    // Volume edges have a smaller limit than plain textures: 512 passes as a width, 513 fails as a
    // depth.
    EXPECT_EQ(D3D_OK, device->CreateVolumeTexture(512, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  v.Out()));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateVolumeTexture(1, 1, 513, 1, 0, D3DFMT_A8R8G8B8,
                                                              D3DPOOL_MANAGED, v.Out()));
    // Usage, format and pool are the ones that just passed for a plain texture, so it is the
    // volume that cannot be a render target.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                          D3DPOOL_DEFAULT, v.Out()));
    Ref<IDirect3DCubeTexture8> cube;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateCubeTexture(0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Out()));
}

TEST_F(AllFormats, EveryFormatIsStoredInUnitsWithPitchesBeyondTheRow) {
    for (const Storage& s : STORAGE) {
        SCOPED_TRACE(testing::Message() << "format " << s.format);
        // The sizes fall on both sides of the pair and block boundaries. The height is size + 1,
        // so width and height round up differently: at size 4 a DXT level is one block wide and
        // two block rows high.
        for (uint32_t size : {1u, 2u, 3u, 4u, 5u, 17u}) {
            SCOPED_TRACE(size);
            Ref<IDirect3DTexture8> t;
            ASSERT_EQ(D3D_OK, device->CreateTexture(size, size + 1, 1, 0, s.format, D3DPOOL_MANAGED,
                                                    t.Out()));
            D3DLOCKED_RECT whole;
            ASSERT_EQ(D3D_OK, t->LockRect(0, &whole, nullptr, 0));
            // For 17 pixels, DXT1 gives 5 blocks x 8 = 40 bytes and YUY2 gives 9 pairs x 4 = 36.
            const uint32_t rowBytes = Units(size, s.unitWidth) * s.unitBytes;
            // Strictly greater, because padding has to follow each row. With a pitch equal to the
            // row length, a write past the end would land in the next row unnoticed.
            EXPECT_GT(uint32_t(whole.Pitch), rowBytes);
            // Every unit of every row is writable (ASan and the guard check watch the rest).
            for (uint32_t row = 0; row < Units(size + 1, s.unitHeight); ++row) {
                // The fill stops at rowBytes and steps by the pitch. Filling whole pitches would
                // overwrite the padding and be counted as misuse.
                std::memset(static_cast<uint8_t*>(whole.pBits) + row * whole.Pitch, 0x5A, rowBytes);
            }
            EXPECT_EQ(D3D_OK, t->UnlockRect(0));

            Ref<IDirect3DVolumeTexture8> v;
            ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(size, 2, 3, 1, 0, s.format,
                                                          D3DPOOL_SYSTEMMEM, v.Out()));
            Ref<IDirect3DVolume8> level;
            ASSERT_EQ(D3D_OK, v->GetVolumeLevel(0, level.Out()));
            D3DLOCKED_BOX box;
            ASSERT_EQ(D3D_OK, level->LockBox(&box, nullptr, 0));
            EXPECT_GT(uint32_t(box.RowPitch), rowBytes);
            // The slices are padded as well, so the distance between them exceeds the rows they
            // contain. A height of 2 is one row of blocks for DXT and two rows for the other
            // formats.
            EXPECT_GT(uint32_t(box.SlicePitch), uint32_t(box.RowPitch) * Units(2, s.unitHeight));
            for (uint32_t z = 0; z < 3; ++z) {
                for (uint32_t row = 0; row < Units(2, s.unitHeight); ++row) {
                    std::memset(
                        static_cast<uint8_t*>(box.pBits) + z * box.SlicePitch + row * box.RowPitch,
                        0x5A, rowBytes);
                }
            }
            EXPECT_EQ(D3D_OK, level->UnlockBox());
        }
    }
}

TEST_F(AllFormats, RectAndBoxLocksPointAtTheirFirstUnit) {
    // The offsets are counted in units, not pixels. DXT1 at left 8, top 4 is block column 2 in
    // block row 1, so one pitch plus 2 x 8 = 16 bytes. YUY2 at left 4, top 3 is pair 2 in row 3,
    // so three pitches plus 2 x 4 = 8 bytes.
    const struct {
        D3DFORMAT format;
        RECT rect;
        uint32_t expectedOffsetInPitches, expectedOffsetBytes;  // rows of units, bytes
    } cases[] = {
        {D3DFMT_A8R8G8B8, {3, 2, 5, 7}, 2, 12}, {D3DFMT_R8G8B8, {1, 1, 2, 2}, 1, 3},
        {D3DFMT_L8, {7, 0, 8, 1}, 0, 7},        {D3DFMT_YUY2, {4, 3, 6, 4}, 3, 8},
        {D3DFMT_DXT1, {8, 4, 12, 8}, 1, 16},    {D3DFMT_DXT5, {4, 8, 8, 12}, 2, 16},
        {D3DFMT_DXT3, {12, 12, 13, 13}, 3, 48},  // ends at the level's edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        Ref<IDirect3DTexture8> t;
        ASSERT_EQ(D3D_OK,
                  device->CreateTexture(13, 13, 1, 0, c.format, D3DPOOL_SYSTEMMEM, t.Out()));
        D3DLOCKED_RECT whole, part;
        // This lock only fetches the base address and pitch. It must be released before the next
        // one, since a level takes one lock at a time; the address is then compared but not
        // written through. The comparison relies on the storage staying in place between locks.
        ASSERT_EQ(D3D_OK, t->LockRect(0, &whole, nullptr, D3DLOCK_READONLY));
        ASSERT_EQ(D3D_OK, t->UnlockRect(0));
        ASSERT_EQ(D3D_OK, t->LockRect(0, &part, &c.rect, 0));
        EXPECT_EQ(whole.Pitch, part.Pitch);
        EXPECT_EQ(static_cast<uint8_t*>(whole.pBits) + c.expectedOffsetInPitches * whole.Pitch +
                      c.expectedOffsetBytes,
                  part.pBits);
        ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    }

    Ref<IDirect3DVolumeTexture8> v;
    ASSERT_EQ(D3D_OK,
              device->CreateVolumeTexture(8, 8, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, v.Out()));
    Ref<IDirect3DVolume8> level;
    ASSERT_EQ(D3D_OK, v->GetVolumeLevel(0, level.Out()));
    D3DLOCKED_BOX whole, part;
    ASSERT_EQ(D3D_OK, level->LockBox(&whole, nullptr, 0));
    ASSERT_EQ(D3D_OK, level->UnlockBox());
    // The fields are left, top, right, bottom, front, back. Front 2 skips two slices, top 4 skips
    // one row of blocks, and left 4 skips one block of 8 bytes.
    const D3DBOX box = {4, 4, 8, 8, 2, 3};
    ASSERT_EQ(D3D_OK, level->LockBox(&part, &box, 0));
    EXPECT_EQ(static_cast<uint8_t*>(whole.pBits) + 2 * whole.SlicePitch + whole.RowPitch + 8,
              part.pBits);
    EXPECT_EQ(whole.RowPitch, part.RowPitch);
    EXPECT_EQ(whole.SlicePitch, part.SlicePitch);
    ASSERT_EQ(D3D_OK, level->UnlockBox());
}

TEST_F(AllFormats, LocksRefuseBadRegionsSecondLocksAndTheDefaultPool) {
    Ref<IDirect3DTexture8> t;
    // Sizes that leave a partial last unit: 13 pixels end in a block with one used column and row,
    // and the 7 wide pair format below ends in half a pair. Regions may stop there although they
    // do not end on a unit boundary.
    ASSERT_EQ(D3D_OK, device->CreateTexture(13, 13, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, t.Out()));
    Ref<IDirect3DTexture8> yuv;
    ASSERT_EQ(D3D_OK, device->CreateTexture(7, 2, 1, 0, D3DFMT_UYVY, D3DPOOL_MANAGED, yuv.Out()));
    Ref<IDirect3DTexture8> plain;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, plain.Out()));
    // Starts must lie on a unit boundary; ends must lie on one or on the edge of the level. So 12
    // to 13 is accepted on the 13 wide level, while a bottom of 6 is not. An empty rectangle is
    // accepted even at the far corner, 8, 8.
    const struct {
        const char* why;
        IDirect3DTexture8* texture;
        RECT rect;
        HRESULT result;
    } cases[] = {
        {"block rect starts off a block", t.Get(), {2, 0, 4, 4}, D3DERR_INVALIDCALL},
        {"block rect ends off a block", t.Get(), {0, 0, 4, 6}, D3DERR_INVALIDCALL},
        {"block rect ends at the edge", t.Get(), {12, 8, 13, 13}, D3D_OK},
        {"pair rect starts off a pair", yuv.Get(), {1, 0, 2, 1}, D3DERR_INVALIDCALL},
        {"pair rect ends at the odd edge", yuv.Get(), {6, 0, 7, 2}, D3D_OK},
        {"right beyond the width", plain.Get(), {0, 0, 9, 1}, D3DERR_INVALIDCALL},
        {"right at the width", plain.Get(), {0, 0, 8, 1}, D3D_OK},
        {"bottom beyond the height", plain.Get(), {0, 7, 1, 9}, D3DERR_INVALIDCALL},
        {"inverted", plain.Get(), {3, 0, 2, 1}, D3DERR_INVALIDCALL},
        {"negative", plain.Get(), {-1, 0, 2, 1}, D3DERR_INVALIDCALL},
        {"empty at the far corner", plain.Get(), {8, 8, 8, 8}, D3D_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Pitch 7 is a marker: a refused lock must leave the structure untouched.
        D3DLOCKED_RECT locked = {7, nullptr};
        EXPECT_EQ(c.result, c.texture->LockRect(0, &locked, &c.rect, 0));
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(D3D_OK, c.texture->UnlockRect(0));
        } else {
            EXPECT_EQ(7, locked.Pitch);
            // Refusing the unlock shows that the failed lock did not leave the level locked.
            EXPECT_EQ(D3DERR_INVALIDCALL, c.texture->UnlockRect(0));
        }
    }

    // A second lock of a locked level is refused, through either interface.
    Ref<IDirect3DSurface8> level;
    // The surface and the texture's level 0 share one lock state, so a lock taken through one
    // blocks the other.
    ASSERT_EQ(D3D_OK, plain->GetSurfaceLevel(0, level.Out()));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, level->LockRect(&locked, nullptr, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, level->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    EXPECT_EQ(D3DERR_INVALIDCALL, plain->LockRect(0, &locked, nullptr, 0));
    EXPECT_EQ(D3D_OK, level->UnlockRect());
    EXPECT_EQ(D3DERR_INVALIDCALL, level->UnlockRect());
    // The texture was created with a single level, so index 1 does not exist.
    EXPECT_EQ(D3DERR_INVALIDCALL, plain->LockRect(1, &locked, nullptr, 0));
    // The level is unlocked again by now, so the refusal comes from the missing output structure
    // and not from an earlier lock.
    EXPECT_EQ(D3DERR_INVALIDCALL, level->LockRect(nullptr, nullptr, 0));

    // Default-pool memory is never locked, in any kind of texture.
    Ref<IDirect3DTexture8> adapter;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, adapter.Out()));
    EXPECT_EQ(D3DERR_INVALIDCALL, adapter->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    Ref<IDirect3DSurface8> adapterLevel;
    // The full chain of an 8 x 8 texture ends at level 3, so this checks that the pool rule
    // reaches the last level too.
    ASSERT_EQ(D3D_OK, adapter->GetSurfaceLevel(3, adapterLevel.Out()));
    EXPECT_EQ(D3DERR_INVALIDCALL, adapterLevel->LockRect(&locked, nullptr, 0));
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, adapterLevel->GetDesc(&desc));
    EXPECT_EQ(DWORD(D3DPOOL_DEFAULT), desc.Pool);
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(D3D_OK,
              device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, cube.Out()));
    Ref<IDirect3DSurface8> face;
    ASSERT_EQ(D3D_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, face.Out()));
    EXPECT_EQ(D3DERR_INVALIDCALL, face->LockRect(&locked, nullptr, 0));
    Ref<IDirect3DVolumeTexture8> volume;
    ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                  volume.Out()));
    Ref<IDirect3DVolume8> slab;
    ASSERT_EQ(D3D_OK, volume->GetVolumeLevel(0, slab.Out()));
    D3DLOCKED_BOX box;
    EXPECT_EQ(D3DERR_INVALIDCALL, slab->LockBox(&box, nullptr, 0));
    // Front 3 is inside the depth of 4, back 5 is beyond it. The managed volume below is used so
    // that the pool cannot be the cause of the refusal.
    const D3DBOX outside = {0, 0, 1, 1, 3, 5};
    Ref<IDirect3DVolumeTexture8> managed;
    ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  managed.Out()));
    ASSERT_EQ(D3D_OK, managed->GetVolumeLevel(0, slab.Out()));
    EXPECT_EQ(D3DERR_INVALIDCALL, slab->LockBox(&box, &outside, 0));
}

TEST_F(Resources, LockedMemoryKeepsWhatWasWritten) {
    Ref<IDirect3DTexture8> t;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, t.Out()));
    D3DLOCKED_RECT locked;
    // Left 1, top 2: the two values written through the partial lock are pixels 1 and 2 of row 2,
    // which is where the full lock below looks for them.
    const RECT rect = {1, 2, 3, 3};
    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, &rect, 0));
    static_cast<uint16_t*>(locked.pBits)[0] = 0x1234;
    static_cast<uint16_t*>(locked.pBits)[1] = 0xABCD;
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    // Rows are a pitch apart, which is more than the 8 bytes of four pixels, so the row is found
    // by the pitch and then just its own 8 bytes are copied.
    const uint8_t* row2 = static_cast<const uint8_t*>(locked.pBits) + 2 * locked.Pitch;
    uint16_t pixels[4];
    std::memcpy(pixels, row2, sizeof pixels);
    EXPECT_EQ(0x1234, pixels[1]);
    EXPECT_EQ(0xABCD, pixels[2]);
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
}

// With the lock checks off (as the benchmarks run) the same writes go uncounted; turned back
// on, the checks count again.
TEST(ResourceMisuse, LockChecksCanBeTurnedOff) {
    Ref<IDirect3D8> d3d(soft::CreateRuntime(soft::DefaultProfile()));
    Ref<IDirect3DDevice8> device(softtest::CreateHeadlessDevice(d3d.Get(), 8, 8));
    Ref<IDirect3DTexture8> t;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t.Out()));
    D3DLOCKED_RECT locked;
    // The count may already be above zero from other tests, so it is compared as a difference.
    const uint64_t misuse = soft::MisuseCount();

    // The switch is not tied to one device, so it has to be turned on again for whatever runs
    // afterwards.
    soft::EnableLockChecks(false);
    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    // Flipping a bit changes the byte whatever it held; storing a constant might leave it as it
    // was and give the check nothing to find.
    static_cast<uint8_t*>(locked.pBits)[0] ^= 1;
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    soft::EnableLockChecks(true);
    EXPECT_EQ(misuse, soft::MisuseCount());

    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    static_cast<uint8_t*>(locked.pBits)[0] ^= 1;
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    // Exactly one more: the write made while the checks were off is not reported late.
    EXPECT_EQ(misuse + 1, soft::MisuseCount());
}

// Outside the fixture: these provoke the misuse the fixture would report.
TEST(ResourceMisuse, WritesIntoPaddingOrThroughReadOnlyLocksAndOverReleasesAreCounted) {
    const uint64_t live = soft::LiveObjectCount();
    Ref<IDirect3D8> d3d(soft::CreateRuntime(soft::DefaultProfile()));
    Ref<IDirect3DDevice8> device(softtest::CreateHeadlessDevice(d3d.Get(), 8, 8));
    Ref<IDirect3DTexture8> t;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t.Out()));
    D3DLOCKED_RECT locked;
    uint64_t misuse = soft::MisuseCount();

    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, 0));
    // Four pixels of 4 bytes fill bytes 0 to 15, so index 16 is the first byte of padding.
    static_cast<uint8_t*>(locked.pBits)[16] = 0;  // one byte past the 4-pixel row
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    // The expected count is advanced inside the macro, which evaluates each argument once. Every
    // provoked misuse below adds exactly one in the same way.
    EXPECT_EQ(++misuse, soft::MisuseCount());
    // The padding is restored, so an honest lock afterwards adds nothing.
    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, 0));
    static_cast<uint8_t*>(locked.pBits)[15] = 0;
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    EXPECT_EQ(misuse, soft::MisuseCount());

    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    // The first byte of the last row: the comparison for read-only locks has to cover the contents
    // to the end, not just the first row.
    static_cast<uint8_t*>(locked.pBits)[locked.Pitch * 3] ^= 1;
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    EXPECT_EQ(++misuse, soft::MisuseCount());

    // A raw pointer, since the test releases once more than it has references.
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(D3D_OK, t->GetSurfaceLevel(0, &level));
    EXPECT_EQ(0u, level->Release());
    // The texture is still held by t and keeps the level's memory alive, so the extra call reaches
    // a valid object. It returns 0 again and is counted, and the texture's own count stays at 1.
    EXPECT_EQ(0u, level->Release());
    EXPECT_EQ(++misuse, soft::MisuseCount());
    EXPECT_EQ(1u, softtest::RefCount(t.Get()));

    // Released by hand because the live count is read before the destructors would run. Reaching
    // the baseline also shows that the extra release did not upset the teardown.
    t.Reset();
    device.Reset();
    d3d.Reset();
    EXPECT_EQ(live, soft::LiveObjectCount());
}

// A new level is filled in one pass; it must hold exactly what filling it with the guard pattern
// and then writing the contents fill over every row would leave.
TEST(LevelFill, OnePassEqualsGuardThenRows) {
    // Edges around the pair and block boundaries, combined as widths and heights with one and
    // three slices, give 72 layouts for each format.
    const uint32_t sizes[] = {1, 2, 3, 4, 5, 17};
    for (uint32_t f = 0; f < soft::STORABLE_FORMAT_COUNT; ++f) {
        for (uint32_t w : sizes) {
            for (uint32_t h : sizes) {
                for (uint32_t d : {1u, 3u}) {
                    soft::LevelLayout layout;
                    ASSERT_TRUE(
                        soft::ComputeLevelLayout(soft::STORABLE_FORMATS[f], w, h, d, 0, &layout));
                    // The reference starts as guard bytes throughout. The loops then overwrite the
                    // used part of each row, so what remains is the padding after rows and after
                    // slices.
                    std::vector<uint8_t> expected(size_t(layout.bytes), soft::PADDING_FILL);
                    for (uint32_t z = 0; z < layout.depth; ++z) {
                        for (uint32_t row = 0; row < layout.rows; ++row) {
                            // A row starts at z * slicePitch + row * pitch, and rows are counted
                            // in units, so a 5 high DXT level has two of them.
                            std::memset(&expected[size_t(z) * layout.slicePitch +
                                                  size_t(row) * layout.pitch],
                                        soft::CONTENTS_FILL, layout.rowBytes);
                        }
                    }
                    // Starts from a different byte so that a place the fill skips stands out, as
                    // long as neither fill value is 0x11. The comparison covers the whole buffer,
                    // padding included.
                    std::vector<uint8_t> filled(size_t(layout.bytes), 0x11);
                    soft::FillNewLevel(layout, filled.data());
                    ASSERT_EQ(expected, filled)
                        << "format " << f << " " << w << "x" << h << "x" << d;
                }
            }
        }
    }
}
