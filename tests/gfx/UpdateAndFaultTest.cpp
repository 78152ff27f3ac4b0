// tests/gfx/UpdateAndFaultTest.cpp
// UpdateTexture's copy of every level and its refusals; fault injection of the four kinds of
// call; allocation failures inside the runtime.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/Ref.h"
#include "gfx/soft/SoftRuntime.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/SoftDevice.h"

namespace {

// Both fixtures add nothing to SoftDeviceTest; they only split the tests into two suites, so that
// a gtest filter can pick either group.
class UpdateTexture : public SoftDeviceTest {};
class Faults : public SoftDeviceTest {};

// A byte pattern that differs per face, level, slice, row and byte.
uint8_t PatternByte(uint32_t face, uint32_t level, uint32_t z, uint32_t y, uint32_t x) {
    // The sum wraps modulo 256: face 5, level 2, row 3, byte 15 gives 355 + 74 + 21 + 15 + 1 =
    // 466, stored as 210. Values do repeat inside a surface (byte 7 of row 0 equals byte 0 of row
    // 1), but for the sizes used here the same position in another face or level holds another
    // value. The + 1 keeps the very first byte from being zero, as cleared memory would be.
    return uint8_t(face * 71 + level * 37 + z * 13 + y * 7 + x + 1);
}

// The ASSERT macros return from the function they stand in, so this helper must be void, and a
// failure ends only the helper: the calling test is marked failed but goes on.
void FillSurface(IDirect3DSurface8* s, uint32_t face, uint32_t level, uint32_t bytesPerPixel) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, s->GetDesc(&desc));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, s->LockRect(&locked, nullptr, 0));
    for (uint32_t y = 0; y < desc.Height; ++y) {
        // Rows are Pitch bytes apart, which may be more than their pixels need. The cast to bytes
        // makes the offset count bytes, and any padding behind a row is left alone.
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
        // Width is in pixels: a 16-pixel row of R5G6B5 has 32 bytes to fill.
        for (uint32_t x = 0; x < desc.Width * bytesPerPixel; ++x) {
            row[x] = PatternByte(face, level, 0, y, x);
        }
    }
    // The level has to be unlocked before the caller's UpdateTexture, which refuses a texture with
    // a locked level.
    ASSERT_EQ(D3D_OK, s->UnlockRect());
}

// Expects the pattern of FillSurface in a lockable level.
void ExpectSurface(IDirect3DSurface8* s, uint32_t face, uint32_t level, uint32_t bytesPerPixel) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, s->GetDesc(&desc));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, s->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
        for (uint32_t x = 0; x < desc.Width * bytesPerPixel; ++x) {
            // ASSERT rather than EXPECT, so a bad copy reports its first wrong byte and not every
            // one after it.
            ASSERT_EQ(PatternByte(face, level, 0, y, x), row[x])
                << "face " << face << " level " << level << " y " << y << " byte " << x;
        }
    }
    ASSERT_EQ(D3D_OK, s->UnlockRect());
}

}  // namespace

TEST_F(UpdateTexture, CopiesEveryLevelOfATexture) {
    Ref<IDirect3DTexture8> staging, target;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(16, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, staging.Out()));
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(16, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, target.Out()));
    // A level count of 0 asks for the full chain: 16x4, 8x2, 4x1, 2x1 and 1x1. The loops below
    // rely on these five levels.
    ASSERT_EQ(5u, staging->GetLevelCount());
    for (uint32_t level = 0; level < 5; ++level) {
        Ref<IDirect3DSurface8> s;
        ASSERT_EQ(D3D_OK, staging->GetSurfaceLevel(level, s.Out()));
        // The level number goes into the pattern, so a level copied to the wrong place or left out
        // shows up as wrong bytes.
        FillSurface(s.Get(), 0, level, 2);
    }
    ASSERT_EQ(D3D_OK, device->UpdateTexture(staging.Get(), target.Get()));
    for (uint32_t level = 0; level < 5; ++level) {
        Ref<IDirect3DSurface8> s;
        ASSERT_EQ(D3D_OK, target->GetSurfaceLevel(level, s.Out()));
        // Nothing but UpdateTexture has written to the target, so a matching pattern can only come
        // from the copy.
        ExpectSurface(s.Get(), 0, level, 2);
    }
    // Into the default pool as well; the references are untouched.
    Ref<IDirect3DTexture8> adapter;
    ASSERT_EQ(D3D_OK,
              device->CreateTexture(16, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, adapter.Out()));
    // Only the result is checked here: a default-pool texture made with usage 0 can't be locked to
    // read its bytes.
    EXPECT_EQ(D3D_OK, device->UpdateTexture(staging.Get(), adapter.Get()));
    // The one reference is the Ref's own. A copy that kept hold of either texture would leave 2.
    EXPECT_EQ(1u, softtest::RefCount(staging.Get()));
    EXPECT_EQ(1u, softtest::RefCount(adapter.Get()));
}

TEST_F(UpdateTexture, CopiesEveryFaceOfACubeAndEverySliceOfAVolume) {
    Ref<IDirect3DCubeTexture8> staging, target;
    ASSERT_EQ(D3D_OK, device->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                staging.Out()));
    ASSERT_EQ(D3D_OK,
              device->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, target.Out()));
    // An edge of 4 gives the levels 4, 2 and 1, so six faces make 18 surfaces, each with its own
    // face and level in the pattern.
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < 3; ++level) {
            Ref<IDirect3DSurface8> s;
            ASSERT_EQ(D3D_OK, staging->GetCubeMapSurface(face, level, s.Out()));
            FillSurface(s.Get(), face, level, 4);
        }
    }
    ASSERT_EQ(D3D_OK, device->UpdateTexture(staging.Get(), target.Get()));
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < 3; ++level) {
            Ref<IDirect3DSurface8> s;
            ASSERT_EQ(D3D_OK, target->GetCubeMapSurface(face, level, s.Out()));
            ExpectSurface(s.Get(), face, level, 4);
        }
    }

    // The levels of this volume are 4x2x3, 2x1x1 and 1x1x1: depth halves and rounds down like the
    // other sides, and no side goes below 1.
    Ref<IDirect3DVolumeTexture8> from, to;
    ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(4, 2, 3, 0, 0, D3DFMT_X1R5G5B5, D3DPOOL_SYSTEMMEM,
                                                  from.Out()));
    ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(4, 2, 3, 0, 0, D3DFMT_X1R5G5B5, D3DPOOL_MANAGED,
                                                  to.Out()));
    // One walk serves both filling and checking, because visit gets a reference to the byte. With
    // D3DLOCK_READONLY the visitor must only read through it.
    auto forEachByte = [&](IDirect3DVolumeTexture8* t, DWORD flags, auto visit) {
        for (uint32_t level = 0; level < t->GetLevelCount(); ++level) {
            Ref<IDirect3DVolume8> v;
            ASSERT_EQ(D3D_OK, t->GetVolumeLevel(level, v.Out()));
            D3DVOLUME_DESC desc;
            ASSERT_EQ(D3D_OK, v->GetDesc(&desc));
            D3DLOCKED_BOX box;
            ASSERT_EQ(D3D_OK, v->LockBox(&box, nullptr, flags));
            for (uint32_t z = 0; z < desc.Depth; ++z) {
                for (uint32_t y = 0; y < desc.Height; ++y) {
                    // Both pitches are in bytes: SlicePitch leads from one depth slice to the
                    // next, RowPitch from one row to the next within a slice.
                    uint8_t* row =
                        static_cast<uint8_t*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch;
                    // Two bytes per pixel of X1R5G5B5. The pattern fills the unused top bit too,
                    // so the check expects raw bytes to be copied, not just colours.
                    for (uint32_t x = 0; x < desc.Width * 2; ++x) visit(row[x], level, z, y, x);
                }
            }
            ASSERT_EQ(D3D_OK, v->UnlockBox());
        }
    };
    forEachByte(from.Get(), 0, [](uint8_t& b, uint32_t level, uint32_t z, uint32_t y, uint32_t x) {
        b = PatternByte(0, level, z, y, x);
    });
    ASSERT_EQ(D3D_OK, device->UpdateTexture(from.Get(), to.Get()));
    forEachByte(to.Get(), D3DLOCK_READONLY,
                [](uint8_t& b, uint32_t level, uint32_t z, uint32_t y, uint32_t x) {
                    // This ASSERT returns from the visitor alone. The walk continues, reports each
                    // further wrong byte and still reaches UnlockBox.
                    ASSERT_EQ(PatternByte(0, level, z, y, x), b) << level << " " << z << " " << y;
                });
}

TEST_F(UpdateTexture, RefusesAnythingButASystemMemorySourceOfTheSameShape) {
    auto make = [&](UINT w, UINT h, UINT levels, D3DFORMAT f, D3DPOOL pool) {
        IDirect3DTexture8* t = nullptr;
        // EXPECT, since an ASSERT's bare return wouldn't compile in a lambda that returns a
        // pointer. t starts as null for the case where the create fails.
        EXPECT_EQ(D3D_OK, device->CreateTexture(w, h, levels, 0, f, pool, &t));
        return t;
    };
    Ref<IDirect3DTexture8> source(make(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM));
    Ref<IDirect3DTexture8> managedSource(make(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // Two levels against the four (8, 4, 2, 1) of the source.
    Ref<IDirect3DTexture8> fewerLevels(make(8, 8, 2, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
    // X8R8G8B8 also takes four bytes per pixel, so the refusal has to compare the formats and not
    // just the pixel sizes.
    Ref<IDirect3DTexture8> otherFormat(make(8, 8, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT));
    // The four levels are 8x4, 4x2, 2x1 and 1x1. The count equals that of the 8x8 source, which
    // leaves the size as the only difference.
    Ref<IDirect3DTexture8> otherSize(make(8, 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
    Ref<IDirect3DTexture8> systemTarget(make(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM));
    Ref<IDirect3DTexture8> good(make(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(D3D_OK,
              device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, cube.Out()));
    // A texture of another device.
    Ref<IDirect3DDevice8> other(softtest::CreateHeadlessDevice(direct3d, 8, 8));
    // Matches the source in size, levels and format, so only the owning device can be the reason
    // for the refusal.
    Ref<IDirect3DTexture8> foreign;
    ASSERT_EQ(D3D_OK,
              other->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, foreign.Out()));
    // Each row breaks one rule and otherwise uses matching textures, so a refusal points to that
    // rule. The base type lets a cube stand beside the plain textures.
    const struct {
        const char* why;
        IDirect3DBaseTexture8* from;
        IDirect3DBaseTexture8* to;
    } cases[] = {
        {"no source", nullptr, good.Get()},
        {"no destination", source.Get(), nullptr},
        {"source not in system memory", managedSource.Get(), good.Get()},
        {"destination in system memory", source.Get(), systemTarget.Get()},
        {"fewer levels", source.Get(), fewerLevels.Get()},
        {"another format", source.Get(), otherFormat.Get()},
        {"another size", source.Get(), otherSize.Get()},
        {"another kind", source.Get(), cube.Get()},
        {"another device", source.Get(), foreign.Get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(D3DERR_INVALIDCALL, device->UpdateTexture(c.from, c.to));
    }
    // A locked level refuses the copy.
    D3DLOCKED_RECT locked;
    // Level 3 is the last, the 1x1 one: looking at the top level alone wouldn't notice this lock.
    ASSERT_EQ(D3D_OK, source->LockRect(3, &locked, nullptr, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->UpdateTexture(source.Get(), good.Get()));
    ASSERT_EQ(D3D_OK, source->UnlockRect(3));
    // The same pair is accepted once unlocked, which shows that the lock was the reason and that
    // the refusals above left both textures usable.
    EXPECT_EQ(D3D_OK, device->UpdateTexture(source.Get(), good.Get()));
}

TEST_F(Faults, EachKindFailsExactlyItsNthCall) {
    Ref<IDirect3DTexture8> a, b, c;
    // Counting starts here: the first create passes, the second fails with the given code and the
    // third passes again.
    soft::FailNthCall(soft::FAULT_CREATE, 2, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(D3D_OK,
              device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, a.Out()));
    EXPECT_FALSE(soft::FaultHappened(soft::FAULT_CREATE));
    // A marker that is never dereferenced. It shows that a failed create leaves the output pointer
    // as it was and doesn't even set it to null.
    IDirect3DTexture8* untouched = reinterpret_cast<IDirect3DTexture8*>(0x1);
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY,
              device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &untouched));
    EXPECT_EQ(reinterpret_cast<IDirect3DTexture8*>(0x1), untouched);
    EXPECT_TRUE(soft::FaultHappened(soft::FAULT_CREATE));
    EXPECT_EQ(D3D_OK, device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, b.Out()));
    // The count goes on after the fault: one success, the failure and one more success.
    EXPECT_EQ(3u, soft::CallsSinceArmed(soft::FAULT_CREATE));

    // Kinds count separately, and every entry point of a kind counts.
    soft::FailNthCall(soft::FAULT_LOCK, 2);
    // Both kinds are now armed at once. The get that fails here must not use up one of the two
    // locks.
    soft::FailNthCall(soft::FAULT_GET_LEVEL, 1, D3DERR_NOTAVAILABLE);
    IDirect3DSurface8* s = nullptr;
    EXPECT_EQ(D3DERR_NOTAVAILABLE, a->GetSurfaceLevel(0, &s));
    EXPECT_EQ(nullptr, s);
    ASSERT_EQ(D3D_OK, a->GetSurfaceLevel(0, &s));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(D3D_OK, a->LockRect(1, &locked, nullptr, 0));
    // The second lock since arming: the first went through the texture, this one through its
    // surface. Armed without a code, the fault returns E_OUTOFMEMORY.
    EXPECT_EQ(E_OUTOFMEMORY, s->LockRect(&locked, nullptr, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, s->UnlockRect());  // the failed lock left it unlocked
    EXPECT_EQ(D3D_OK, a->UnlockRect(1));
    s->Release();

    // The injected code is the one a real refusal gives, so the identical call after it has to
    // succeed to show that the textures were not the cause.
    soft::FailNthCall(soft::FAULT_UPDATE, 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DERR_INVALIDCALL, device->UpdateTexture(a.Get(), b.Get()));
    EXPECT_EQ(D3D_OK, device->UpdateTexture(a.Get(), b.Get()));

    // n = 0 disarms and counts nothing.
    soft::FailNthCall(soft::FAULT_CREATE, 0);
    EXPECT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, c.Out()));
    // Zero although a create has just run, and the earlier count of 3 is gone as well.
    EXPECT_EQ(0u, soft::CallsSinceArmed(soft::FAULT_CREATE));
}

TEST_F(Faults, CubeAndVolumeCallsCountAsTheirKind) {
    Ref<IDirect3DCubeTexture8> cube;
    Ref<IDirect3DVolumeTexture8> volume;
    soft::FailNthCall(soft::FAULT_CREATE, 1);
    EXPECT_EQ(E_OUTOFMEMORY,
              device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Out()));
    // Armed anew because a fault fires once; without this the volume would simply be created.
    soft::FailNthCall(soft::FAULT_CREATE, 1);
    EXPECT_EQ(E_OUTOFMEMORY, device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8,
                                                         D3DPOOL_MANAGED, volume.Out()));
    ASSERT_EQ(D3D_OK,
              device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Out()));
    ASSERT_EQ(D3D_OK, device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  volume.Out()));
    soft::FailNthCall(soft::FAULT_GET_LEVEL, 1);
    IDirect3DSurface8* face = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, cube->GetCubeMapSurface(0, 0, &face));
    soft::FailNthCall(soft::FAULT_GET_LEVEL, 1);
    IDirect3DVolume8* level = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, volume->GetVolumeLevel(0, &level));
    // The only get that succeeds, so its reference is the one released by hand at the end.
    ASSERT_EQ(D3D_OK, volume->GetVolumeLevel(0, &level));
    soft::FailNthCall(soft::FAULT_LOCK, 1);
    D3DLOCKED_BOX box;
    EXPECT_EQ(E_OUTOFMEMORY, level->LockBox(&box, nullptr, 0));
    // Succeeds only if the failed lock didn't leave the level marked as locked.
    EXPECT_EQ(D3D_OK, level->LockBox(&box, nullptr, 0));
    EXPECT_EQ(D3D_OK, level->UnlockBox());
    level->Release();
}

TEST_F(Faults, SweepOfACallSequenceLeavesNothingBehind) {
    // A small staging upload, as a library would do it, failed at every create, get and lock.
    auto upload = [&]() -> HRESULT {
        // The Refs release both textures on every early return, which is what brings the live
        // object count back after a failure.
        Ref<IDirect3DTexture8> staging, target;
        HRESULT hr =
            device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, target.Out());
        if (FAILED(hr)) return hr;
        hr = device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, staging.Out());
        if (FAILED(hr)) return hr;
        for (UINT level = 0; level < staging->GetLevelCount(); ++level) {
            Ref<IDirect3DSurface8> s;
            hr = staging->GetSurfaceLevel(level, s.Out());
            if (FAILED(hr)) return hr;
            D3DLOCKED_RECT locked;
            hr = s->LockRect(&locked, nullptr, 0);
            if (FAILED(hr)) return hr;
            // Each level is unlocked before the next step, since UpdateTexture at the end would
            // refuse a locked one.
            s->UnlockRect();
        }
        return device->UpdateTexture(staging.Get(), target.Get());
    };
    // The baseline includes what the fixture already holds, such as its device, so it must be
    // taken before the first upload.
    const uint64_t live = soft::LiveObjectCount();
    for (soft::Fault kind :
         {soft::FAULT_CREATE, soft::FAULT_GET_LEVEL, soft::FAULT_LOCK, soft::FAULT_UPDATE}) {
        SCOPED_TRACE(kind);
        // Indexed by the value of the kind, so the entries must stand in the enum's order: two
        // creates, four gets and four locks for the levels 8, 4, 2 and 1, and one update.
        const uint32_t expectedRuns[] = {2, 4, 4, 1};
        // The callback gets the number of the call that failed, or 0 for the run that went
        // through. The returned count leaves out that clean run: two creates give 2.
        const uint32_t runs = softtest::SweepFaults(kind, upload, [&](HRESULT hr, uint32_t at) {
            EXPECT_EQ(at ? E_OUTOFMEMORY : D3D_OK, hr) << "failed at " << at;
            EXPECT_EQ(live, soft::LiveObjectCount());
        });
        EXPECT_EQ(expectedRuns[kind], runs);
    }
}

TEST_F(Faults, AllocationFailuresInsideTheRuntimeBecomeOutOfMemory) {
    const uint64_t live = soft::LiveObjectCount();
    const uint64_t runs = testing_alloc::SweepAllocationFailures(
        [&] {
            // Starts as null so that the test before Release is valid when the create fails
            // without writing to it.
            IDirect3DCubeTexture8* cube = nullptr;
            const HRESULT hr =
                device->CreateCubeTexture(8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &cube);
            // Released inside the run, so anything the callback still counts above the baseline
            // was left behind by the create.
            if (cube) cube->Release();
            return hr;
        },
        [&](HRESULT hr, uint64_t at) {
            EXPECT_EQ(at ? E_OUTOFMEMORY : D3D_OK, hr) << "failed at " << at;
            EXPECT_EQ(live, soft::LiveObjectCount());
        });
    // A lower bound, since the exact number of allocations depends on the runtime's insides. It
    // catches a sweep that never made anything fail.
    EXPECT_GE(runs, 3u);
    // Devices and runtimes too.
    testing_alloc::SweepAllocationFailures(
        [&] {
            IDirect3D8* d3d = soft::CreateRuntime(soft::DefaultProfile());
            // CreateRuntime reports failure by a null pointer only, so it is turned into the code
            // the callback expects.
            if (!d3d) return E_OUTOFMEMORY;
            D3DPRESENT_PARAMETERS p = softtest::WindowedParameters(16, 16, D3DFMT_R5G6B5);
            IDirect3DDevice8* made = nullptr;
            HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made);
            // A failed CreateDevice leaves no device to release, but the runtime exists by now and
            // has to be released either way.
            if (made) made->Release();
            d3d->Release();
            return hr;
        },
        [&](HRESULT hr, uint64_t at) {
            EXPECT_EQ(at ? E_OUTOFMEMORY : D3D_OK, hr) << "failed at " << at;
            EXPECT_EQ(live, soft::LiveObjectCount());
        });
}
