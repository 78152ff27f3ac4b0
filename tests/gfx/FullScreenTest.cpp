// tests/gfx/FullScreenTest.cpp
// A full-screen device on displays of several shapes, none of which offers a mode but its own:
// the window covers the display by itself, the frame keeps its 4:3 shape in the middle with
// black bars, and releasing the device puts the window back. A windowed device still stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "gfx/Ref.h"
#include "platform/Display.h"
#include "tests/gfx/OffscreenWindow.h"
#include "tests/support/SoftDevice.h"

namespace {

using FullScreen = OffscreenWindowTest;

struct Box {
    LONG x, y, width, height;
};

bool operator==(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.width << " x " << b.height << " at (" << b.x << ", " << b.y << ")";
}

Box ClientBox(HWND window) {
    RECT r = {};
    EXPECT_TRUE(platform_test::GetClientScreenRect(window, &r));
    return Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

TEST_F(FullScreen, TheWindowCoversTheDisplayAndTheFrameKeepsItsShape) {
    const struct {
        uint32_t displayWidth, displayHeight;
        bool windowed;
        Box window, shown;
    } cases[] = {
        {1024, 768, false, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {1920, 1080, false, {0, 0, 1920, 1080}, {240, 0, 1440, 1080}},
        {640, 480, false, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {1280, 1024, false, {0, 0, 1280, 1024}, {0, 32, 1280, 960}},
        {1366, 768, false, {0, 0, 1366, 768}, {171, 0, 1024, 768}},
        // A window stretches whatever it is given over its whole client area.
        {1920, 1080, true, {0, 0, 128, 96}, {0, 0, 128, 96}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.displayWidth << " x " << c.displayHeight
                                          << (c.windowed ? " windowed" : " full screen"));
        platform_test::SetFakeDisplaySize(c.displayWidth, c.displayHeight);
        Ref<IDirect3D8> d3d(Direct3DCreate8(120));
        D3DPRESENT_PARAMETERS p = softtest::WindowedParameters(640, 480, D3DFMT_R5G6B5);
        p.Windowed = c.windowed ? TRUE : FALSE;
        {
            Ref<IDirect3DDevice8> device;
            ASSERT_EQ(D3D_OK,
                      d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.Out()));
            // Blue, with a red top-left and a green bottom-right pixel to show the frame is whole.
            ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
            const D3DRECT first = {0, 0, 1, 1}, last = {639, 479, 640, 480};
            ASSERT_EQ(D3D_OK, device->Clear(1, &first, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
            ASSERT_EQ(D3D_OK, device->Clear(1, &last, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
            ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));

            const Box placed = ClientBox(window);
            EXPECT_EQ(c.window, placed);
            std::vector<uint32_t> client(size_t(placed.width) * placed.height);
            ASSERT_TRUE(platform_test::ReadClientPixels(window, client.data(), placed.width,
                                                        placed.height));
            // The shown rectangle is the bounding box of everything not black.
            LONG left = placed.width, top = placed.height, right = -1, bottom = -1;
            for (LONG y = 0; y < placed.height; ++y) {
                for (LONG x = 0; x < placed.width; ++x) {
                    if ((client[size_t(y) * placed.width + x] & 0xFFFFFF) == 0) continue;
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
            const Box shown = {left, top, right - left + 1, bottom - top + 1};
            EXPECT_EQ(c.shown, shown);
            const auto at = [&](LONG x, LONG y) {
                return client[size_t(y) * placed.width + x] & 0xFFFFFF;
            };
            EXPECT_EQ(0x0000FFu, at(shown.x + shown.width / 2, shown.y + shown.height / 2));
            if (!c.windowed) {  // shrunk five times, the window skips the corner pixels
                EXPECT_EQ(0xFF0000u, at(shown.x, shown.y));
                EXPECT_EQ(0x00FF00u, at(right, bottom));
            }
        }
        // The device is gone: the window is back where and as large as it was.
        EXPECT_EQ((Box{0, 0, 128, 96}), ClientBox(window));
        DesktopMode desktop;
        ASSERT_TRUE(GetDesktopMode(&desktop));
        EXPECT_EQ(c.displayWidth, desktop.width);
        EXPECT_EQ(c.displayHeight, desktop.height);
    }
}
