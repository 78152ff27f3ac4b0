// tests/gl/RuntimeChoiceTest.cpp
// The demonstration's choice of runtime: OpenGL where a 3.3 core context can be made, the
// software runtime where TESSARY_DEVICE=soft asks for it, and the software runtime, without a
// word, where no such context exists (no OpenGL video driver; a driver capped below 3.3). The
// last cases run in a fresh process each, before SDL's video has started there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Demo.h"
#include "app/RuntimeChoice.h"
#include "gfx/Ref.h"
#include "gfx/gl/GlRuntime.h"
#include "gfx/soft/SoftRuntime.h"
#include "tests/gl/GlFixture.h"

namespace {

// Which runtime CreateDemoRuntime gave: 'g' for OpenGL, 's' for software, '-' for none.
char ChosenRuntime() {
    const uint64_t gl0 = gl::LiveObjectCount(), soft0 = soft::LiveObjectCount();
    Ref<IDirect3D8> runtime(CreateDemoRuntime(D3D_SDK_VERSION));
    if (!runtime) return '-';
    KeepDriverLibrariesLoaded();
    if (gl::LiveObjectCount() == gl0 + 1) return 'g';
    return soft::LiveObjectCount() == soft0 + 1 ? 's' : '?';
}

TEST(RuntimeChoice, OpenGlUnlessTheSoftwareRuntimeIsAskedFor) {
    ASSERT_TRUE(OFFSCREEN_VIDEO);
    const struct {
        const char* setting;
        char chosen;
    } cases[] = {{nullptr, 'g'}, {"gl", 'g'}, {"soft", 's'}, {"other", 'g'}};
    for (const auto& c : cases) {
        if (c.setting) {
            setenv("TESSARY_DEVICE", c.setting, 1);
        } else {
            unsetenv("TESSARY_DEVICE");
        }
        EXPECT_EQ(c.chosen, ChosenRuntime()) << (c.setting ? c.setting : "unset");
    }
    unsetenv("TESSARY_DEVICE");
}

// In the fresh process: the runtime chosen, then the demonstration started, drawn and ended.
// The process ends with _Exit: a driver loaded for the context that could not be made is gone
// again, and the leak check would find the memory it kept with no library to name.
void RunWithout(const char* variable, const char* value) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv(variable, value, 1);
    setenv("TESSARY_DEVICE", "gl", 1);
    if (ChosenRuntime() != 's') std::_Exit(2);
    g_window = nullptr;
    g_fullscreen = false;
    if (!InitGraphics()) std::_Exit(3);
    UpdateFrame();
    RenderFrame();
    Cleanup();
    std::_Exit(gl::LiveObjectCount() == 0 && soft::LiveObjectCount() == 0 ? 0 : 4);
}

TEST(RuntimeChoiceDeathTest, FallsBackToTheSoftwareRuntimeWithoutOpenGl) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithout("SDL_VIDEODRIVER", "dummy"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunWithout("MESA_GL_VERSION_OVERRIDE", "3.1"), testing::ExitedWithCode(0), "");
}

}  // namespace
