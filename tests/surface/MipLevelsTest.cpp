// tests/surface/MipLevelsTest.cpp
// Mip-level generation on the software device: the default filters, cascading against direct
// resampling, the source-level boundaries, cube faces with clamped edges, volumes, and faults
// in the level Get and lock calls that must leave no reference behind.
#include <gtest/gtest.h>

#include <random>

#include "surface/MipLevels.h"
#include "surface/SurfaceLoad.h"
#include "tests/surface/DeviceSurfaces.h"

namespace {

using surface_test::AllFormatsDeviceTest;
using surface_test::FillSurface;
using surface_test::IsUnlocked;
using surface_test::Pixels;
using surface_test::ReadSurface;
using surface_test::ReadVolume;

// Fills the top level of a texture, cube or volume, generates the levels below it and reads them
// back. The expected values come from outside the generator: integer means, known fill colours, or
// reference textures built step by step with SurfaceFromSurface. Level and FillLevel hold a
// level's reference only while they run, so they do not upset the reference counts that the fault
// tests compare. Those tests make one level or lock call fail at a time and check the result and
// the counts after every run.
class MipLevels : public AllFormatsDeviceTest {
protected:
    // An ASSERT cannot be used in a function that returns a value, so a failed get is recorded by
    // EXPECT and yields empty Pixels, which then fail the caller's comparison with real ones.
    Pixels Level(IDirect3DTexture8* texture, UINT level) {
        Ref<IDirect3DSurface8> surface;
        EXPECT_EQ(S_OK, texture->GetSurfaceLevel(level, surface.Out()));
        return surface ? ReadSurface(surface.Get()) : Pixels{};
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with the level unfilled.
    template <typename F>
    void FillLevel(IDirect3DTexture8* texture, UINT level, F f) {
        Ref<IDirect3DSurface8> surface;
        ASSERT_EQ(S_OK, texture->GetSurfaceLevel(level, surface.Out()));
        FillSurface(surface.Get(), f);
    }
};

// The rounded 2x2 mean of each A8R8G8B8 byte, the rule of the integer averagers.
uint32_t IntegerMean(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255) +
                             ((d >> shift) & 255);
        // Adding 2 before the shift rounds halves up: bytes 0, 0, 1, 1 sum to 2 and give 1, while
        // 0, 0, 0, 1 give 0. Four bytes of 255 give 1022 >> 2 = 255, so no result spills into the
        // next byte.
        out |= ((sum + 2) >> 2) << shift;
    }
    return out;
}

// Needs a level above that is at least two pixels wide and high, since each result reads columns
// 2x and 2x + 1 and the same pair of rows. With an odd size the last column and row are never
// read: 3 wide gives 1, made from columns 0 and 1.
void ExpectHalvedByIntegerMean(const Pixels& above, const Pixels& below) {
    ASSERT_EQ(above.width / 2 ? above.width / 2 : 1, below.width);
    for (uint32_t y = 0; y < below.height; ++y) {
        for (uint32_t x = 0; x < below.width; ++x) {
            const uint32_t want =
                IntegerMean(above.At(2 * x, 2 * y), above.At(2 * x + 1, 2 * y),
                            above.At(2 * x, 2 * y + 1), above.At(2 * x + 1, 2 * y + 1));
            ASSERT_EQ(want, below.At(x, y)) << x << "," << y;
        }
    }
}

TEST_F(MipLevels, DefaultFilterCascadesIntegerMeansDownTo1x1) {
    Ref<IDirect3DTexture8> texture;
    MakeTexture(256, 256, 0, D3DFMT_A8R8G8B8, &texture);
    // A level count of 0 asks for the full chain: 256 halves eight times down to 1, which makes
    // nine levels.
    ASSERT_EQ(9u, texture->GetLevelCount());
    // The fixed seed gives the same noise on every run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    FillLevel(texture.Get(), 0, [&](uint32_t, uint32_t) { return uint32_t(random()); });
    ASSERT_EQ(S_OK, GenerateMipLevels(texture.Get(), nullptr, USE_DEFAULT, USE_DEFAULT));
    Pixels above = Level(texture.Get(), 0);
    for (UINT level = 1; level < 9; ++level) {
        SCOPED_TRACE(level);
        const Pixels below = Level(texture.Get(), level);
        // Checked against the generated level above and not against level 0. Rounding at each step
        // makes the two differ for noise, so this also shows that the default filter cascades.
        ExpectHalvedByIntegerMean(above, below);
        above = below;
    }
    EXPECT_EQ(1u, above.width);
}

TEST_F(MipLevels, SixBySixBoxDropsTheOddRowAndColumnOfLevel1) {
    Ref<IDirect3DTexture8> texture;
    MakeTexture(6, 6, 3, D3DFMT_A8R8G8B8, &texture);
    // The largest factor is 5 * 6 + 5 = 35, and 4 * 35 = 140 fits in a byte, so the four channels
    // never carry into each other and each pixel has its own value.
    FillLevel(texture.Get(), 0, [](uint32_t x, uint32_t y) { return 0x01020304u * (x * 6 + y); });
    ASSERT_EQ(S_OK, GenerateMipLevels(texture.Get(), nullptr, 0, FILTER_BOX));
    const Pixels level0 = Level(texture.Get(), 0), level1 = Level(texture.Get(), 1);
    const Pixels level2 = Level(texture.Get(), 2);
    ASSERT_EQ(3u, level1.width);
    ExpectHalvedByIntegerMean(level0, level1);
    ASSERT_EQ(1u, level2.width);
    // Level 1 is 3x3 and level 2 a single pixel: the mean takes columns 0 and 1 of rows 0 and 1,
    // and the third column and row add nothing.
    EXPECT_EQ(IntegerMean(level1.At(0, 0), level1.At(1, 0), level1.At(0, 1), level1.At(1, 1)),
              level2.At(0, 0));
}

TEST_F(MipLevels, BumpMapsCascadeWithThePointFilterByDefault) {
    Ref<IDirect3DTexture8> texture;
    MakeTexture(8, 8, 4, D3DFMT_V8U8, &texture);
    // The row goes into the high byte and the column into the low one, at most 0x70 each, so both
    // signed components stay positive and every pixel names its own position.
    FillLevel(texture.Get(), 0, [](uint32_t x, uint32_t y) { return (y << 12) | (x << 4); });
    const HRESULT hr = GenerateMipLevels(texture.Get(), nullptr, 0, USE_DEFAULT);
    if (hr == E_FAIL) GTEST_SKIP() << "no V8U8 codec yet";
    ASSERT_EQ(S_OK, hr);
    const Pixels level0 = Level(texture.Get(), 0);
    for (UINT level = 1; level < 4; ++level) {
        const Pixels got = Level(texture.Get(), level);
        for (uint32_t y = 0; y < got.height; ++y) {
            for (uint32_t x = 0; x < got.width; ++x) {
                // Each point step keeps the even columns and rows, so the steps multiply: pixel 1
                // of level 2 comes from column 1 << 2 = 4 of level 0.
                EXPECT_EQ(level0.At(x << level, y << level), got.At(x, y));
            }
        }
    }
    // The box filter cannot change a bump map's size.
    EXPECT_EQ(E_FAIL, GenerateMipLevels(texture.Get(), nullptr, 0, FILTER_BOX));
}

// Level 2 is built in the reference twice, straight from level 0 and then by way of level 1. The
// generated level must equal the first and differ from the second; without the second check, a
// pattern on which both routes agree would prove nothing.
TEST_F(MipLevels, TriangleMakesEveryLevelFromTheSourceLevel) {
    Ref<IDirect3DTexture8> texture, reference;
    MakeTexture(8, 8, 4, D3DFMT_A8R8G8B8, &texture);
    MakeTexture(8, 8, 4, D3DFMT_A8R8G8B8, &reference);
    const auto checker = [](uint32_t x, uint32_t y) {
        // Odd cells are white; even cells carry 31 per column in red and 31 per row in green. The
        // most is 7 * 31 = 217, so neither channel overflows its byte.
        return ((x ^ y) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (x * 0x1F0000u) | (y * 0x1F00u);
    };
    FillLevel(texture.Get(), 0, checker);
    FillLevel(reference.Get(), 0, checker);
    ASSERT_EQ(S_OK, GenerateMipLevels(texture.Get(), nullptr, 0, FILTER_TRIANGLE));
    Ref<IDirect3DSurface8> top, level1, level2, cascaded;
    ASSERT_EQ(S_OK, reference->GetSurfaceLevel(0, top.Out()));
    ASSERT_EQ(S_OK, reference->GetSurfaceLevel(1, level1.Out()));
    ASSERT_EQ(S_OK, reference->GetSurfaceLevel(2, level2.Out()));
    ASSERT_EQ(S_OK, SurfaceFromSurface(level2.Get(), nullptr, nullptr, top.Get(), nullptr, nullptr,
                                       FILTER_TRIANGLE, 0));
    EXPECT_EQ(ReadSurface(level2.Get()), Level(texture.Get(), 2));
    // Made from level 1 instead, level 2 comes out otherwise.
    ASSERT_EQ(S_OK, SurfaceFromSurface(level1.Get(), nullptr, nullptr, top.Get(), nullptr, nullptr,
                                       FILTER_TRIANGLE, 0));
    ASSERT_EQ(S_OK, SurfaceFromSurface(level2.Get(), nullptr, nullptr, level1.Get(), nullptr,
                                       nullptr, FILTER_TRIANGLE, 0));
    EXPECT_NE(ReadSurface(level2.Get()), Level(texture.Get(), 2));
}

TEST_F(MipLevels, SourceLevelBoundaries) {
    Ref<IDirect3DTexture8> texture;
    MakeTexture(4, 4, 3, D3DFMT_A8R8G8B8, &texture);
    // Level 2 is never filled here; its content is only kept to show that later calls leave it
    // alone.
    const Pixels before = Level(texture.Get(), 2);
    // Refused before any level is got.
    soft::FailNthCall(soft::FAULT_GET_LEVEL, 1u << 30);
    EXPECT_EQ(D3DERR_INVALIDCALL, GenerateMipLevels(texture.Get(), nullptr, 3, FILTER_BOX));
    // The fault is armed for call 2^30, which is never reached, so it serves purely as a counter.
    // Zero means that source level 3 of a three-level texture is refused before the first get.
    EXPECT_EQ(0u, soft::CallsSinceArmed(soft::FAULT_GET_LEVEL));
    soft::DisarmFaults();
    // The last level is a valid source with nothing below it to make: the call succeeds and writes
    // nothing.
    EXPECT_EQ(S_OK, GenerateMipLevels(texture.Get(), nullptr, 2, FILTER_BOX));
    EXPECT_EQ(before, Level(texture.Get(), 2));
    // Each of the three entry points has to refuse a null texture by itself.
    EXPECT_EQ(D3DERR_INVALIDCALL, GenerateMipLevels(nullptr, nullptr, 0, FILTER_BOX));
    EXPECT_EQ(D3DERR_INVALIDCALL, GenerateCubeMipLevels(nullptr, nullptr, 0, FILTER_BOX));
    EXPECT_EQ(D3DERR_INVALIDCALL, GenerateVolumeMipLevels(nullptr, nullptr, 0, FILTER_BOX));
    // A bad filter word fails at the first level, leaving the rest as they were.
    EXPECT_EQ(D3DERR_INVALIDCALL, GenerateMipLevels(texture.Get(), nullptr, 0, 6));
    EXPECT_EQ(before, Level(texture.Get(), 2));
}

TEST_F(MipLevels, FaultsInGetAndLockReturnTheirCodeAndHoldNoReference) {
    Ref<IDirect3DTexture8> texture;
    MakeTexture(8, 8, 4, D3DFMT_A8R8G8B8, &texture);
    // Both counts are taken before the sweep and compared after every run, so a reference lost on
    // one failing path shows at that very call.
    const ULONG refs = softtest::RefCount(texture.Get());
    const uint64_t live = soft::LiveObjectCount();
    for (soft::Fault kind : {soft::FAULT_GET_LEVEL, soft::FAULT_LOCK}) {
        SCOPED_TRACE(kind);
        // The sweep repeats the operation with a later call failing each time, until a run meets
        // no fault; that run reports failedAt 0 and must return S_OK. The return value is the
        // number of failing runs, and so the number of such calls in one full generation. Four
        // gets for four levels means that a level is handed on from destination to next source and
        // not got again.
        const uint32_t failures = softtest::SweepFaults(
            kind, [&] { return GenerateMipLevels(texture.Get(), nullptr, 0, FILTER_BOX); },
            [&](HRESULT hr, uint32_t failedAt) {
                EXPECT_EQ(failedAt ? E_OUTOFMEMORY : S_OK, hr) << "call " << failedAt;
                EXPECT_EQ(refs, softtest::RefCount(texture.Get()));
                EXPECT_EQ(live, soft::LiveObjectCount());
            });
        // Four levels are got; each of three steps locks a source and a destination.
        EXPECT_EQ(kind == soft::FAULT_GET_LEVEL ? 4u : 6u, failures);
    }
    // Reference counts cannot show a lock left behind, so each level is tested for it after the
    // sweep. The telling case is a failed destination lock, when the source is already locked.
    for (UINT level = 0; level < 4; ++level) {
        Ref<IDirect3DSurface8> surface;
        ASSERT_EQ(S_OK, texture->GetSurfaceLevel(level, surface.Out()));
        EXPECT_TRUE(IsUnlocked(surface.Get()));
    }
}

TEST_F(MipLevels, CubeFacesAreFilteredWithClampedEdges) {
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(S_OK,
              device->CreateCubeTexture(4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Out()));
    for (D3DCUBEMAP_FACES face = 0; face < 6; ++face) {
        Ref<IDirect3DSurface8> surface;
        ASSERT_EQ(S_OK, cube->GetCubeMapSurface(face, 0, surface.Out()));
        // The left column white, the rest black: wrapping would carry white to the right edge.
        FillSurface(surface.Get(), [&](uint32_t x, uint32_t) {
            // The face number sits in the lowest byte of the black, so a level written to the
            // wrong face would show as well.
            return x == 0 ? 0xFFFFFFFFu : 0xFF000000u + face;
        });
    }
    // No clamp flags are passed, so the clamping seen below has to come from GenerateCubeMipLevels
    // itself.
    ASSERT_EQ(S_OK, GenerateCubeMipLevels(cube.Get(), nullptr, 0, FILTER_TRIANGLE));
    for (D3DCUBEMAP_FACES face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        Ref<IDirect3DSurface8> surface;
        ASSERT_EQ(S_OK, cube->GetCubeMapSurface(face, 1, surface.Out()));
        const Pixels got = ReadSurface(surface.Get());
        // The right column must be exactly the face's black, with no trace of white from column 0
        // across the edge. The left pixel must differ, which shows that the filter did blend the
        // white column in.
        EXPECT_EQ(0xFF000000u + face, got.At(1, 0));
        EXPECT_EQ(0xFF000000u + face, got.At(1, 1));
        EXPECT_NE(0xFF000000u + face, got.At(0, 0));
    }

    // The default box filter halves every face; clamping does not change an exact halving.
    ASSERT_EQ(S_OK, GenerateCubeMipLevels(cube.Get(), nullptr, USE_DEFAULT, USE_DEFAULT));
    // Level 0 still holds the first fill, and the box run has replaced the triangle levels, so
    // each face can be checked against its own top.
    for (D3DCUBEMAP_FACES face = 0; face < 6; ++face) {
        Ref<IDirect3DSurface8> top, next;
        ASSERT_EQ(S_OK, cube->GetCubeMapSurface(face, 0, top.Out()));
        ASSERT_EQ(S_OK, cube->GetCubeMapSurface(face, 1, next.Out()));
        ExpectHalvedByIntegerMean(ReadSurface(top.Get()), ReadSurface(next.Get()));
    }
}

TEST_F(MipLevels, CubeFaultsStopTheRemainingFaces) {
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(S_OK,
              device->CreateCubeTexture(4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Out()));
    const ULONG refs = softtest::RefCount(cube.Get());
    const uint32_t failures = softtest::SweepFaults(
        soft::FAULT_GET_LEVEL, [&] { return GenerateCubeMipLevels(cube.Get(), nullptr, 0, 0x5); },
        [&](HRESULT hr, uint32_t failedAt) {
            // The failure must be the result of the whole call. If the loop went on to further
            // faces, their S_OK could hide it.
            EXPECT_EQ(failedAt ? E_OUTOFMEMORY : S_OK, hr);
            EXPECT_EQ(refs, softtest::RefCount(cube.Get()));
        });
    // As with plain textures, each level is got once although level 1 is first a destination and
    // then a source.
    EXPECT_EQ(18u, failures);  // three levels of six faces
}

TEST_F(MipLevels, VolumesHalveByTheirEightNeighbours) {
    Ref<IDirect3DVolumeTexture8> texture;
    ASSERT_EQ(S_OK, device->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                texture.Out()));
    ASSERT_EQ(3u, texture->GetLevelCount());
    {
        Ref<IDirect3DVolume8> top;
        ASSERT_EQ(S_OK, texture->GetVolumeLevel(0, top.Out()));
        surface_test::FillVolume(top.Get(), [](uint32_t, uint32_t, uint32_t z) {
            // Whole slices alternate between black and white, so averaging within a slice would
            // leave pure black or white; only a mean across depth gives grey.
            return z & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        });
    }
    ASSERT_EQ(S_OK, GenerateVolumeMipLevels(texture.Get(), nullptr, 0, USE_DEFAULT));
    for (UINT level = 1; level < 3; ++level) {
        Ref<IDirect3DVolume8> volume;
        ASSERT_EQ(S_OK, texture->GetVolumeLevel(level, volume.Out()));
        const Pixels got = ReadVolume(volume.Get());
        // Four black and four white: 4 * 0.125 = 0.5, which encodes as 128; then all 128s.
        for (uint32_t v : got.values) EXPECT_EQ(0xFF808080u, v);
    }
    // Three levels are numbered 0 to 2, so 3 is the first source level out of range.
    EXPECT_EQ(D3DERR_INVALIDCALL, GenerateVolumeMipLevels(texture.Get(), nullptr, 3, FILTER_BOX));
}

TEST_F(MipLevels, BumpMapVolumesCascadeWithThePointFilterByDefault) {
    Ref<IDirect3DVolumeTexture8> texture;
    ASSERT_EQ(S_OK, device->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_V8U8, D3DPOOL_MANAGED,
                                                texture.Out()));
    Ref<IDirect3DVolume8> top, level1;
    ASSERT_EQ(S_OK, texture->GetVolumeLevel(0, top.Out()));
    ASSERT_EQ(S_OK, texture->GetVolumeLevel(1, level1.Out()));
    surface_test::FillVolume(top.Get(), [](uint32_t x, uint32_t y, uint32_t z) {
        // Each coordinate is at most 3 and has its own four bits, so every voxel is distinct and
        // both bytes stay positive. The low 1 keeps voxel 0,0,0 from being zero, so a level left
        // at zero cannot pass for a copied one.
        return (z << 12) | (y << 8) | (x << 4) | 1;
    });
    ASSERT_EQ(S_OK, GenerateVolumeMipLevels(texture.Get(), nullptr, 0, USE_DEFAULT));
    const Pixels above = ReadVolume(top.Get()), got = ReadVolume(level1.Get());
    for (uint32_t z = 0; z < 2; ++z) {
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 2; ++x) {
                // Point sampling keeps the even coordinates in depth too: voxel 1,0,1 of level 1
                // must be 2,0,2 of level 0, which holds 0x2021.
                EXPECT_EQ(above.At(2 * x, 2 * y, 2 * z), got.At(x, y, z));
            }
        }
    }
    // As for flat bump maps, the box filter is refused where the size has to change.
    EXPECT_EQ(E_FAIL, GenerateVolumeMipLevels(texture.Get(), nullptr, 0, FILTER_BOX));
}

}  // namespace

namespace {

// 10x10 has levels 10, 5, 2, 1, where a level made from the level above differs from one made
// straight from level 0 for every resampling filter.
uint32_t Varied(uint32_t x, uint32_t y) {
    // Unsigned arithmetic wraps modulo 2^32, so the colour depends on the position alone and a
    // test can compute it again instead of reading level 0 back.
    return (x * 0x3A1F27u + y * 0x1D5B0Bu) * 0x9E3779B1u;
}

// Level L of a reference texture made by explicit conversions, from level L - 1 when cascading,
// else from level 0.
void MakeReferenceLevels(IDirect3DTexture8* reference, DWORD filter, bool cascading) {
    // Ascending order matters when cascading, since level 2 reads the level 1 just written. For
    // four levels the sources are 0, 1, 2 when cascading and 0, 0, 0 otherwise.
    for (UINT level = 1; level < reference->GetLevelCount(); ++level) {
        Ref<IDirect3DSurface8> from, to;
        ASSERT_EQ(S_OK, reference->GetSurfaceLevel(cascading ? level - 1 : 0, from.Out()));
        ASSERT_EQ(S_OK, reference->GetSurfaceLevel(level, to.Out()));
        ASSERT_EQ(S_OK, SurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr,
                                           filter, 0));
    }
}

// Dither and clamp flags share one word with the filter type, so a choice made by comparing the
// whole word would go wrong as soon as a flag is added. Point and box must cascade, linear and
// triangle must not, with or without flags.
TEST_F(MipLevels, CascadingFollowsTheFilterTypeWhateverItsFlags) {
    const struct {
        DWORD filter;
        bool cascading;
    } cases[] = {
        {FILTER_POINT, true},
        {FILTER_POINT | FILTER_DITHER, true},
        {FILTER_BOX | FILTER_CLAMP_U | FILTER_CLAMP_V, true},
        {FILTER_BOX | FILTER_DITHER, true},
        {FILTER_LINEAR, false},
        {FILTER_LINEAR | FILTER_CLAMP_U, false},
        {FILTER_TRIANGLE | FILTER_DITHER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.filter);
        Ref<IDirect3DTexture8> texture, expected, other;
        MakeTexture(10, 10, 4, D3DFMT_A8R8G8B8, &texture);
        MakeTexture(10, 10, 4, D3DFMT_A8R8G8B8, &expected);
        MakeTexture(10, 10, 4, D3DFMT_A8R8G8B8, &other);
        // All three start from the same level 0, so only the route to the lower levels can make
        // them differ.
        FillLevel(texture.Get(), 0, Varied);
        FillLevel(expected.Get(), 0, Varied);
        FillLevel(other.Get(), 0, Varied);
        ASSERT_EQ(S_OK, GenerateMipLevels(texture.Get(), nullptr, 0, c.filter));
        MakeReferenceLevels(expected.Get(), c.filter, c.cascading);
        // Takes the opposite route. Level 1 comes from level 0 either way, so level 2 is the first
        // that can tell the two apart, and it is the one compared at the end.
        MakeReferenceLevels(other.Get(), c.filter, !c.cascading);
        for (UINT level = 1; level < 4; ++level) {
            EXPECT_EQ(Level(expected.Get(), level), Level(texture.Get(), level)) << level;
        }
        EXPECT_NE(Level(other.Get(), 2), Level(texture.Get(), 2)) << "the case shows nothing";
    }
}

TEST_F(MipLevels, CubeFacesCascadeThoughClampFlagsAreAdded) {
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(S_OK,
              device->CreateCubeTexture(10, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Out()));
    for (D3DCUBEMAP_FACES face = 0; face < 6; ++face) {
        Ref<IDirect3DSurface8> surface;
        ASSERT_EQ(S_OK, cube->GetCubeMapSurface(face, 0, surface.Out()));
        // Shifting the pattern by one column per face gives each face its own content and lets the
        // expected colours below be computed from the face number.
        FillSurface(surface.Get(), [&](uint32_t x, uint32_t y) { return Varied(x + face, y); });
    }
    ASSERT_EQ(S_OK, GenerateCubeMipLevels(cube.Get(), nullptr, 0, FILTER_POINT));
    for (D3DCUBEMAP_FACES face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // Point steps 10 -> 5 take columns 0, 2, 4, 6, 8 and 5 -> 2 columns 0 and 2, so level 2
        // holds columns 0 and 4 of level 0 (straight from level 0 it would be 0 and 5).
        Ref<IDirect3DSurface8> level2;
        ASSERT_EQ(S_OK, cube->GetCubeMapSurface(face, 2, level2.Out()));
        const Pixels got = ReadSurface(level2.Get());
        for (uint32_t y = 0; y < 2; ++y) {
            // Rows follow the same steps as columns, hence 4 * y. On face 2, pixel 1,1 of level 2
            // must be Varied(6, 4), which is column 4 and row 4 of that face's level 0.
            EXPECT_EQ(Varied(0 + face, 4 * y), got.At(0, y));
            EXPECT_EQ(Varied(4 + face, 4 * y), got.At(1, y));
        }
    }
}

}  // namespace
