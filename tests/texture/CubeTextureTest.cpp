// tests/texture/CubeTextureTest.cpp
// CubeTextureFromMemoryEx on the software device: six faces or E_FAIL, the edge default, levels
// from the file face by face, generated levels clamped at the face edges, the staging cube and
// every failure path leaving nothing alive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixel/PixelRegion.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/SoftDevice.h"
#include "tests/texture/LevelReading.h"
#include "texture/CubeTextureFromFile.h"

namespace {

// A marker that is compared but not dereferenced. Tests put it in the out-parameter before a call
// that should fail and expect to find it there afterwards.
IDirect3DCubeTexture8* const SENTINEL = reinterpret_cast<IDirect3DCubeTexture8*>(uintptr_t(0x77));

// Six distinct colours, none of them black, so a face loaded into the wrong place shows up, as
// does any mixing with the black half. The index must be below 6.
uint32_t FaceColour(uint32_t face) {
    const uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    return colours[face];
}

// Six faces of 32-bit pixels: the left half of each face its own colour, the right half black,
// so any filtering that wraps around a face would mix the two at the left and right edges.
std::vector<uint8_t> HalvesCube(uint32_t width, uint32_t height, uint32_t levels = 1) {
    DdsFile dds;
    dds.width = width;
    dds.height = height;
    dds.levels = levels;
    dds.caps2 = DDS_CUBE_ALL_FACES;
    return dds.Bytes([&](uint32_t face, uint32_t level, uint8_t* p, uint32_t) {
        // Level sizes halve and stop at 1, so a 64x32 face has a 1x1 level 6 although 32 >> 6 is
        // 0.
        const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // At a width of 1, w / 2 is 0 and the single column is black. The face colour is
                // therefore present only in levels at least two pixels wide.
                const uint32_t c = x < w / 2 ? FaceColour(face) : 0xFF000000u;
                // Rows are packed without padding, so pixel (x, y) starts at (y * w + x) * 4.
                std::memcpy(p + (y * w + x) * 4, &c, 4);
            }
        }
    });
}

class CubeTextureTest : public SoftDeviceTest {
protected:
    // Passes the arguments through with defaults that let the file decide, and with a usage of 0.
    // A test that needs another usage has to call CubeTextureFromMemoryEx itself.
    HRESULT Load(const std::vector<uint8_t>& file, IDirect3DCubeTexture8** cube,
                 UINT edge = USE_DEFAULT, UINT mipLevels = USE_DEFAULT,
                 D3DFORMAT format = D3DFMT_UNKNOWN, D3DPOOL pool = D3DPOOL_MANAGED,
                 DWORD filter = USE_DEFAULT, DWORD mipFilter = USE_DEFAULT,
                 ImageInfo* info = nullptr) {
        return CubeTextureFromMemoryEx(device, file.data(), UINT(file.size()), edge, mipLevels, 0,
                                       format, pool, filter, mipFilter, 0, info, nullptr, cube);
    }
};

// The same helper on a device with the all-formats profile, for the DXT1 test below, which expects
// the cube to keep the format of its file.
class AllFormatsCubeTest : public CubeTextureTest {
protected:
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
};

}  // namespace

TEST_F(CubeTextureTest, ImagesThatAreNotSixFaceCubesFailAfterDecoding) {
    // The cube flags in caps2 are left unset here, which is what makes this DDS a single surface.
    DdsFile single;
    single.width = single.height = 8;
    const struct {
        const char* why;
        std::vector<uint8_t> file;
        UINT width;
    } cases[] = {
        {"a BMP", Bmp24(4, 2, [](uint32_t, uint32_t) { return 0x123456u; }), 4},
        {"a single-surface DDS", single.Bytes([](uint32_t, uint32_t, uint8_t*, uint32_t) {}), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ImageInfo info;
        // The fill pattern makes the later width check meaningful: a width of 4 or 8 can only be
        // there if the call wrote it.
        std::memset(&info, 0xAB, sizeof info);
        IDirect3DCubeTexture8* cube = SENTINEL;
        // The fault is armed at a call number the load does not reach, so nothing fails and the
        // hook merely counts creations. The other tests that use 1000000 count locks in the same
        // way.
        soft::FailNthCall(soft::FAULT_CREATE, 1000000);
        EXPECT_EQ(E_FAIL, Load(c.file, &cube, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                               D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, &info));
        EXPECT_EQ(0u, soft::CallsSinceArmed(soft::FAULT_CREATE)) << "nothing is created";
        soft::DisarmFaults();
        EXPECT_EQ(SENTINEL, cube);
        EXPECT_EQ(c.width, info.width) << "info is filled by then";
    }
}

TEST_F(CubeTextureTest, ArgumentErrors) {
    const std::vector<uint8_t> file = HalvesCube(4, 4);
    IDirect3DCubeTexture8* cube = SENTINEL;
    // Each call has one bad argument. The sentinel is checked once at the end and covers the calls
    // that were given &cube.
    EXPECT_EQ(D3DERR_INVALIDCALL, CubeTextureFromMemory(nullptr, file.data(), 4, &cube));
    EXPECT_EQ(D3DERR_INVALIDCALL, CubeTextureFromMemory(device, nullptr, 4, &cube));
    EXPECT_EQ(D3DERR_INVALIDCALL, CubeTextureFromMemory(device, file.data(), 0, &cube));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              CubeTextureFromMemory(device, file.data(), UINT(file.size()), nullptr));
    EXPECT_EQ(SENTINEL, cube);
}

TEST_F(AllFormatsCubeTest, A64EdgeDxt1CubeWith7LevelsLoadsEveryLevelFromTheFile) {
    DdsFile dds;
    dds.width = dds.height = 64;
    // Seven levels are the full chain for an edge of 64: 64, 32, 16, 8, 4, 2 and 1.
    dds.levels = 7;
    dds.fourCC = FourCC("DXT1");
    dds.caps2 = DDS_CUBE_ALL_FACES;
    // The byte depends on face, level and position, so data from the wrong face or level does not
    // match. Face 1, level 2, byte 3 gives 41 + 26 + 21 + 1 = 89, and larger sums wrap at 256.
    auto blockByte = [](uint32_t face, uint32_t level, uint32_t i) {
        return uint8_t(face * 41 + level * 13 + i * 7 + 1);
    };
    const std::vector<uint8_t> file =
        dds.Bytes([&](uint32_t face, uint32_t level, uint8_t* p, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i) p[i] = blockByte(face, level, i);
        });
    IDirect3DCubeTexture8* cube = nullptr;
    soft::FailNthCall(soft::FAULT_LOCK, 1000000);
    ASSERT_EQ(S_OK, CubeTextureFromMemory(device, file.data(), UINT(file.size()), &cube));
    EXPECT_EQ(6u * 7u, soft::CallsSinceArmed(soft::FAULT_LOCK))
        << "one lock per level of each face: no level is generated";
    soft::DisarmFaults();
    ASSERT_EQ(7u, cube->GetLevelCount());
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, cube->GetLevelDesc(0, &desc));
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(D3DFMT_DXT1, desc.Format);
    // Levels of whole 4x4 blocks are copied block for block; the 2x2 and 1x1 levels are loaded
    // too (the lock count above) but through the codec, as partial blocks cannot be copied.
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < 5; ++level) {
            SCOPED_TRACE(testing::Message() << "face " << face << " level " << level);
            // A DXT1 block covers 4x4 pixels in 8 bytes. Level 0 has 64 / 4 = 16 blocks a side, so
            // 16 rows of 128 bytes are read, and level 4 has a single block. At level 5 the
            // division would give 0, which is why the loop stops before it.
            const uint32_t blocks = (64u >> level) / 4;
            IDirect3DSurface8* surface = nullptr;
            ASSERT_EQ(S_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &surface));
            const std::vector<uint8_t> rows = levels::ReadRows(surface, blocks * 8, blocks);
            surface->Release();
            for (uint32_t i = 0; i < rows.size(); ++i) {
                ASSERT_EQ(blockByte(face, level, i), rows[i]) << "byte " << i;
            }
        }
    }
    cube->Release();
}

TEST_F(CubeTextureTest, OneLevelPerFaceIsGeneratedWithClampingAtTheFaceEdges) {
    // Box (the default), and triangle made by generation (filter none) or resampled from each
    // face's image: in every case the left column stays the face's colour and the right column
    // black; wrapping would blend the two.
    const struct {
        const char* why;
        DWORD filter, mipFilter;
    } cases[] = {
        {"box generated", USE_DEFAULT, USE_DEFAULT},
        {"triangle generated", FILTER_NONE, FILTER_TRIANGLE},
        {"triangle resampled from the faces", USE_DEFAULT, FILTER_TRIANGLE},
        {"linear resampled from the faces", USE_DEFAULT, FILTER_LINEAR},
    };
    // The file holds only the top level of each face, so the six smaller levels have to be made by
    // one of the two routes in the table.
    const std::vector<uint8_t> file = HalvesCube(64, 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        IDirect3DCubeTexture8* cube = nullptr;
        ASSERT_EQ(S_OK, Load(file, &cube, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                             c.filter, c.mipFilter));
        ASSERT_EQ(7u, cube->GetLevelCount());
        for (UINT face = 0; face < 6; ++face) {
            // Down to 4x4: below that a tent spans more than half the 64-pixel face.
            for (UINT level = 0; level < 5; ++level) {
                SCOPED_TRACE(testing::Message() << "face " << face << " level " << level);
                const levels::Level32 l = levels::ReadFace32(cube, face, level);
                for (UINT y = 0; y < l.height; ++y) {
                    // These two columns are where wrapping would show, because filtering across
                    // the edge would bring black into the first and the face colour into the last.
                    // The seam in the middle may blend and is not checked.
                    ASSERT_EQ(FaceColour(face), l.At(0, y));
                    ASSERT_EQ(0xFF000000u, l.At(l.width - 1, y));
                }
            }
        }
        cube->Release();
    }
}

TEST_F(CubeTextureTest, TheCallersLinearFilterReachesTheLoaderWithClamping) {
    // 8x8 faces into a 16-edge cube: level 0 is resampled with the caller's linear filter.
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(S_OK, Load(HalvesCube(8, 8), &cube, 16, 1, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                         FILTER_LINEAR, USE_DEFAULT));
    for (UINT face = 0; face < 6; ++face) {
        const levels::Level32 l = levels::ReadFace32(cube, face, 0);
        ASSERT_EQ(16u, l.width);
        for (UINT y = 0; y < 16; ++y) {
            // With samples at pixel centres, column 0 of 16 falls at 0.5 * 8 / 16 - 0.5 = -0.25 in
            // the 8-pixel face. It reaches past the left edge, so a wrapping filter would mix in
            // the black of column 7, while clamping repeats column 0.
            EXPECT_EQ(FaceColour(face), l.At(0, y)) << face << "," << y;
            EXPECT_EQ(0xFF000000u, l.At(15, y)) << face << "," << y;
        }
    }
    cube->Release();
}

TEST_F(CubeTextureTest, ANonSquareFaceDefaultsToItsLargerSide) {
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(S_OK, Load(HalvesCube(64, 32), &cube));
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, cube->GetLevelDesc(0, &desc));
    // Both sides come out as 64 because cube faces are square. The level count follows that edge
    // too: 64 gives seven levels, where the shorter side of 32 would give six.
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(64u, desc.Height);
    EXPECT_EQ(7u, cube->GetLevelCount());
    cube->Release();
}

TEST_F(CubeTextureTest, FileLevelsBeyondTheNegotiatedCountAreNotLoaded) {
    IDirect3DCubeTexture8* cube = nullptr;
    soft::FailNthCall(soft::FAULT_LOCK, 1000000);
    // The file has five levels per face, 16 down to 1, and the caller asks for two. Twelve locks
    // show that the other three are not even opened, where loading them all would take thirty.
    ASSERT_EQ(S_OK, Load(HalvesCube(16, 16, 5), &cube, USE_DEFAULT, 2));
    EXPECT_EQ(6u * 2u, soft::CallsSinceArmed(soft::FAULT_LOCK));
    soft::DisarmFaults();
    EXPECT_EQ(2u, cube->GetLevelCount());
    cube->Release();
}

TEST_F(CubeTextureTest, TheDefaultPoolIsStagedAndUploadedAndEveryFaultLeavesNothing) {
    const std::vector<uint8_t> file = HalvesCube(8, 8);
    for (soft::Fault kind :
         {soft::FAULT_CREATE, soft::FAULT_LOCK, soft::FAULT_GET_LEVEL, soft::FAULT_UPDATE}) {
        SCOPED_TRACE(kind);
        // The count is taken before the sweep, so it is the baseline for the failed runs as well
        // as for the successful one.
        const uint64_t live = soft::LiveObjectCount();
        IDirect3DCubeTexture8* cube = SENTINEL;
        const uint32_t failures = softtest::SweepFaults(
            kind,
            [&] {
                return Load(file, &cube, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
            },
            [&](HRESULT hr, uint32_t failedAt) {
                // A failedAt of 0 marks the run in which no call was made to fail. In the other
                // runs the load has to give back all it had created up to that call.
                if (failedAt) {
                    EXPECT_EQ(E_OUTOFMEMORY, hr) << "at call " << failedAt;
                    EXPECT_EQ(SENTINEL, cube);
                    EXPECT_EQ(live, soft::LiveObjectCount()) << "at call " << failedAt;
                } else {
                    ASSERT_EQ(S_OK, hr);
                    D3DSURFACE_DESC desc;
                    EXPECT_EQ(S_OK, cube->GetLevelDesc(0, &desc));
                    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
                    // One more object than before means that the staging cube is already gone when
                    // the load returns, and that the caller holds just the finished cube.
                    EXPECT_EQ(live + 1, soft::LiveObjectCount());
                    EXPECT_EQ(1u, softtest::RefCount(cube));
                    // The cube is released and the sentinel put back, so the checks of another run
                    // would start from the same state.
                    cube->Release();
                    cube = SENTINEL;
                }
            });
        EXPECT_GT(failures, 0u);
        if (kind == soft::FAULT_CREATE) {
            EXPECT_EQ(2u, failures) << "the cube and its staging copy";
        }
        if (kind == soft::FAULT_UPDATE) {
            // A single failure point means that one update call carries all faces and levels,
            // rather than one call per face.
            EXPECT_EQ(1u, failures);
        }
    }
}

TEST_F(CubeTextureTest, TheStagingCubeIsMadeWithoutTheCallersUsage) {
    const std::vector<uint8_t> file = HalvesCube(8, 8);
    IDirect3DCubeTexture8* cube = nullptr;
    // Calls the loader directly because Load passes no usage. Direct3D allows render targets only
    // in the default pool, so a staging cube made with this usage could not be created and the
    // load would fail.
    ASSERT_EQ(S_OK, CubeTextureFromMemoryEx(device, file.data(), UINT(file.size()), USE_DEFAULT,
                                            USE_DEFAULT, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN,
                                            D3DPOOL_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0, nullptr,
                                            nullptr, &cube));
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, cube->GetLevelDesc(0, &desc));
    EXPECT_EQ(D3DUSAGE_RENDERTARGET, desc.Usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    cube->Release();
}

TEST_F(CubeTextureTest, AllocationFailuresLeaveNothingAlive) {
    // Faces of 8 pixels are loaded at an edge of 16, so the sizes do not match and the sweep takes
    // in the allocations of the resampling as well as those of decoding and staging.
    const std::vector<uint8_t> file = HalvesCube(8, 8, 2);
    const uint64_t live = soft::LiveObjectCount();
    IDirect3DCubeTexture8* cube = SENTINEL;
    const uint64_t failures = testing_alloc::SweepAllocationFailures(
        [&] { return Load(file, &cube, 16, USE_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT); },
        [&](HRESULT hr, uint64_t failedAt) {
            // The branch follows the result and not failedAt. A failure without a failed
            // allocation is an error, while a load that still succeeds after one is accepted.
            if (FAILED(hr)) {
                EXPECT_NE(0u, failedAt);
                EXPECT_EQ(SENTINEL, cube);
                EXPECT_EQ(live, soft::LiveObjectCount()) << "at allocation " << failedAt;
            } else {
                cube->Release();
                cube = SENTINEL;
            }
        });
    EXPECT_GT(failures, 0u);
}
