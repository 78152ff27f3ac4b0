// tests/gfx/OffscreenWindow.h
// A fixture with one 128 x 96 pop-up window on the offscreen driver, for tests that present. The
// window surface lives in plain memory: an accelerated one loads GL drivers that leak at exit.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/soft/SoftRuntime.h"
#include "platform/TestHooks.h"
#include "platform/Windows.h"

// Set when the binary loads, before any test can start the window system.
inline const bool OFFSCREEN_DRIVER = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0 &&
                                     setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1) == 0;

class OffscreenWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OFFSCREEN_DRIVER);
        platform_test::ResetWindowSystem();
        live = soft::LiveObjectCount();
        WNDCLASSEXA c = {};
        c.cbSize = sizeof c;
        c.lpfnWndProc = PlainProc;
        c.lpszClassName = "Offscreen Test";
        ASSERT_NE(0, RegisterClassExA(&c));
        window = CreateWindowExA(0, "Offscreen Test", "Offscreen", WS_POPUP | WS_VISIBLE, 0, 0, 128,
                                 96, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override {
        platform_test::ResetWindowSystem();
        EXPECT_EQ(live, soft::LiveObjectCount());
    }

    static LRESULT PlainProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(w, message, wParam, lParam);
    }

    HWND window = nullptr;
    uint64_t live = 0;
};
