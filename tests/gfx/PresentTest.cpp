// tests/gfx/PresentTest.cpp
// Devices on real (offscreen) windows: Present scales the back buffer onto the client area, the
// adapter reports the desktop's mode, and a full-screen device takes over the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/Ref.h"
#include "gfx/soft/SoftRuntime.h"
#include "platform/Display.h"
#include "platform/TestHooks.h"
#include "platform/Windows.h"
#include "tests/gfx/OffscreenWindow.h"
#include "tests/support/SoftDevice.h"

namespace {

using Presenting = OffscreenWindowTest;

}  // namespace

TEST_F(Presenting, TheBackBufferIsScaledOntoTheClientArea) {
    // Full red and full blue come through 16-bit 5:6:5 unchanged, blue 0xFF being stored as 31 and
    // widened back to 0xFF, so both formats share the same expected values.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        SCOPED_TRACE(format);
        // Both Refs live for one pass and go in reverse order, device first, so the next format
        // gets a new device on the same window.
        Ref<IDirect3D8> d3d(Direct3DCreate8(120));
        D3DPRESENT_PARAMETERS p = softtest::WindowedParameters(64, 48, format);
        Ref<IDirect3DDevice8> device;
        ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.Out()));
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
        const D3DRECT corner = {0, 0, 1, 1};
        ASSERT_EQ(D3D_OK, device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
        const uint32_t before = platform_test::PresentedFrameCount();
        ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(before + 1, platform_test::PresentedFrameCount());
        std::vector<uint32_t> client(128 * 96);
        ASSERT_TRUE(platform_test::ReadClientPixels(window, client.data(), 128, 96));
        // Twice the size each way: the corner pixel covers 2 x 2 of the client area.
        EXPECT_EQ(0xFF0000u, client[0] & 0xFFFFFF);
        // Index 129 is (1, 1), the far corner of the red block. Below, index 2 is (2, 0), 256 is
        // (0, 2) and 12287 is (127, 95), so blue must start right beside the block and reach the
        // last pixel. The mask leaves the top byte out of the comparison.
        EXPECT_EQ(0xFF0000u, client[128 + 1] & 0xFFFFFF);
        EXPECT_EQ(0x0000FFu, client[2] & 0xFFFFFF);
        EXPECT_EQ(0x0000FFu, client[128 * 2] & 0xFFFFFF);
        EXPECT_EQ(0x0000FFu, client[128 * 96 - 1] & 0xFFFFFF);
        // A source rectangle is refused even when it lies inside the back buffer.
        const RECT part = {0, 0, 1, 1};
        EXPECT_EQ(D3DERR_INVALIDCALL, device->Present(&part, nullptr, nullptr, nullptr));
    }
}

TEST_F(Presenting, AGoneWindowLosesTheDeviceAndNoWindowShowsNothing) {
    Ref<IDirect3D8> d3d(Direct3DCreate8(120));
    D3DPRESENT_PARAMETERS p = softtest::WindowedParameters(16, 16, D3DFMT_X8R8G8B8);
    Ref<IDirect3DDevice8> shown, headless;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, shown.Out()));
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, headless.Out()));
    // Success alone would not tell whether a frame was shown, so the counter must stand still
    // across the windowless present.
    const uint32_t before = platform_test::PresentedFrameCount();
    EXPECT_EQ(D3D_OK, headless->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(before, platform_test::PresentedFrameCount());
    // The device outlives its window here. Its Ref releases it when the test body ends, before the
    // fixture's TearDown compares the live object count.
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(D3DERR_DEVICELOST, shown->Present(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Presenting, TheDefaultAdapterReportsTheDesktopMode) {
    DesktopMode desktop;
    ASSERT_TRUE(GetDesktopMode(&desktop));
    Ref<IDirect3D8> d3d(Direct3DCreate8(120));
    D3DDISPLAYMODE mode;
    ASSERT_EQ(D3D_OK, d3d->GetAdapterDisplayMode(0, &mode));
    EXPECT_EQ(desktop.width, mode.Width);
    EXPECT_EQ(desktop.height, mode.Height);
    // Any depth other than 16 is expected as X8R8G8B8, so a 24-bit desktop would count as that
    // too.
    EXPECT_EQ(desktop.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8, mode.Format);
}

TEST_F(Presenting, AFullScreenDeviceReportsItsOwnMode) {
    Ref<IDirect3D8> d3d(Direct3DCreate8(120));
    D3DPRESENT_PARAMETERS p = softtest::WindowedParameters(640, 480, D3DFMT_R5G6B5);
    p.Windowed = FALSE;
    Ref<IDirect3DDevice8> device;
    const HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.Out());
    // This has to come before the assertion, which would turn a display without the mode into a
    // failure instead of a skip.
    if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "this display cannot go full screen";
    ASSERT_EQ(D3D_OK, hr);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(D3D_OK, device->GetDisplayMode(&mode));
    // These are the values asked for in the parameters, whatever size the desktop has.
    EXPECT_EQ(640u, mode.Width);
    EXPECT_EQ(480u, mode.Height);
    EXPECT_EQ(D3DFMT_R5G6B5, mode.Format);
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
}
