// tests/pixel/NegotiationTest.cpp
// Texture requirement negotiation and the negotiated create operations, on a recording stand-in
// device whose caps and accepted formats each case sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixel/Negotiation.h"
#include "pixel/PixelRegion.h"
#include "tests/pixel/FakeDevice.h"

namespace {

// One mip bit per resource kind. Cases for a device without the cube or volume bit pass
// D3DPTEXTURECAPS_MIPMAP alone, which shows that the plain texture bit does not stand in for the
// others.
constexpr DWORD MIP_ALL =
    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
// The power-of-two bits are separate per kind as well. The cube and volume tables set single bits
// from this group to show which one each kind obeys.
constexpr DWORD POW2_ALL =
    D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2;

// Each test gets a fresh device that accepts A8R8G8B8 for every resource type; the live-object
// count and the runtime's reference count must be back where they started afterwards.
class Negotiation : public ::testing::Test {
protected:
    // The live count is read before the device is created, so the baseline holds neither the
    // device nor its runtime object. Moving that line below the `new` would make the comparison in
    // TearDown fail.
    void SetUp() override {
        live = fake::g_liveObjects;
        device = new fake::Device;
        device->direct3d->AcceptEverywhere({D3DFMT_A8R8G8B8});
    }
    // The reference counts must be read while the device is still alive, so both checks come
    // before Release and the live-object comparison after it. A test that creates textures has to
    // release them itself before it ends, or the last check fails.
    void TearDown() override {
        EXPECT_EQ(1u, device->direct3d->refs) << "the IDirect3D8 was not released";
        EXPECT_EQ(1u, device->refs);
        device->Release();
        EXPECT_EQ(live, fake::g_liveObjects);
    }
    // Live-object count before the test's device existed. With just the device and its runtime
    // object alive the count is live + 2, and each created texture adds one.
    int live = 0;
    // The test holds one reference, which TearDown drops; a call under test that kept its own
    // would show up there as a count other than 1.
    fake::Device* device = nullptr;
};

// Serves as both the request and the expected result, because the negotiation reads and writes the
// same four variables.
struct Values {
    UINT width, height, levels;
    D3DFORMAT format;
};

// Both sizes fall back to 256, and the chain 256, 128, 64, 32, 16, 8, 4, 2, 1 gives 9 levels. The
// format starts as D3DFMT_UNKNOWN and comes back as the one format the fixture's device accepts.
TEST_F(Negotiation, AllDefaultsGive256Square9LevelsA8R8G8B8) {
    UINT w = USE_DEFAULT, h = USE_DEFAULT, n = USE_DEFAULT;
    D3DFORMAT f = D3DFMT_UNKNOWN;
    ASSERT_EQ(S_OK, NegotiateTextureRequirements(device, &w, &h, &n, 0, &f, D3DPOOL_MANAGED));
    EXPECT_EQ(256u, w);
    EXPECT_EQ(256u, h);
    EXPECT_EQ(9u, n);
    EXPECT_EQ(D3DFMT_A8R8G8B8, f);
    // Compared as a whole, so an added, missing or reordered logged call fails the test. Format
    // queries are recorded in direct3d->checks instead and do not appear here.
    const std::vector<std::string> asked = {"GetDirect3D", "GetDeviceCaps", "GetDisplayMode"};
    EXPECT_EQ(asked, device->log);
}

// The second call passes only the level count. It still gets 9, so a null size counts as the 256
// default when the chain length is worked out.
TEST_F(Negotiation, NullPointersMeanDefaultsAndAreNotWritten) {
    EXPECT_EQ(S_OK, NegotiateTextureRequirements(device, nullptr, nullptr, nullptr, USE_DEFAULT,
                                                 nullptr, D3DPOOL_MANAGED));
    UINT n = USE_DEFAULT;
    ASSERT_EQ(S_OK, NegotiateTextureRequirements(device, nullptr, nullptr, &n, 0, nullptr,
                                                 D3DPOOL_SYSTEMMEM));
    EXPECT_EQ(9u, n);
}

// The rows pin the order of the steps as well as their results. With a limit of 100, 300x20 is
// first cut to 100x20 and then rounded up to 128x32, past the limit. DXT5 2x1 is already a power
// of two and becomes 4x4 only through block rounding. Levels come last, from the final size: DXT3
// 5x6 turns into 8x8 and so gets 4 levels instead of 1.
TEST_F(Negotiation, TextureSizesLevelsAndFormats) {
    // The full chain follows the larger side: 100x50 becomes 128x64, and 128 down to 1 is 8
    // levels. The DXT rows expect A8R8G8B8 because the device accepts nothing else, yet their
    // sizes are still rounded to blocks, so the requested format decides the rounding. In the
    // aspect overflow row, 0x10000 * 0x10000 is 2^32, which in 32 bits would wrap to 0 and clamp
    // the width wrongly.
    const struct {
        const char* why;
        DWORD textureCaps;
        DWORD maxWidth, maxHeight, aspect;
        Values in, out;
    } cases[] = {
        {"100x50 on a pow2 device: 128x64, 8 levels",
         POW2_ALL | MIP_ALL,
         4096,
         4096,
         0,
         {100, 50, USE_DEFAULT, D3DFMT_UNKNOWN},
         {128, 64, 8, D3DFMT_A8R8G8B8}},
        {"a request for 3 levels keeps 3",
         POW2_ALL | MIP_ALL,
         4096,
         4096,
         0,
         {100, 50, 3, D3DFMT_UNKNOWN},
         {128, 64, 3, D3DFMT_A8R8G8B8}},
        {"a request for 0 levels is the full chain",
         POW2_ALL | MIP_ALL,
         4096,
         4096,
         0,
         {100, 50, 0, D3DFMT_UNKNOWN},
         {128, 64, 8, D3DFMT_A8R8G8B8}},
        {"a request for more than the chain is the chain",
         POW2_ALL | MIP_ALL,
         4096,
         4096,
         0,
         {100, 50, 9, D3DFMT_UNKNOWN},
         {128, 64, 8, D3DFMT_A8R8G8B8}},
        {"the last accepted level count",
         POW2_ALL | MIP_ALL,
         4096,
         4096,
         0,
         {100, 50, 8, D3DFMT_UNKNOWN},
         {128, 64, 8, D3DFMT_A8R8G8B8}},
        {"no pow2 requirement: sizes stay, not powers of two, 1 level",
         MIP_ALL,
         4096,
         4096,
         0,
         {100, 50, USE_DEFAULT, D3DFMT_UNKNOWN},
         {100, 50, 1, D3DFMT_A8R8G8B8}},
        {"no mip-mapping: 1 level whatever is asked",
         POW2_ALL,
         4096,
         4096,
         0,
         {256, 256, 5, D3DFMT_UNKNOWN},
         {256, 256, 1, D3DFMT_A8R8G8B8}},
        {"height default takes the width",
         MIP_ALL,
         4096,
         4096,
         0,
         {64, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN},
         {64, 64, 7, D3DFMT_A8R8G8B8}},
        {"width default takes the height",
         MIP_ALL,
         4096,
         4096,
         0,
         {USE_DEFAULT, 32, USE_DEFAULT, D3DFMT_UNKNOWN},
         {32, 32, 6, D3DFMT_A8R8G8B8}},
        {"a default taking a 0 ends as 1",
         MIP_ALL,
         4096,
         4096,
         0,
         {0, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN},
         {1, 1, 1, D3DFMT_A8R8G8B8}},
        {"0 becomes 1",
         MIP_ALL,
         4096,
         4096,
         0,
         {16, 0, USE_DEFAULT, D3DFMT_UNKNOWN},
         {16, 1, 5, D3DFMT_A8R8G8B8}},
        {"size limits",
         MIP_ALL,
         512,
         128,
         0,
         {1000, 1000, USE_DEFAULT, D3DFMT_UNKNOWN},
         {512, 128, 10, D3DFMT_A8R8G8B8}},
        {"the size at the limit stays",
         MIP_ALL,
         512,
         128,
         0,
         {512, 128, USE_DEFAULT, D3DFMT_UNKNOWN},
         {512, 128, 10, D3DFMT_A8R8G8B8}},
        {"pow2 after the limit exceeds it",
         POW2_ALL | MIP_ALL,
         100,
         100,
         0,
         {300, 20, USE_DEFAULT, D3DFMT_UNKNOWN},
         {128, 32, 8, D3DFMT_A8R8G8B8}},
        {"aspect 4: 1024x64 to 256x64",
         MIP_ALL,
         4096,
         4096,
         4,
         {1024, 64, USE_DEFAULT, D3DFMT_UNKNOWN},
         {256, 64, 9, D3DFMT_A8R8G8B8}},
        {"aspect 4 on a tall texture",
         MIP_ALL,
         4096,
         4096,
         4,
         {64, 1024, USE_DEFAULT, D3DFMT_UNKNOWN},
         {64, 256, 9, D3DFMT_A8R8G8B8}},
        {"square only: 1024x64 to 64x64",
         MIP_ALL | D3DPTEXTURECAPS_SQUAREONLY,
         4096,
         4096,
         4,
         {1024, 64, USE_DEFAULT, D3DFMT_UNKNOWN},
         {64, 64, 7, D3DFMT_A8R8G8B8}},
        {"aspect limit 0 means none",
         MIP_ALL,
         4096,
         4096,
         0,
         {4096, 1, USE_DEFAULT, D3DFMT_UNKNOWN},
         {4096, 1, 13, D3DFMT_A8R8G8B8}},
        {"an aspect product beyond 32 bits does not wrap into a small clamp",
         0,
         0xFFFFFFFFu,
         0xFFFFFFFFu,
         0x10000,
         {0xFFFFFFF0u, 0x10000, 1, D3DFMT_UNKNOWN},
         {0xFFFFFFF0u, 0x10000, 1, D3DFMT_A8R8G8B8}},
        {"DXT1 1x1 on pow2 mip device: 4x4 and 3 levels",
         POW2_ALL | MIP_ALL,
         4096,
         4096,
         0,
         {1, 1, USE_DEFAULT, D3DFMT_DXT1},
         {4, 4, 3, D3DFMT_A8R8G8B8}},
        {"DXT5 2x1 rounds to blocks after pow2",
         POW2_ALL | MIP_ALL,
         4096,
         4096,
         0,
         {2, 1, USE_DEFAULT, D3DFMT_DXT5},
         {4, 4, 3, D3DFMT_A8R8G8B8}},
        {"DXT3 5x6 without pow2: 8x8, powers of two after rounding, 4 levels",
         MIP_ALL,
         4096,
         4096,
         0,
         {5, 6, USE_DEFAULT, D3DFMT_DXT3},
         {8, 8, 4, D3DFMT_A8R8G8B8}},
        {"DXT2 12x4 without pow2: 1 level",
         MIP_ALL,
         4096,
         4096,
         0,
         {12, 4, USE_DEFAULT, D3DFMT_DXT2},
         {12, 4, 1, D3DFMT_A8R8G8B8}},
        {"non-DXT formats are not rounded to blocks",
         MIP_ALL,
         4096,
         4096,
         0,
         {5, 6, USE_DEFAULT, D3DFMT_A8R8G8B8},
         {5, 6, 1, D3DFMT_A8R8G8B8}},
    };
    // All rows share one device, so every cap that this table depends on is set again for each
    // row; a cap left out here would carry over from the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        device->caps.TextureCaps = c.textureCaps;
        device->caps.MaxTextureWidth = c.maxWidth;
        device->caps.MaxTextureHeight = c.maxHeight;
        device->caps.MaxTextureAspectRatio = c.aspect;
        // Works on a copy, since the call overwrites its arguments and the row itself is const.
        Values v = c.in;
        // A failed call ends the whole test here, as the values after it would mean nothing. The
        // EXPECT lines below let the remaining rows run.
        ASSERT_EQ(S_OK, NegotiateTextureRequirements(device, &v.width, &v.height, &v.levels, 0,
                                                     &v.format, D3DPOOL_MANAGED));
        EXPECT_EQ(c.out.width, v.width);
        EXPECT_EQ(c.out.height, v.height);
        EXPECT_EQ(c.out.levels, v.levels);
        EXPECT_EQ(c.out.format, v.format);
    }
}

// Ordinal, device type and display format are all set to distinctive values, so a query built from
// fixed constants instead of the device's own answers would be caught.
TEST_F(Negotiation, TheWantedFormatIsKeptWhenAcceptedAndTheDeviceIsAskedWithItsOwnValues) {
    device->direct3d->Accept(D3DRTYPE_TEXTURE, {D3DFMT_R5G6B5});
    device->caps.AdapterOrdinal = 1;
    device->caps.DeviceType = D3DDEVTYPE_REF;
    device->mode.Format = D3DFMT_X1R5G5B5;
    D3DFORMAT f = D3DFMT_R5G6B5;
    ASSERT_EQ(S_OK, NegotiateTextureRequirements(device, nullptr, nullptr, nullptr,
                                                 D3DUSAGE_RENDERTARGET, &f, D3DPOOL_DEFAULT));
    EXPECT_EQ(D3DFMT_R5G6B5, f);
    // Without this the loop below would pass with no queries recorded at all.
    ASSERT_FALSE(device->direct3d->checks.empty());
    for (const auto& c : device->direct3d->checks) {
        EXPECT_EQ(1u, c.adapter);
        EXPECT_EQ(D3DDEVTYPE_REF, c.deviceType);
        EXPECT_EQ(D3DFMT_X1R5G5B5, c.adapterFormat);
        EXPECT_EQ(D3DUSAGE_RENDERTARGET, c.usage);
        EXPECT_EQ(D3DRTYPE_TEXTURE, c.resourceType);
    }
}

// A cube has one edge, so it must fit both texture limits: with limits of 512 and 256, a request
// for 1000 becomes 256. The level count has to follow that final edge, giving 9 levels, where an
// edge of 512 would have given 10.
TEST_F(Negotiation, CubeSizesUseTheLargerSideAndTheCubeCaps) {
    const struct {
        const char* why;
        DWORD textureCaps;
        DWORD maxWidth, maxHeight;
        UINT size, levels;
        UINT outSize, outLevels;
    } cases[] = {
        {"100 on a cube pow2 device: 128", D3DPTEXTURECAPS_CUBEMAP_POW2 | MIP_ALL, 4096, 4096, 100,
         USE_DEFAULT, 128, 8},
        {"the texture pow2 bit does not apply to cubes", D3DPTEXTURECAPS_POW2 | MIP_ALL, 4096, 4096,
         100, USE_DEFAULT, 100, 1},
        {"without the cube mip bit: 1 level", D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_MIPMAP,
         4096, 4096, 64, USE_DEFAULT, 64, 1},
        {"unequal limits: the edge fits both and the levels match it", MIP_ALL, 512, 256, 1000,
         USE_DEFAULT, 256, 9},
        {"default edge", MIP_ALL, 4096, 4096, USE_DEFAULT, USE_DEFAULT, 256, 9},
    };
    // The query list keeps growing over the rows, which is why the resource type is read from its
    // last entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        device->caps.TextureCaps = c.textureCaps;
        device->caps.MaxTextureWidth = c.maxWidth;
        device->caps.MaxTextureHeight = c.maxHeight;
        UINT size = c.size, levels = c.levels;
        D3DFORMAT f = D3DFMT_UNKNOWN;
        ASSERT_EQ(S_OK,
                  NegotiateCubeTextureRequirements(device, &size, &levels, 0, &f, D3DPOOL_MANAGED));
        EXPECT_EQ(c.outSize, size);
        EXPECT_EQ(c.outLevels, levels);
        EXPECT_EQ(D3DRTYPE_CUBETEXTURE, device->direct3d->checks.back().resourceType);
    }
}

// The cube wrapper takes a single size, so unequal sides can be given only by calling the shared
// procedure directly. 20 and 70 both end as 70.
TEST_F(Negotiation, CubeWidthAndHeightTakeTheLargerSideThroughTheSharedProcedure) {
    UINT w = 20, h = 70;
    ASSERT_EQ(S_OK, NegotiateRequirements(device, &w, &h, nullptr, nullptr, 0, nullptr,
                                          D3DPOOL_MANAGED, TEXTURE_KIND_CUBE));
    EXPECT_EQ(70u, w);
    EXPECT_EQ(70u, h);
}

// Depth takes part in rounding and in the chain like the other two sides: 4x4x64 has 7 levels
// because of the 64, and 3x5x6 rounds to 4x8x8 with 4 levels. A single side that is no power of
// two, such as a depth of 6 beside 8x8, is enough to reduce the chain to 1 level.
TEST_F(Negotiation, VolumeSizesDepthAndLevels) {
    const struct {
        const char* why;
        DWORD textureCaps;
        DWORD maxExtent;
        UINT w, h, d, levels;
        UINT outW, outH, outD, outLevels;
    } cases[] = {
        {"depth counts in the chain", MIP_ALL, 256, 4, 4, 64, USE_DEFAULT, 4, 4, 64, 7},
        {"16x16x8", MIP_ALL, 256, 16, 16, 8, USE_DEFAULT, 16, 16, 8, 5},
        {"the extent limits all three", MIP_ALL, 64, 100, 200, 300, USE_DEFAULT, 64, 64, 64, 7},
        {"depth default and 0 become 1", MIP_ALL, 256, 8, 8, 0, USE_DEFAULT, 8, 8, 1, 4},
        {"volume pow2 rounds the depth too", D3DPTEXTURECAPS_VOLUMEMAP_POW2 | MIP_ALL, 256, 3, 5, 6,
         USE_DEFAULT, 4, 8, 8, 4},
        {"a depth that is no power of two: 1 level", MIP_ALL, 256, 8, 8, 6, USE_DEFAULT, 8, 8, 6,
         1},
        {"without the volume mip bit: 1 level", D3DPTEXTURECAPS_MIPMAP, 256, 8, 8, 8, USE_DEFAULT,
         8, 8, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        device->caps.TextureCaps = c.textureCaps;
        device->caps.MaxVolumeExtent = c.maxExtent;
        device->caps.MaxTextureWidth = 1;  // the texture limits do not apply to volumes
        device->caps.MaxTextureHeight = 1;
        UINT w = c.w, h = c.h, d = c.d, levels = c.levels;
        D3DFORMAT f = D3DFMT_UNKNOWN;
        ASSERT_EQ(S_OK, NegotiateVolumeTextureRequirements(device, &w, &h, &d, &levels, 0, &f,
                                                           D3DPOOL_MANAGED));
        EXPECT_EQ(c.outW, w);
        EXPECT_EQ(c.outH, h);
        EXPECT_EQ(c.outD, d);
        EXPECT_EQ(c.outLevels, levels);
        EXPECT_EQ(D3DRTYPE_VOLUMETEXTURE, device->direct3d->checks.back().resourceType);
    }
}

// Goes through the shared procedure because the kind is a plain number there, so a kind outside 0
// (texture), 1 (cube) and 2 (volume) can be passed. Render-target and depth-stencil usages are
// refused for volumes, though textures accept them.
TEST_F(Negotiation, BadArgumentsFailBeforeTheDeviceIsAsked) {
    const struct {
        const char* why;
        DWORD usage;
        D3DPOOL pool;
        uint32_t kind;
    } cases[] = {
        {"usage 4 is neither render target nor depth stencil", 4, D3DPOOL_MANAGED, 0},
        {"usage bit 31", 0x80000000u, D3DPOOL_MANAGED, 1},
        {"a volume with a render-target usage", D3DUSAGE_RENDERTARGET, D3DPOOL_MANAGED, 2},
        {"a volume with a depth-stencil usage", D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 2},
        {"pool 3", 0, D3DPOOL_SCRATCH, 0},
        {"pool 3 for a cube", 0, D3DPOOL_SCRATCH, 1},
        {"an unknown kind", 0, D3DPOOL_MANAGED, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Ordinary values that negotiation could well change, such as 100x50, so the checks below
        // can tell that a refused call wrote nothing back.
        UINT w = 100, h = 50, d = 3, n = 2;
        D3DFORMAT f = D3DFMT_R5G6B5;
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  NegotiateRequirements(device, &w, &h, &d, &n, c.usage, &f, c.pool, c.kind));
        // The log is not cleared between rows, so one device call in any row also fails the rows
        // after it.
        EXPECT_TRUE(device->log.empty());
        EXPECT_EQ(100u, w);
        EXPECT_EQ(50u, h);
        EXPECT_EQ(3u, d);
        EXPECT_EQ(2u, n);
        EXPECT_EQ(D3DFMT_R5G6B5, f);
    }
    // A null device is refused even when there is nothing to write back.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              NegotiateTextureRequirements(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0));
}

// Usage 3 is the render-target and depth-stencil bits together, which textures accept just like
// either bit alone.
TEST_F(Negotiation, AcceptedUsagesAndPools) {
    for (DWORD usage : {0u, D3DUSAGE_RENDERTARGET, D3DUSAGE_DEPTHSTENCIL, 3u, USE_DEFAULT}) {
        for (D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
            EXPECT_EQ(S_OK, NegotiateTextureRequirements(device, nullptr, nullptr, nullptr, usage,
                                                         nullptr, pool))
                << usage << " " << pool;
        }
    }
    // USE_DEFAULT reaches the device as 0, also for volumes, where only 0 is accepted.
    EXPECT_EQ(S_OK, NegotiateVolumeTextureRequirements(device, nullptr, nullptr, nullptr, nullptr,
                                                       USE_DEFAULT, nullptr, D3DPOOL_MANAGED));
    EXPECT_EQ(0u, device->direct3d->checks.back().usage);
}

// The caps would turn 100x50 into 128x64 with 8 levels, so unchanged variables show that results
// are handed back only on success. The fixture's device does accept A8R8G8B8, but it does not
// count as a replacement for V8U8.
TEST_F(Negotiation, NoAcceptedFormatIsNotAvailableAndLeavesTheCallersValues) {
    device->caps.TextureCaps = POW2_ALL | MIP_ALL;
    UINT w = 100, h = 50, n = USE_DEFAULT;
    D3DFORMAT f = D3DFMT_V8U8;
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              NegotiateTextureRequirements(device, &w, &h, &n, 0, &f, D3DPOOL_MANAGED));
    EXPECT_EQ(100u, w);
    EXPECT_EQ(50u, h);
    EXPECT_EQ(USE_DEFAULT, n);
    EXPECT_EQ(D3DFMT_V8U8, f);

    // The same rule for cubes: 100 would have become 128 on this device.
    UINT size = 100;
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              NegotiateCubeTextureRequirements(device, &size, nullptr, 0, &f, D3DPOOL_MANAGED));
    EXPECT_EQ(100u, size);
}

// Rounding up can leave the 32-bit range. 0x80000000 is 2^31 and stays, while 0x80000001 would
// need 2^32, so the call must fail instead of wrapping to 0. The size limits are raised to the
// maximum first, or they would cut these widths down before any rounding.
TEST_F(Negotiation, SizesWithNoPowerOfTwoOrBlockMultipleIn32BitsAreRefused) {
    device->caps.MaxTextureWidth = 0xFFFFFFFFu;
    device->caps.MaxTextureHeight = 0xFFFFFFFFu;
    device->caps.TextureCaps = POW2_ALL;
    UINT w = 0x80000000u, h = 1;
    EXPECT_EQ(S_OK,
              NegotiateTextureRequirements(device, &w, &h, nullptr, 0, nullptr, D3DPOOL_MANAGED));
    EXPECT_EQ(0x80000000u, w) << "the largest 32-bit power of two is its own rounding";
    w = 0x80000001u;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              NegotiateTextureRequirements(device, &w, &h, nullptr, 0, nullptr, D3DPOOL_MANAGED));
    EXPECT_EQ(0x80000001u, w);

    // Turns off the power-of-two rounding so that the block rounding is tested alone. 0xFFFFFFFC
    // is a multiple of 4 and stays; 0xFFFFFFFD would round up to 2^32 and is refused.
    device->caps.TextureCaps = 0;
    D3DFORMAT f = D3DFMT_DXT1;
    w = 0xFFFFFFFCu;
    EXPECT_EQ(S_OK, NegotiateTextureRequirements(device, &w, &h, nullptr, 0, &f, D3DPOOL_MANAGED));
    EXPECT_EQ(0xFFFFFFFCu, w);
    // The successful call above replaced the format with the accepted one. Without setting DXT1
    // again the next call would ask for a format that has no blocks, and the width would not be
    // rounded at all.
    f = D3DFMT_DXT1;
    w = 0xFFFFFFFDu;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              NegotiateTextureRequirements(device, &w, &h, nullptr, 0, &f, D3DPOOL_MANAGED));
}

// A device whose GetDirect3D hands out nothing cannot be asked about formats.
class NoRuntimeDevice : public fake::Device {
public:
    // Fails and also clears the output, so a caller that ignored the result would have no runtime
    // object to query.
    HRESULT GetDirect3D(IDirect3D8** out) override {
        *out = nullptr;
        return D3DERR_INVALIDCALL;
    }
};

// Stands outside the fixture because it needs its own device class, so it repeats the live-object
// check itself. The width must stay 10, as on the other failures.
TEST(NegotiationWithoutRuntime, AFailedGetDirect3DIsReturned) {
    const int live = fake::g_liveObjects;
    NoRuntimeDevice* device = new NoRuntimeDevice;
    UINT w = 10;
    EXPECT_EQ(D3DERR_INVALIDCALL, NegotiateTextureRequirements(device, &w, nullptr, nullptr, 0,
                                                               nullptr, D3DPOOL_MANAGED));
    EXPECT_EQ(10u, w);
    device->Release();
    EXPECT_EQ(live, fake::g_liveObjects);
}

// Levels are passed as 0 and usage as USE_DEFAULT. The device must receive the resolved values, 8
// levels and usage 0, and not the caller's placeholders.
TEST_F(Negotiation, CreateNegotiatedTexturePassesTheNegotiatedValues) {
    device->caps.TextureCaps = POW2_ALL | MIP_ALL;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, CreateNegotiatedTexture(device, 100, 50, 0, USE_DEFAULT, D3DFMT_UNKNOWN,
                                            D3DPOOL_SYSTEMMEM, &texture));
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(1u, device->created.size());
    const fake::Creation& c = device->created[0];
    EXPECT_EQ("texture", c.kind);
    EXPECT_EQ(128u, c.width);
    EXPECT_EQ(64u, c.height);
    EXPECT_EQ(8u, c.levels);
    EXPECT_EQ(0u, c.usage);
    EXPECT_EQ(D3DFMT_A8R8G8B8, c.format);
    EXPECT_EQ(D3DPOOL_SYSTEMMEM, c.pool);
    EXPECT_EQ(live + 3, fake::g_liveObjects) << "device and runtime, and only the new texture";
    texture->Release();
}

// Creations are recorded in call order, so entry 0 is the cube and entry 1 the volume. The cube
// edge goes from 100 to 128 with 8 levels; 16x16x8 keeps its size and gets 5 levels from the 16.
// The cube keeps its render-target usage, while the volume's USE_DEFAULT arrives as 0.
TEST_F(Negotiation, CreateNegotiatedCubeAndVolumeTextures) {
    device->caps.TextureCaps = POW2_ALL | MIP_ALL;
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(S_OK, CreateNegotiatedCubeTexture(device, 100, USE_DEFAULT, D3DUSAGE_RENDERTARGET,
                                                D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, &cube));
    IDirect3DVolumeTexture8* volume = nullptr;
    ASSERT_EQ(S_OK, CreateNegotiatedVolumeTexture(device, 16, 16, 8, USE_DEFAULT, USE_DEFAULT,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &volume));
    ASSERT_EQ(2u, device->created.size());
    const fake::Creation& c = device->created[0];
    EXPECT_EQ("cube", c.kind);
    EXPECT_EQ(128u, c.width);
    EXPECT_EQ(8u, c.levels);
    EXPECT_EQ(D3DUSAGE_RENDERTARGET, c.usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, c.pool);
    const fake::Creation& v = device->created[1];
    EXPECT_EQ("volume", v.kind);
    EXPECT_EQ(16u, v.width);
    EXPECT_EQ(16u, v.height);
    EXPECT_EQ(8u, v.depth);
    EXPECT_EQ(5u, v.levels);
    EXPECT_EQ(0u, v.usage);
    cube->Release();
    volume->Release();
}

// Covers three stages in turn: arguments refused at once, negotiation that fails, and a device
// that refuses the creation.
TEST_F(Negotiation, CreateFailuresLeaveTheCallersPointerAndNothingAlive) {
    // An address that is only compared and never dereferenced. Unlike null, it also reveals a
    // failure path that clears the caller's pointer.
    IDirect3DTexture8* sentinel = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x1234));
    IDirect3DTexture8* texture = sentinel;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              CreateNegotiatedTexture(nullptr, 1, 1, 1, 0, D3DFMT_UNKNOWN, 1, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              CreateNegotiatedTexture(device, 1, 1, 1, 0, D3DFMT_UNKNOWN, 1, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              CreateNegotiatedCubeTexture(device, 1, 1, 0, D3DFMT_UNKNOWN, 1, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              CreateNegotiatedVolumeTexture(device, 1, 1, 1, 1, 0, D3DFMT_UNKNOWN, 1, nullptr));
    // Must come before the negotiation failures below, because the unaccepted format there is
    // found only by asking the device.
    EXPECT_TRUE(device->log.empty());

    // Negotiation failures reach the caller and the device is not asked to create anything.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              CreateNegotiatedTexture(device, 1, 1, 1, 0, D3DFMT_UNKNOWN, 3, &texture));
    IDirect3DVolumeTexture8* volume = nullptr;
    // The last 1 before the format is the usage, D3DUSAGE_RENDERTARGET, which a volume may not
    // have.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              CreateNegotiatedVolumeTexture(device, 1, 1, 1, 1, 1, D3DFMT_UNKNOWN, 1, &volume));
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              CreateNegotiatedTexture(device, 1, 1, 1, 0, D3DFMT_V8U8, 1, &texture));
    EXPECT_TRUE(device->created.empty());

    // From here negotiation succeeds and the creation itself fails, so the device's own error code
    // must reach the caller unchanged.
    device->createResult = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY,
              CreateNegotiatedTexture(device, 8, 8, 1, 0, D3DFMT_UNKNOWN, 1, &texture));
    IDirect3DCubeTexture8* cube = nullptr;
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY,
              CreateNegotiatedCubeTexture(device, 8, 1, 0, D3DFMT_UNKNOWN, 1, &cube));
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY,
              CreateNegotiatedVolumeTexture(device, 8, 8, 8, 1, 0, D3DFMT_UNKNOWN, 1, &volume));
    EXPECT_EQ(sentinel, texture);
    EXPECT_EQ(nullptr, cube);
    EXPECT_EQ(nullptr, volume);
    // Just the device and its runtime object are left, so none of the failed calls kept a texture
    // alive.
    EXPECT_EQ(live + 2, fake::g_liveObjects);
}

}  // namespace
