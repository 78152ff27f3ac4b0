// tests/app/FastPathFrameTest.cpp
// The demonstration's own frames, intact and through an explosion, with the picture, drawn and
// presented once with the software runtime's fast paths and once without: the back buffer and
// the window must show the same bytes. Windowed (the desktop-sized back buffer scaled onto the
// window) and full screen (640 x 480, 16-bit).
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "app/Demo.h"
#include "gfx/soft/SoftRuntime.h"
#include "platform/TestHooks.h"

namespace {

const bool OFFSCREEN = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0 &&
                       setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1) == 0;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Shown {
    std::vector<uint8_t> backBuffer;
    std::vector<uint32_t> client;
};

class FastPathFrameTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(OFFSCREEN);
        platform_test::ResetWindowSystem();
        liveAtStart = soft::LiveObjectCount();
        // The demonstration finds its picture under Images/ in the current folder: the
        // checkout's top, one up from where the tests run.
        ASSERT_NE(nullptr, getcwd(previousFolder, sizeof previousFolder));
        if (access("Images/Ship.bmp", R_OK) != 0) {
            ASSERT_EQ(0, chdir(".."));
        }
        WNDCLASSEXA c = {};
        c.cbSize = sizeof c;
        c.lpfnWndProc = PlainProc;
        c.lpszClassName = "Fast Path Frames";
        ASSERT_NE(0, RegisterClassExA(&c));
        g_window = CreateWindowExA(0, "Fast Path Frames", "Frames", WS_POPUP | WS_VISIBLE, 0, 0,
                                   640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, g_window);
        g_fullscreen = GetParam();
        ASSERT_TRUE(InitGraphics());
        ASSERT_NE(nullptr, g_texture) << "the picture loads";
    }
    void TearDown() override {
        soft::EnableFastPaths(true);
        Cleanup();
        g_fullscreen = false;
        platform_test::ResetWindowSystem();
        g_window = nullptr;
        EXPECT_EQ(liveAtStart, soft::LiveObjectCount());
        EXPECT_EQ(0, chdir(previousFolder));
    }

    Shown Render(bool fast) {
        soft::EnableFastPaths(fast);
        RenderFrame();
        soft::EnableFastPaths(true);
        Shown shown;
        soft::BackBufferView view;
        EXPECT_TRUE(soft::GetBackBuffer(g_device, &view));
        shown.backBuffer.assign(view.pixels, view.pixels + size_t(view.pitchBytes) * view.height);
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(platform_test::GetClientSize(g_window, &width, &height));
        shown.client.resize(size_t(width) * height);
        EXPECT_TRUE(platform_test::ReadClientPixels(g_window, shown.client.data(), width, height));
        return shown;
    }

    void ExpectSameFrame(int frame) {
        const Shown fast = Render(true);
        const Shown plain = Render(false);
        ASSERT_EQ(plain.backBuffer, fast.backBuffer) << "frame " << frame;
        ASSERT_EQ(plain.client, fast.client) << "frame " << frame;
        // Something of the picture is on the screen, not only the clear colour.
        uint32_t lit = 0;
        for (uint32_t p : fast.client) lit += (p & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 0u) << "frame " << frame;
    }

    char previousFolder[PATH_MAX] = {};
    uint64_t liveAtStart = 0;
};

}  // namespace

TEST_P(FastPathFrameTest, IntactAndExplodingFramesAreTheSameEitherWay) {
    UpdateFrame();
    ExpectSameFrame(0);
    srand(5);
    ExplodePieces();
    int frame = 0;
    for (int shown : {1, 20, 60, 120, 240, 480}) {
        while (frame < shown) {
            UpdateFrame();
            ++frame;
        }
        ExpectSameFrame(frame);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowedAndFullScreen, FastPathFrameTest, ::testing::Bool());
