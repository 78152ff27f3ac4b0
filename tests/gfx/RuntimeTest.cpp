// tests/gfx/RuntimeTest.cpp
// The runtime object: the entry point's version check, profiles (format checks, caps, display
// mode) and device creation.
#include <gtest/gtest.h>

#include "gfx/Ref.h"
#include "gfx/soft/SoftRuntime.h"
#include "tests/support/SoftDevice.h"

// Checks what a runtime answers before any drawing: which versions create one, which formats and
// caps it reports, and which device parameters it takes. A profile is adjusted first and then
// given to CreateRuntime, and the answers of the runtime and its device are compared with it.
// Tests that check lifetimes read the live object count at the start and expect it back at the
// end, so each reference has to be released before that last comparison.
TEST(Direct3DCreate8, OnlyVersion120GivesARuntime) {
    const uint64_t live = soft::LiveObjectCount();
    // The neighbours on both sides and zero show that the version must match exactly. The refused
    // calls leave nothing alive either, since the count below is just one above the baseline after
    // all four calls.
    EXPECT_EQ(nullptr, Direct3DCreate8(119));
    EXPECT_EQ(nullptr, Direct3DCreate8(121));
    EXPECT_EQ(nullptr, Direct3DCreate8(0));
    IDirect3D8* d3d = Direct3DCreate8(120);
    ASSERT_NE(nullptr, d3d);
    EXPECT_EQ(live + 1, soft::LiveObjectCount());
    EXPECT_EQ(0u, d3d->Release());
    EXPECT_EQ(live, soft::LiveObjectCount());
}

TEST(Profile, DefaultAcceptsExactlyTheSampledFormatsForEveryKind) {
    Ref<IDirect3D8> d3d(soft::CreateRuntime(soft::DefaultProfile()));
    const D3DFORMAT sampled[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                 D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    // Some of these can be stored, such as DXT1, which scratch textures hold; being storable does
    // not make a format one the adapter samples. The list also holds a depth format and the
    // unknown format, which are answered as unavailable and not as bad arguments.
    const D3DFORMAT refused[] = {D3DFMT_R8G8B8,   D3DFMT_P8,   D3DFMT_A8P8,   D3DFMT_L8,
                                 D3DFMT_V8U8,     D3DFMT_DXT1, D3DFMT_UYVY,   D3DFMT_A8,
                                 D3DFMT_X4R4G4B4, D3DFMT_D16,  D3DFMT_UNKNOWN};
    // The default profile gives the same answer for all three kinds of texture, although a profile
    // keeps a separate list for each.
    for (D3DRESOURCETYPE type : {D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE, D3DRTYPE_VOLUMETEXTURE}) {
        SCOPED_TRACE(type);
        for (D3DFORMAT f : sampled) {
            EXPECT_EQ(D3D_OK,
                      d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, type, f))
                << f;
        }
        for (D3DFORMAT f : refused) {
            EXPECT_EQ(D3DERR_NOTAVAILABLE,
                      d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, type, f))
                << f;
        }
    }
    // The render target format differs from the R5G6B5 display format, so the two need not match.
    EXPECT_EQ(D3D_OK,
              d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET,
                                     D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8));
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_TEXTURE, D3DFMT_D16));
}

TEST(Profile, CheckDeviceFormatFollowsTheProfileAndRejectsBadArguments) {
    soft::Profile p = soft::DefaultProfile();
    // The changes are made before the runtime is created, and each touches one kind of resource.
    // The table below therefore finds DXT3 accepted for volumes but not textures, and R5G6B5
    // refused for textures but not cubes.
    p.Accept(soft::KIND_VOLUME, 0, D3DFMT_DXT3);
    p.Refuse(soft::KIND_TEXTURE, 0, D3DFMT_R5G6B5);
    Ref<IDirect3D8> d3d(soft::CreateRuntime(p));
    auto check = [&](UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                     D3DRESOURCETYPE rtype, D3DFORMAT format) {
        return d3d->CheckDeviceFormat(adapter, type, adapterFormat, usage, rtype, format);
    };
    // The two errors mean different things. D3DERR_NOTAVAILABLE answers a well-formed question
    // about something the adapter lacks, including the reference device; D3DERR_INVALIDCALL
    // answers a question that makes no sense, such as a second adapter or an unknown usage bit.
    // Device type 1 is D3DDEVTYPE_HAL.
    const struct {
        const char* why;
        HRESULT result;
        UINT adapter;
        D3DDEVTYPE type;
        D3DFORMAT adapterFormat;
        DWORD usage;
        D3DRESOURCETYPE rtype;
        D3DFORMAT format;
    } cases[] = {
        {"accepted for volumes only", D3D_OK, 0, 1, D3DFMT_X8R8G8B8, 0, D3DRTYPE_VOLUMETEXTURE,
         D3DFMT_DXT3},
        {"not for textures", D3DERR_NOTAVAILABLE, 0, 1, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
         D3DFMT_DXT3},
        {"refused for textures", D3DERR_NOTAVAILABLE, 0, 1, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
         D3DFMT_R5G6B5},
        {"still accepted for cubes", D3D_OK, 0, 1, D3DFMT_X8R8G8B8, 0, D3DRTYPE_CUBETEXTURE,
         D3DFMT_R5G6B5},
        {"second adapter", D3DERR_INVALIDCALL, 1, 1, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
         D3DFMT_A8R8G8B8},
        {"reference device absent", D3DERR_NOTAVAILABLE, 0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0,
         D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8},
        {"adapter format is no display format", D3DERR_INVALIDCALL, 0, 1, D3DFMT_A8R8G8B8, 0,
         D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8},
        {"unknown usage bit", D3DERR_INVALIDCALL, 0, 1, D3DFMT_X8R8G8B8, 4, D3DRTYPE_TEXTURE,
         D3DFMT_A8R8G8B8},
        {"no resource type", D3DERR_INVALIDCALL, 0, 1, D3DFMT_X8R8G8B8, 0, 0, D3DFMT_A8R8G8B8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.result, check(c.adapter, c.type, c.adapterFormat, c.usage, c.rtype, c.format));
    }
}

TEST(Profile, CapsAndDisplayModeAreThoseConfigured) {
    soft::Profile p = soft::DefaultProfile();
    // Three caps are changed and the rest left at their defaults, so the checks below can tell an
    // altered value (width 256) from an untouched one (height 4096).
    p.caps.MaxTextureWidth = 256;
    p.caps.MaxTextureAspectRatio = 2;
    p.caps.TextureCaps = D3DPTEXTURECAPS_SQUAREONLY;
    // Turned off so that the mode set next is the one reported, whatever the desktop of the
    // machine running the test looks like.
    p.useDesktopMode = false;
    p.displayMode = D3DDISPLAYMODE{800, 600, 75, D3DFMT_R5G6B5};
    const uint64_t live = soft::LiveObjectCount();
    {
        // Runtime, device and texture live in this inner block, so they are all released before
        // the live count is compared after it.
        Ref<IDirect3D8> d3d(soft::CreateRuntime(p));
        D3DDISPLAYMODE mode = {};
        ASSERT_EQ(D3D_OK, d3d->GetAdapterDisplayMode(0, &mode));
        EXPECT_EQ(800u, mode.Width);
        EXPECT_EQ(600u, mode.Height);
        EXPECT_EQ(D3DFMT_R5G6B5, mode.Format);
        EXPECT_EQ(D3DERR_INVALIDCALL, d3d->GetAdapterDisplayMode(1, &mode));

        // A windowed device with sizes and format left open takes the display's.
        D3DPRESENT_PARAMETERS pp = softtest::WindowedParameters(0, 0, D3DFMT_UNKNOWN);
        Ref<IDirect3DDevice8> device;
        ASSERT_EQ(D3D_OK,
                  d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &pp, device.Out()));
        D3DCAPS8 caps = {};
        ASSERT_EQ(D3D_OK, device->GetDeviceCaps(&caps));
        EXPECT_EQ(256u, caps.MaxTextureWidth);
        EXPECT_EQ(4096u, caps.MaxTextureHeight);
        EXPECT_EQ(2u, caps.MaxTextureAspectRatio);
        EXPECT_EQ(DWORD(D3DPTEXTURECAPS_SQUAREONLY), caps.TextureCaps);
        EXPECT_EQ(D3DDEVTYPE_HAL, caps.DeviceType);
        EXPECT_EQ(0u, caps.AdapterOrdinal);
        ASSERT_EQ(D3D_OK, device->GetDisplayMode(&mode));
        EXPECT_EQ(800u, mode.Width);
        EXPECT_EQ(D3DFMT_R5G6B5, mode.Format);
        soft::BackBufferView view;
        ASSERT_TRUE(soft::GetBackBuffer(device.Get(), &view));
        // The parameters asked for 0 x 0 and an unknown format, so these values can only have come
        // from the configured display mode.
        EXPECT_EQ(800u, view.width);
        EXPECT_EQ(600u, view.height);
        EXPECT_EQ(D3DFMT_R5G6B5, view.format);
        // Caps limit creation.
        Ref<IDirect3DTexture8> texture;
        // 256 x 4 is neither square nor within the aspect ratio of 2 set above, yet it is expected
        // to succeed: those two caps are reported but do not limit creation here. The width does,
        // so 257 is refused.
        EXPECT_EQ(D3D_OK, device->CreateTexture(256, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                texture.Out()));
        EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateTexture(257, 4, 1, 0, D3DFMT_A8R8G8B8,
                                                            D3DPOOL_MANAGED, texture.Out()));
    }
    EXPECT_EQ(live, soft::LiveObjectCount());
}

TEST(Profile, DefaultIsACapableAdapter) {
    const soft::Profile p = soft::DefaultProfile();
    const DWORD wanted = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_MIPMAP |
                         D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_MIPCUBEMAP |
                         D3DPTEXTURECAPS_VOLUMEMAP_POW2 | D3DPTEXTURECAPS_MIPVOLUMEMAP |
                         D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP;
    // Masking first and comparing with the whole mask requires each listed bit to be set, while
    // further caps may be present. The square-only bit must be clear, or textures such as 256 x
    // 128 would be ruled out.
    EXPECT_EQ(wanted, p.caps.TextureCaps & wanted);
    EXPECT_EQ(0u, p.caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
    EXPECT_EQ(4096u, p.caps.MaxTextureWidth);
    EXPECT_EQ(4096u, p.caps.MaxTextureHeight);
    EXPECT_EQ(D3DDEVTYPE_HAL, p.caps.DeviceType);
}

TEST(CreateDevice, RefusesBadParametersAndHoldsItsRuntime) {
    const uint64_t live = soft::LiveObjectCount();
    // Raw pointers here, because the test follows each reference by hand and checks what Release
    // returns.
    IDirect3D8* d3d = soft::CreateRuntime(soft::DefaultProfile());
    ASSERT_NE(nullptr, d3d);
    const D3DPRESENT_PARAMETERS good = softtest::WindowedParameters(32, 16, D3DFMT_R5G6B5);
    // Each row spoils one thing in otherwise good parameters. Flag 0x20 is software vertex
    // processing and 0x60 adds hardware processing; the last two rows leave the parameters alone
    // and fail on the flags.
    const struct {
        const char* why;
        HRESULT result;
        void (*spoil)(D3DPRESENT_PARAMETERS*);
        DWORD flags;
    } cases[] = {
        {"multisampling", D3DERR_INVALIDCALL,
         [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = 2; }, 0x20},
        {"no swap effect", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = 0; },
         0x20},
        {"back buffer format not drawable", D3DERR_INVALIDCALL,
         [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_A4R4G4B4; }, 0x20},
        {"full screen without a window", D3DERR_INVALIDCALL,
         [](D3DPRESENT_PARAMETERS* p) { p->Windowed = FALSE; }, 0x20},
        {"no vertex processing", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS*) {}, 0},
        {"two kinds of vertex processing", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS*) {}, 0x60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh copy for each case, so that one row's change does not carry over and make the
        // next row fail for the wrong reason.
        D3DPRESENT_PARAMETERS p = good;
        c.spoil(&p);
        // A marker value, never used as an object, shows that a refused creation leaves the output
        // pointer alone.
        IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(0x1);
        EXPECT_EQ(c.result, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.flags, &p, &device));
        EXPECT_EQ(reinterpret_cast<IDirect3DDevice8*>(0x1), device);
    }
    // Just the runtime is alive: none of the refused creations left a device behind.
    EXPECT_EQ(live + 1, soft::LiveObjectCount());

    IDirect3DDevice8* device = softtest::CreateHeadlessDevice(d3d, 32, 16, D3DFMT_R5G6B5);
    ASSERT_NE(nullptr, device);
    // One reference is the test's and one is the device's.
    EXPECT_EQ(2u, softtest::RefCount(d3d));
    IDirect3D8* owner = nullptr;
    ASSERT_EQ(D3D_OK, device->GetDirect3D(&owner));
    EXPECT_EQ(d3d, owner);
    EXPECT_EQ(3u, softtest::RefCount(d3d));
    owner->Release();
    // The runtime lives on in its device.
    EXPECT_EQ(1u, d3d->Release());
    // The runtime and the device are both still alive, although the test has given up its own
    // reference on the runtime.
    EXPECT_EQ(live + 2, soft::LiveObjectCount());
    // The device held the last reference on the runtime, so this single release ends both and the
    // count returns to the baseline.
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(live, soft::LiveObjectCount());
}
