// tests/app/ShellTest.cpp
// The whole program on SDL's offscreen driver: the frame loop's exits by Escape and by closing
// the window, the switch by Enter inside the loop, the full-screen answer, start-up failures
// (no display, said in one line; memory running out at any allocation) and status 0 on every path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Demo.h"
#include "gfx/soft/SoftRuntime.h"
#include "platform/TestHooks.h"
#include "tests/support/FailingAllocator.h"

namespace {

// Runs during static initialisation, before any test body can start SDL, and replaces a value
// already in the environment. The result is kept so that SetUp can stop a test when the variable
// could not be set.
const bool OFFSCREEN = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

// What happens at each drain of the message queue, that is at the start of each frame.
struct Script {
    // Counts from 1, because RunScript increments it before comparing. A field left at 0 therefore
    // never matches, which is how a test leaves an event out.
    int drains = 0;
    int enterTappedAt = 0;  // Enter goes down and up before this drain ends
    int escapeAt = 0;
    int closeAt = 0;
};

void RunScript(void* context) {
    // The context is the address that was given to SetDrainHook, the fixture's own script, so a
    // test can change the script after SetUp and read the count after the run.
    Script& s = *static_cast<Script*>(context);
    ++s.drains;
    if (s.drains == s.enterTappedAt) {
        platform_test::InjectKey(VK_RETURN, true);
        platform_test::InjectKey(VK_RETURN, false);
    }
    if (s.drains == s.escapeAt) platform_test::InjectKey(VK_ESCAPE, true);
    if (s.drains == s.closeAt) platform_test::RequestCloseAllWindows();
}

// Each test starts as a fresh process would: no windows or classes, keys up, state zero.
void StartFresh() {
    // The device, runtime, texture and piece pointers are deliberately not among the values reset
    // here: the program has to put those back itself, and TearDown checks that it did.
    platform_test::ResetWindowSystem();
    g_instance = nullptr;
    g_window = nullptr;
    g_fullscreen = false;
    g_exploding = false;
    g_enterWasDown = false;
    g_pieceCount = 0;
    g_gridSize = 0;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OFFSCREEN);
        StartFresh();
        // Objects are compared with this starting count and not with zero, so the check covers
        // only what this test's run created.
        liveAtStart = soft::LiveObjectCount();
        platform_test::SetDrainHook(RunScript, &script);
    }
    void TearDown() override {
        EXPECT_EQ(nullptr, g_device);
        EXPECT_EQ(nullptr, g_direct3d);
        EXPECT_EQ(nullptr, g_texture);
        EXPECT_EQ(nullptr, g_pieces);
        EXPECT_EQ(liveAtStart, soft::LiveObjectCount()) << "Cleanup released everything";
        // The window may outlive the run, because the program can end by Escape without destroying
        // it. It is taken away here so that the next test does not meet it.
        platform_test::ResetWindowSystem();
    }

    // Runs the program's real entry point inside the test process, so the globals it leaves can be
    // examined afterwards. The command line is a local array because WinMain takes a writable
    // string. The loop must be given a way to end, by Escape or by a close, before this is called.
    static int Run() {
        char commandLine[] = "";
        return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, 1);
    }

    Script script;
    uint64_t liveAtStart = 0;
};

}  // namespace

TEST_F(ShellTest, EscapeHeldAtStartGivesExactlyOneFrame) {
    platform_test::InjectKey(VK_ESCAPE, true);
    // Presented frames are checked as a difference from this reading, so frames presented earlier
    // do not matter.
    const uint32_t presentedBefore = platform_test::PresentedFrameCount();
    EXPECT_EQ(0, Run());
    // The key is down before the loop begins, yet one drain and one presented frame are counted:
    // Escape ends the loop after a frame and does not prevent it.
    EXPECT_EQ(1, script.drains);
    EXPECT_EQ(presentedBefore + 1, platform_test::PresentedFrameCount());
    EXPECT_FALSE(g_fullscreen) << "nobody can answer on the offscreen driver: No";
    EXPECT_EQ(256, g_pieceCount);
    EXPECT_EQ(GetModuleHandleA(nullptr), g_instance);
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(platform_test::GetClientSize(g_window, &width, &height))
        << "the window is left for the process to take away";
}

TEST_F(ShellTest, ClosingTheWindowEndsTheLoopWithoutAnotherFrame) {
    // The close is requested at count 3 and that frame is still presented, so both the drains and
    // the frames come to 3.
    script.closeAt = 3;
    const uint32_t presentedBefore = platform_test::PresentedFrameCount();
    EXPECT_EQ(0, Run());
    // The close arrives in the fourth drain, which takes WM_CLOSE, WM_DESTROY's quit and ends.
    EXPECT_EQ(3, script.drains);
    EXPECT_EQ(presentedBefore + 3, platform_test::PresentedFrameCount());
    // Left without values because the query is expected to fail and neither is read afterwards.
    uint32_t width, height;
    EXPECT_FALSE(platform_test::GetClientSize(g_window, &width, &height));
}

TEST_F(ShellTest, EscapeStillCompletesTheFrameItIsSeenIn) {
    script.escapeAt = 4;
    EXPECT_EQ(0, Run());
    // A count of 4 means that no further drain follows the one in which Escape went down.
    EXPECT_EQ(4, script.drains);
}

TEST_F(ShellTest, ATapOfEnterBetweenFramesExplodesOnce) {
    // The tap comes at drain 2 and Escape at drain 5, so later frames run with Enter already up.
    // The final state shows that the explosion lasted through them and that the key is remembered
    // as released.
    script.enterTappedAt = 2;
    script.escapeAt = 5;
    EXPECT_EQ(0, Run());
    EXPECT_TRUE(g_exploding);
    EXPECT_FALSE(g_enterWasDown);
}

TEST_F(ShellTest, TheWindowShowsTheIntactSquareUpAndRightOfItsCentre) {
    platform_test::InjectKey(VK_ESCAPE, true);
    ASSERT_EQ(0, Run());
    // The back buffer has the desktop's size; the window shows it scaled to its 640 x 480.
    uint32_t width = 0, height = 0;
    // The size is asserted before the pixels are read, because the buffer and the row length below
    // are fixed at 640 by 480.
    ASSERT_TRUE(platform_test::GetClientSize(g_window, &width, &height));
    ASSERT_EQ(640u, width);
    ASSERT_EQ(480u, height);
    std::vector<uint32_t> client(640 * 480);
    ASSERT_TRUE(platform_test::ReadClientPixels(g_window, client.data(), 640, 480));
    // Pixels lie row by row, 640 to a row: the probe at 322, 238 reads element 238 * 640 + 322 =
    // 152642. The mask drops the top byte, so only the colour is compared.
    const auto at = [&](int x, int y) { return client[size_t(y) * 640 + size_t(x)] & 0xFFFFFF; };
    // From x = 320 to about 439 and from y = 240 up to about 150, untextured white here.
    const struct {
        const char* why;
        // Client coordinates, with y growing downwards, so a point inside the square has a y below
        // 240. The probes stand two or three pixels to either side of an edge and not on it: 436
        // and 442 around the right edge near 439, 153 and 147 around the top edge near 150.
        // Rounding at the edge itself thus cannot decide the result.
        int x, y;
        uint32_t color;
    } probes[] = {
        {"inside the lower-left corner", 322, 238, 0xFFFFFF},
        {"left of the corner", 317, 238, 0},
        {"below the corner", 322, 243, 0},
        {"inside the right edge", 436, 200, 0xFFFFFF},
        {"outside the right edge", 442, 200, 0},
        {"inside the top edge", 380, 153, 0xFFFFFF},
        {"outside the top edge", 380, 147, 0},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.why);
        EXPECT_EQ(p.color, at(p.x, p.y));
    }
}

TEST_F(ShellTest, AnsweringYesTakesTheScreenAt640By480) {
    // The answer has to be in place before the run, since the question is asked during start-up.
    // Escape is held as well, so the full-screen run also ends after a single frame.
    platform_test::SetMessageBoxAnswer(IDYES);
    platform_test::InjectKey(VK_ESCAPE, true);
    const uint32_t presentedBefore = platform_test::PresentedFrameCount();
    EXPECT_EQ(0, Run());
    EXPECT_TRUE(g_fullscreen);
    EXPECT_EQ(presentedBefore + 1, platform_test::PresentedFrameCount());
}

TEST_F(ShellTest, ClassQuestionAndWindowAreMadeWithTheirFixedValues) {
    const struct {
        const char* why;
        // The answer given to the question; both styles of the window and the full-screen flag are
        // expected to follow from it, while everything else checked below stays the same.
        int answer;
        DWORD exStyle;
        DWORD style;
    } cases[] = {
        {"No: captioned, system menu, sunken edge", IDNO, 0x200, 0x10C80000},
        {"Yes: a borderless pop-up", IDYES, 0, 0x90000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The program runs once per case in the same process. Without a reset the second run would
        // find its class name already registered and end early, and the counts of questions and
        // windows would not be 1 again.
        StartFresh();
        // The hook is set again after the reset, as SetUp does, followed by the answer and the key
        // for this case.
        platform_test::SetDrainHook(RunScript, &script);
        platform_test::SetMessageBoxAnswer(c.answer);
        platform_test::InjectKey(VK_ESCAPE, true);
        ASSERT_EQ(0, Run());
        EXPECT_EQ(c.answer == IDYES, g_fullscreen);

        WNDCLASSEXA k;
        // The class is looked up by name after the run has ended, so its registration must outlast
        // WinMain. The assertion matters because the fields below are read from the structure this
        // call fills.
        ASSERT_TRUE(platform_test::RegisteredClass("Plom Tutorial", &k));
        EXPECT_EQ(sizeof(WNDCLASSEXA), k.cbSize);
        EXPECT_EQ(0x23u, k.style);
        EXPECT_EQ(&WindowProc, k.lpfnWndProc);
        EXPECT_EQ(0, k.cbClsExtra);
        EXPECT_EQ(0, k.cbWndExtra);
        EXPECT_EQ(GetModuleHandleA(nullptr), k.hInstance);
        EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), k.hIcon);
        EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), k.hCursor);
        EXPECT_EQ(GetStockObject(BLACK_BRUSH), k.hbrBackground);
        EXPECT_EQ(nullptr, k.lpszMenuName);
        // The strings are compared by content, the handles and the window procedure by value.
        EXPECT_STREQ("Plom Tutorial", k.lpszClassName);
        EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), k.hIconSm);

        platform_test::MessageBoxArguments box;
        platform_test::LastMessageBoxArguments(&box);
        // The count shows that the question was put exactly once in this run; the remaining fields
        // describe that call.
        EXPECT_EQ(1u, box.calls);
        EXPECT_EQ(nullptr, box.owner) << "asked before the window exists";
        EXPECT_STREQ("Would you like to run in fullscreen?", box.text);
        EXPECT_STREQ("Fullscreen?", box.caption);
        EXPECT_EQ(MB_YESNO, box.type);

        platform_test::WindowArguments w;
        platform_test::LastWindowArguments(&w);
        EXPECT_EQ(1u, w.calls);
        EXPECT_EQ(c.exStyle, w.exStyle);
        EXPECT_STREQ("Plom Tutorial", w.className);
        EXPECT_STREQ("Tessary Demo", w.title);
        EXPECT_EQ(c.style, w.style);
        EXPECT_EQ(0, w.x);
        EXPECT_EQ(0, w.y);
        // The same 640 by 480 is asked for under both answers, although the windowed back buffer
        // takes the desktop's size.
        EXPECT_EQ(640, w.width);
        EXPECT_EQ(480, w.height);
        EXPECT_EQ(nullptr, w.parent);
        EXPECT_EQ(nullptr, w.menu);
        EXPECT_EQ(GetModuleHandleA(nullptr), w.instance);
        EXPECT_EQ(nullptr, w.param);
    }
}

TEST_F(ShellTest, AClassThatCannotBeRegisteredEndsBeforeTheQuestion) {
    WNDCLASSEXA taken = {};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = WindowProc;
    taken.lpszClassName = "Plom Tutorial";
    // The name is taken first, so the program's own registration meets a duplicate and is refused.
    // A return of zero here would mean that the obstacle itself is missing.
    ASSERT_NE(0, RegisterClassExA(&taken));
    // Yes is prepared on purpose: if the question were asked after all, g_fullscreen would become
    // true and the check below would notice it.
    platform_test::SetMessageBoxAnswer(IDYES);
    EXPECT_EQ(0, Run());
    platform_test::MessageBoxArguments box;
    platform_test::LastMessageBoxArguments(&box);
    EXPECT_EQ(0u, box.calls);
    platform_test::WindowArguments w;
    platform_test::LastWindowArguments(&w);
    EXPECT_EQ(0u, w.calls);
    EXPECT_FALSE(g_fullscreen);
    EXPECT_EQ(nullptr, g_window);
    // No drain was counted, so the frame loop was never entered.
    EXPECT_EQ(0, script.drains);
}

TEST_F(ShellTest, RunningOutOfMemoryAnywhereEndsQuietly) {
    // The first function is one complete run from a fresh state, and the second checks what a run
    // with a failed allocation leaves behind. The value returned is the number of such runs.
    const uint64_t failingRuns = testing_alloc::SweepAllocationFailures(
        [] {
            // Each repetition starts from the same state, so that an earlier failed run cannot
            // influence the next one. Escape is held again so that a run which gets as far as the
            // loop ends by itself.
            StartFresh();
            platform_test::InjectKey(VK_ESCAPE, true);
            return Run();
        },
        [&](int result, uint64_t failedAt) {
            SCOPED_TRACE(::testing::Message() << "allocation " << failedAt << " failed");
            EXPECT_EQ(0, result);
            EXPECT_EQ(nullptr, g_pieces);
            EXPECT_EQ(nullptr, g_device);
            EXPECT_EQ(nullptr, g_direct3d);
            // The baseline is the one taken in SetUp, so an object lost in any repetition also
            // shows in the later ones.
            EXPECT_EQ(liveAtStart, soft::LiveObjectCount());
        },
        200);
    // The lower bound keeps the test from passing when hardly any allocation was made to fail. The
    // upper bound is the number handed to the sweep, which the count must stay below.
    EXPECT_GT(failingRuns, 2u) << "the window, the runtime, the device and the pieces allocate";
    EXPECT_LT(failingRuns, 200u);
}

// Stands outside the fixture because the window system must not have been started here. With this
// style the test program is executed anew for each exit check, so environment changes stay in the
// child.
TEST(ShellWithoutDisplay, SaysWhyInOneLineAndEndsWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process that has not started SDL
    const struct {
        const char* display;  // null: unset
        const char* driver;
        // A piece of a regular expression, which is why literal parentheses are escaped.
        const char* cause;
        bool start;  // false: only the line, as a window that the display refused leaves it
    } cases[] = {
        {nullptr, nullptr, "there is no display \\(DISPLAY is not set\\)", true},
        {nullptr, "nonesuch", "the video driver SDL_VIDEODRIVER=nonesuch did not start", true},
        // Starting SDL's X11 driver against no server leaks inside the system's D-Bus library,
        // which the sanitizer build reports; the line alone is tried.
        {":7919", nullptr, "the display DISPLAY=:7919 cannot be reached", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        // One line: the cause, then what to set.
        const std::string line = std::string("^tessary_demo: cannot open a window: ") + c.cause +
                                 "; set DISPLAY to a running X server, or "
                                 "SDL_VIDEODRIVER=offscreen to run without one\n$";
        // Two things are required, exit status 0 and the matching line. The child also turns a
        // window or a Direct3D object left in the globals into status 1. Both variables are set or
        // removed explicitly, because the child's own static initialisation has already chosen the
        // offscreen driver.
        EXPECT_EXIT(
            {
                unsetenv("WAYLAND_DISPLAY");
                if (c.display)
                    setenv("DISPLAY", c.display, 1);
                else
                    unsetenv("DISPLAY");
                if (c.driver)
                    setenv("SDL_VIDEODRIVER", c.driver, 1);
                else
                    unsetenv("SDL_VIDEODRIVER");
                if (!c.start) {
                    ReportNoWindow(4319);  // ERROR_DEVICE_NOT_AVAILABLE
                    std::exit(0);
                }
                char commandLine[] = "";
                const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, 1);
                std::exit(result == 0 && !g_window && !g_direct3d ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), line);
    }
}
