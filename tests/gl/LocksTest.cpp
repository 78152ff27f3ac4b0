// tests/gl/LocksTest.cpp
// Locks and uploads: what an unlock sends to OpenGL (the whole level first, then the locked
// rectangle; whole blocks for DXT; nothing after a read-only lock), pitches, the default pool,
// UpdateTexture, cube faces and volume slices, the texture name, and failures that hand nothing
// back.
#include <string>
#include "pixel/Negotiation.h"
#include "pixel/PixelRegion.h"
#include "tests/gl/GlFixture.h"
#include "texture/TextureFromFile.h"

namespace {

// Most of these tests work one way: a lock is filled with a computed pattern, the unlock or
// UpdateTexture carries it to OpenGL, and ReadGlLevel brings it back to be compared with the same
// pattern built without padding. The two helpers must therefore keep one formula; a change to one
// alone fails tests whose uploads are right. Callers give the size in storage units, so for DXT a
// row is a row of blocks and its bytes are blocks times block size.
class GlLocksTest : public GlTest {
protected:
    // Fills a locked surface: byte x of row y is seed + 3x + 7y.
    static void Fill(const D3DLOCKED_RECT& locked, uint32_t rowBytes, uint32_t rows, uint8_t seed) {
        // Rows are stepped by the pitch, but only rowBytes of each are written, so the padding
        // keeps whatever it held. Since the pattern changes along both axes, an upload that took
        // the pitch for the row length would come back skewed and not match.
        for (uint32_t y = 0; y < rows; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch;
            for (uint32_t x = 0; x < rowBytes; ++x) row[x] = uint8_t(seed + 3 * x + 7 * y);
        }
    }
    // The pattern as ReadGlLevel returns it, each row starting right after the last. Both sides
    // wrap at 256 through the same cast: seed 200, x 15, y 3 gives 200 + 45 + 21 = 266, stored as
    // 10.
    static std::vector<uint8_t> Expected(uint32_t rowBytes, uint32_t rows, uint8_t seed) {
        std::vector<uint8_t> out(size_t(rowBytes) * rows);
        for (uint32_t y = 0; y < rows; ++y) {
            for (uint32_t x = 0; x < rowBytes; ++x)
                out[y * rowBytes + x] = uint8_t(seed + 3 * x + 7 * y);
        }
        return out;
    }
};

// The pitches in this table all equal the row's bytes rounded up to a multiple of 8, plus 8. Five
// A8R8G8B8 pixels are 20 bytes, rounded to 24, pitch 32; two DXT5 blocks are 32 bytes already,
// pitch 40.
TEST_F(GlLocksTest, PitchesFollowTheSoftwareRulesAndUnlockUploadsThem) {
    // R8G8B8 rows of 3 x 7 = 21 bytes: a pitch of 32 that no whole number of pixels fills.
    const struct {
        D3DFORMAT format;
        UINT width, height;
        INT pitch;
    } cases[] = {
        {D3DFMT_R8G8B8, 7, 5, 32}, {D3DFMT_A8R8G8B8, 5, 3, 32}, {D3DFMT_R5G6B5, 3, 4, 16},
        {D3DFMT_L8, 1, 1, 16},     {D3DFMT_DXT1, 6, 6, 24},     {D3DFMT_DXT5, 8, 4, 40},
        {D3DFMT_V16U16, 2, 2, 16}, {D3DFMT_V8U8, 5, 2, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        Ref<IDirect3DTexture8> t;
        ASSERT_EQ(D3D_OK, device->CreateTexture(c.width, c.height, 1, 0, c.format, D3DPOOL_MANAGED,
                                                t.Out()));
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, 0));
        EXPECT_EQ(c.pitch, locked.Pitch);
        const gl::StorageUnit* unit = gl::FindStorageUnit(c.format);
        // Partly covered blocks count as whole ones: DXT1 at 6 x 6 gives (6 + 3) / 4 = 2 blocks of
        // 8 bytes, so 16 bytes a row and 2 rows. For the other formats a unit is one pixel and the
        // rounding changes nothing.
        const uint32_t rowBytes = (c.width + unit->width - 1) / unit->width * unit->bytes;
        const uint32_t rows = (c.height + unit->height - 1) / unit->height;
        Fill(locked, rowBytes, rows, 11);
        ASSERT_EQ(D3D_OK, t->UnlockRect(0));
        EXPECT_EQ(Expected(rowBytes, rows, 11), ReadGlLevel(t.Get(), c.format, 0, 0));
    }
}

TEST_F(GlLocksTest, LaterLocksUploadOnlyTheirRectangleAndReadOnlyLocksNothing) {
    Ref<IDirect3DTexture8> t;
    ASSERT_EQ(D3D_OK, device->CreateTexture(8, 8, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, t.Out()));
    D3DLOCKED_RECT locked;
    // The first unlock sends the whole level, so it has to be over before the rectangle is tested;
    // otherwise the stray byte written below would be sent along with it.
    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, 0));
    Fill(locked, 8, 8, 0);
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));

    // Bytes written outside the locked rectangle stay where they are until they are locked.
    std::vector<uint8_t> expected = Expected(8, 8, 0);
    // Kept past the unlock on purpose, to write outside the next locked rectangle. This relies on
    // the level's memory staying in place between locks, which the pointer comparison below
    // confirms.
    uint8_t* base = static_cast<uint8_t*>(locked.pBits);
    // Right and bottom are exclusive, so this is bytes 2 to 4 of row 3. In the lock they start at
    // 3 pitches + 2, in the packed copy at 3 * 8 + 2 = 26.
    const RECT rect = {2, 3, 5, 4};
    D3DLOCKED_RECT part;
    ASSERT_EQ(D3D_OK, t->LockRect(0, &part, &rect, 0));
    EXPECT_EQ(base + 3 * locked.Pitch + 2, part.pBits);
    base[0] = 0xEE;  // outside: not sent
    for (int x = 0; x < 3; ++x) {
        static_cast<uint8_t*>(part.pBits)[x] = uint8_t(0xA0 + x);
        expected[3 * 8 + 2 + x] = uint8_t(0xA0 + x);
    }
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    EXPECT_EQ(expected, ReadGlLevel(t.Get(), D3DFMT_L8, 0, 0));

    ASSERT_EQ(D3D_OK, t->LockRect(0, &part, nullptr, D3DLOCK_READONLY));
    static_cast<uint8_t*>(part.pBits)[9] = 0x55;  // a misuse that must not reach OpenGL
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    // The 0xEE from before still sits in the level's memory, inside this full-level lock. Had the
    // read-only unlock sent anything, it would show at byte 0, where the expected data still has
    // 0.
    EXPECT_EQ(expected, ReadGlLevel(t.Get(), D3DFMT_L8, 0, 0));
    // The lock was already released, so a second unlock has nothing to end and is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, t->UnlockRect(0));
}

TEST_F(GlLocksTest, DxtLocksAreWholeBlocks) {
    Ref<IDirect3DTexture8> t;
    ASSERT_EQ(D3D_OK, device->CreateTexture(12, 10, 1, 0, D3DFMT_DXT3, D3DPOOL_MANAGED, t.Out()));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, 0));
    // 12 x 10 pixels are 3 blocks across and (10 + 3) / 4 = 3 down; at 16 bytes a block, a row of
    // blocks is 48 bytes.
    Fill(locked, 48, 3, 1);
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    // The first rectangle starts at x = 1, inside a block. The second starts on a block corner but
    // ends at x = 7, which is neither a multiple of 4 nor the level's width of 12.
    const RECT inside = {1, 0, 4, 4}, ragged = {4, 4, 7, 8};
    EXPECT_EQ(D3DERR_INVALIDCALL, t->LockRect(0, &locked, &inside, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, t->LockRect(0, &locked, &ragged, 0));
    // The last row of blocks ends at the level's edge, 2 rows into it.
    const RECT edge = {4, 8, 12, 10};
    ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, &edge, 0));
    std::vector<uint8_t> expected = Expected(48, 3, 1);
    // The rectangle is 8 pixels wide and lies in one row of blocks, so its data is 2 blocks, 32
    // bytes in a run. In the packed copy it begins after two full rows and one block: 2 * 48 + 16
    // = 112.
    for (int i = 0; i < 32; ++i) {
        static_cast<uint8_t*>(locked.pBits)[i] = uint8_t(0xC0 + i);
        expected[2 * 48 + 16 + i] = uint8_t(0xC0 + i);
    }
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    EXPECT_EQ(expected, ReadGlLevel(t.Get(), D3DFMT_DXT3, 0, 0));
}

TEST_F(GlLocksTest, DefaultPoolIsFilledThroughUpdateTexture) {
    Ref<IDirect3DTexture8> staging, target;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(6, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, staging.Out()));
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(6, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, target.Out()));
    // Asking for 0 levels makes the whole chain, each side halved and rounded down but not below
    // 1: 6 x 4, 3 x 2, 1 x 1.
    ASSERT_EQ(3u, staging->GetLevelCount());
    EXPECT_EQ(0u, gl::TextureName(staging.Get()));
    EXPECT_NE(0u, gl::TextureName(target.Get()));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(D3DERR_INVALIDCALL, target->LockRect(0, &locked, nullptr, 0));
    const uint32_t widths[] = {6, 3, 1}, heights[] = {4, 2, 1};
    for (UINT level = 0; level < 3; ++level) {
        ASSERT_EQ(D3D_OK, staging->LockRect(level, &locked, nullptr, 0));
        // Seeds 0, 50 and 100 set the levels apart, so a level copied into the wrong place would
        // not match.
        Fill(locked, widths[level] * 4, heights[level], uint8_t(level * 50));
        ASSERT_EQ(D3D_OK, staging->UnlockRect(level));
    }
    ASSERT_EQ(D3D_OK, device->UpdateTexture(staging.Get(), target.Get()));
    for (UINT level = 0; level < 3; ++level) {
        EXPECT_EQ(Expected(widths[level] * 4, heights[level], uint8_t(level * 50)),
                  ReadGlLevel(target.Get(), D3DFMT_A8R8G8B8, 0, level));
    }
    // Only system memory to the adapter's pools, and only between equal textures.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->UpdateTexture(target.Get(), staging.Get()));
    // Same size, format and pool as the target that was accepted; only the level count differs, 1
    // against the staging texture's 3, and that alone is enough for a refusal.
    Ref<IDirect3DTexture8> other;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(6, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, other.Out()));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->UpdateTexture(staging.Get(), other.Get()));
}

TEST_F(GlLocksTest, CubeFacesAndVolumeSlicesReachTheirTargets) {
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(D3D_OK,
              device->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, cube.Out()));
    for (UINT face = 0; face < 6; ++face) {
        Ref<IDirect3DSurface8> surface;
        ASSERT_EQ(D3D_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, surface.Out()));
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, surface->LockRect(&locked, nullptr, 0));
        Fill(locked, 16, 4, uint8_t(face * 40));
        ASSERT_EQ(D3D_OK, surface->UnlockRect());
    }
    // Reading starts only once all six faces are written. A face sent to the wrong target would
    // overwrite another or be overwritten, which a read straight after each unlock could miss.
    for (UINT face = 0; face < 6; ++face) {
        EXPECT_EQ(Expected(16, 4, uint8_t(face * 40)),
                  ReadGlLevel(cube.Get(), D3DFMT_X8R8G8B8, face, 0))
            << "face " << face;
    }

    Ref<IDirect3DVolumeTexture8> volume;
    ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(3, 2, 4, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED,
                                                  volume.Out()));
    Ref<IDirect3DVolume8> level;
    ASSERT_EQ(D3D_OK, volume->GetVolumeLevel(0, level.Out()));
    D3DLOCKED_BOX box;
    ASSERT_EQ(D3D_OK, level->LockBox(&box, nullptr, 0));
    // Nine bytes a row give a pitch of 24 by the same rule as for surfaces. The slice pitch is 72,
    // three such rows for a slice only 2 rows high, so slices must be stepped by SlicePitch and
    // not by height times RowPitch.
    EXPECT_EQ(24, box.RowPitch);
    EXPECT_EQ(72, box.SlicePitch);
    std::vector<uint8_t> expected;
    for (int z = 0; z < 4; ++z) {
        // Presents one slice as a locked surface so that Fill can serve volumes too. The expected
        // slices are joined in z order, the order in which OpenGL returns a 3D image.
        const D3DLOCKED_RECT slice = {box.RowPitch,
                                      static_cast<uint8_t*>(box.pBits) + z * box.SlicePitch};
        Fill(slice, 9, 2, uint8_t(z * 60));
        const std::vector<uint8_t> rows = Expected(9, 2, uint8_t(z * 60));
        expected.insert(expected.end(), rows.begin(), rows.end());
    }
    ASSERT_EQ(D3D_OK, level->UnlockBox());
    EXPECT_EQ(expected, ReadGlLevel(volume.Get(), D3DFMT_R8G8B8, 0, 0));
}

TEST_F(GlLocksTest, RefusedArgumentsMakeNothing) {
    IDirect3DTexture8* t = nullptr;
    D3DCAPS8 caps;
    device->GetDeviceCaps(&caps);
    // One more than the limit the device reports, so the case holds on drivers with different
    // limits.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateTexture(caps.MaxTextureWidth + 1, 4, 1, 0,
                                                        D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &t));
    // A 4 x 4 texture has only three levels, 4, 2 and 1; a fourth is refused rather than cut down.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET,
                                                        D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t));
    EXPECT_EQ(nullptr, t);
    // Scratch memory holds what the driver refuses, and has no OpenGL texture.
    Ref<IDirect3DTexture8> scratch;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_SCRATCH, scratch.Out()));
    EXPECT_EQ(0u, gl::TextureName(scratch.Get()));
}

// An OpenGL allocation that fails at creation fails the call with D3DERR_OUTOFVIDEOMEMORY and
// hands nothing out. An upload that fails at an unlock fails the unlock; the library does not
// look at that result, so the level is sent again, whole, before the texture is next used: the
// texture TextureFromFileExA hands back is whole whichever upload failed.
TEST_F(GlLocksTest, FailedAllocationsHandBackNothingHalfMade) {
    IDirect3DTexture8* t = nullptr;
    gl::FailNthAllocation(1);
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY,
              device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
    EXPECT_EQ(nullptr, t);

    const std::string picture = std::string(TESSARY_SOURCE_DIR) + "/Images/Ship.bmp";
    auto load = [&](IDirect3DTexture8** out) {
        return TextureFromFileExA(device.Get(), picture.c_str(), 32, 32, 0, 0, D3DFMT_DXT1,
                                  D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr, nullptr,
                                  out);
    };
    gl::FailNthAllocation(0);
    Ref<IDirect3DTexture8> intact;
    ASSERT_EQ(D3D_OK, load(intact.Out()));
    // Taken while the intact texture is alive, so it is part of the count. After the failed load
    // the number must be the same again, which also covers objects made on the way to the failure.
    const uint64_t before = gl::LiveObjectCount();
    gl::FailNthAllocation(1);
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, load(&t));
    EXPECT_EQ(nullptr, t);
    EXPECT_EQ(before, gl::LiveObjectCount());
    // Allocation 1 is the texture's creation, which fails the call as shown above. The numbers 2
    // to 7 then match the six levels of a 32 x 32 chain, and a failure there must still leave a
    // complete texture.
    for (uint32_t n = 2; n <= 7; ++n) {
        gl::FailNthAllocation(n);
        Ref<IDirect3DTexture8> made;
        ASSERT_EQ(D3D_OK, load(made.Out())) << "allocation " << n;
        // Cleared before the levels are read, so that sending the missed level again and reading
        // it back meet no failure still pending.
        gl::FailNthAllocation(0);
        // Levels of 32, 16, 8, 4, 2 and 1 pixels; the last two are smaller than a block but still
        // hold one whole DXT1 block of 8 bytes.
        for (UINT level = 0; level < 6; ++level) {
            EXPECT_EQ(ReadGlLevel(intact.Get(), D3DFMT_DXT1, 0, level),
                      ReadGlLevel(made.Get(), D3DFMT_DXT1, 0, level))
                << "allocation " << n << ", level " << level;
        }
    }

    Ref<IDirect3DTexture8> staging, target;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, staging.Out()));
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_DEFAULT, target.Out()));
    // Set only after both textures exist, so the failure falls inside UpdateTexture, which must
    // report it to its caller. TearDown clears the setting.
    gl::FailNthAllocation(1);
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, device->UpdateTexture(staging.Get(), target.Get()));
}

}  // namespace

TEST_F(GlLocksTest, AProgramReachesATextureInTheContextItMakesCurrent) {
    Ref<IDirect3DTexture8> texture;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Out()));
    const GLuint name = gl::TextureName(texture.Get());
    ASSERT_NE(0u, name);
    // A second runtime has a context of its own, current once it is made.
    Ref<IDirect3DDevice8> other;
    ASSERT_EQ(D3D_OK, gl::CreateHeadlessDevice(8, 8, other.Out()));
    // Texture names belong to a context, and the second device's is current at this point. Without
    // this switch the raw OpenGL calls below would look the name up in the wrong context.
    ASSERT_TRUE(gl::MakeContextCurrent(device.Get()));
    EXPECT_EQ(GL_TRUE, glIsTexture(name));
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    // Another context could use the same number for a texture of its own; the width of 4 ties the
    // name to the texture made here.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(4, width);
    EXPECT_FALSE(gl::MakeContextCurrent(nullptr));
    other.Reset();
}
