// tests/gfx/HeadlessDeviceTest.cpp
// The one-call headless devices: their back buffer, the formats their profile accepts, the fixed
// display mode, the runtime going with the device, and refused arguments.
#include <gtest/gtest.h>

#include "gfx/Ref.h"
#include "gfx/soft/HeadlessDevice.h"

namespace {

TEST(HeadlessDevice, HasTheAskedBackBufferAndTheProfilesDisplayMode) {
    // Counted before the device exists and compared after the inner scope closes, when the Ref has
    // let go; a check inside that scope would still count the device.
    const uint64_t live = soft::LiveObjectCount();
    {
        Ref<IDirect3DDevice8> device;
        ASSERT_EQ(D3D_OK, soft::CreateHeadlessDevice(32, 16, device.Out()));
        soft::BackBufferView view;
        ASSERT_TRUE(soft::GetBackBuffer(device.Get(), &view));
        EXPECT_EQ(D3DFMT_X8R8G8B8, view.format);
        EXPECT_EQ(32u, view.width);
        EXPECT_EQ(16u, view.height);
        D3DDISPLAYMODE mode;
        // The mode does not follow the back buffer: a 32 x 16 device still reports 1024 x 768.
        ASSERT_EQ(D3D_OK, device->GetDisplayMode(&mode));
        EXPECT_EQ(1024u, mode.Width);
        EXPECT_EQ(768u, mode.Height);
        EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr)) << "shows nowhere";
    }
    EXPECT_EQ(live, soft::LiveObjectCount()) << "releasing the device releases its runtime";
}

TEST(HeadlessDevice, AllFormatsDeviceTakesWhatTheDefaultRefuses) {
    const D3DFORMAT formats[] = {D3DFMT_DXT5, D3DFMT_P8, D3DFMT_V8U8, D3DFMT_YUY2, D3DFMT_L8};
    Ref<IDirect3DDevice8> plain, every;
    ASSERT_EQ(D3D_OK, soft::CreateHeadlessDevice(8, 8, plain.Out()));
    ASSERT_EQ(D3D_OK, soft::CreateAllFormatsDevice(8, 8, every.Out()));
    for (D3DFORMAT format : formats) {
        SCOPED_TRACE(format);
        // Declared inside the loop, so each format starts with an empty Ref.
        Ref<IDirect3DTexture8> texture;
        EXPECT_TRUE(
            FAILED(plain->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, texture.Out())));
        EXPECT_EQ(D3D_OK, every->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, texture.Out()));
    }
}

TEST(HeadlessDevice, RefusesNoPointerAndNoSizeLeavingTheOutputAlone) {
    const uint64_t live = soft::LiveObjectCount();
    // Each row pairs one bad side with an 8, which the test above uses with success: no width, no
    // height, then a width of 16385.
    const UINT sizes[][2] = {{0, 8}, {8, 0}, {16385, 8}};
    for (const auto& size : sizes) {
        // A marker that is never dereferenced, so even an output overwritten with null would show.
        // It stays a raw pointer because a Ref would try to release it at the end of the scope.
        IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(0x1);
        EXPECT_EQ(D3DERR_INVALIDCALL, soft::CreateHeadlessDevice(size[0], size[1], &device));
        EXPECT_EQ(reinterpret_cast<IDirect3DDevice8*>(0x1), device);
    }
    EXPECT_EQ(D3DERR_INVALIDCALL, soft::CreateHeadlessDevice(8, 8, nullptr));
    EXPECT_EQ(live, soft::LiveObjectCount());
}

}  // namespace
