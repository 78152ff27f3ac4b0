// tests/platform/WindowsTest.cpp
// Windows, messages, keys, the message box and presentation on SDL's offscreen driver, which
// makes real windows without a display. Without any display, windows cannot be made at all.
#include <gtest/gtest.h>

#include <SDL.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/TestHooks.h"
#include "platform/Windows.h"

namespace {

// Every test binary of this folder runs on the offscreen driver.
const bool OFFSCREEN = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

// The message numbers that RecordingProc received, in order of arrival.
struct Seen {
    std::vector<UINT> messages;
};
// Kept at file scope because the window procedure is a plain function with no way to reach the
// fixture. SetUp empties it before each test.
Seen s_seen;

// Logs each message before handling it, so WM_DESTROY is recorded as well. The quit code 3 is what
// the closing test later looks for in wParam. Everything else goes to DefWindowProcA, whose answer
// to WM_CLOSE is to destroy the window.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s_seen.messages.push_back(message);
    if (message == WM_DESTROY) {
        PostQuitMessage(3);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The record holds the caller's pointer to the name, so the string must live at least until the
// class is registered; the callers here pass literals.
WNDCLASSEXA ClassNamed(const char* name) {
    WNDCLASSEXA c = {};
    c.cbSize = sizeof c;
    c.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = RecordingProc;
    c.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    c.lpszClassName = name;
    return c;
}

// Gives each test a reset window system, an empty message log and one registered class, "Test
// Class". The tests share a process, so the reset is repeated afterwards to keep windows and
// classes from reaching the next test.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OFFSCREEN);
        // Must come before the registration below: a class of the same name left from an earlier
        // test would make RegisterClassExA return 0.
        platform_test::ResetWindowSystem();
        s_seen = {};
        const WNDCLASSEXA c = ClassNamed("Test Class");
        ASSERT_NE(0, RegisterClassExA(&c));
    }
    void TearDown() override { platform_test::ResetWindowSystem(); }

    static HWND MakeWindow(DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU) {
        // The class name is in lower case on purpose, so every window made here also relies on the
        // lookup ignoring case.
        return CreateWindowExA(WS_EX_CLIENTEDGE, "test class", "Title", style, 0, 0, 640, 480,
                               nullptr, nullptr, nullptr, nullptr);
    }
};

}  // namespace

TEST_F(WindowsTest, ClassesNeedTheirRecordSizeAndAUniqueName) {
    WNDCLASSEXA c = ClassNamed("Other");
    c.cbSize = 48;  // the size of the record on a 32-bit system, not this one
    EXPECT_EQ(0, RegisterClassExA(&c));
    // Differs from the fixture's class only in case, so it counts as a duplicate.
    c = ClassNamed("TEST CLASS");
    SetLastError(0);
    EXPECT_EQ(0, RegisterClassExA(&c)) << "names compare without regard to case";
    EXPECT_EQ(1410u, GetLastError());
    EXPECT_EQ(nullptr, CreateWindowExA(0, "No Such Class", "", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr));
}

TEST_F(WindowsTest, StandInsAreNeverNull) {
    EXPECT_NE(nullptr, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_NE(nullptr, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(nullptr, GetStockObject(BLACK_BRUSH));
}

TEST_F(WindowsTest, WindowsHaveTheOuterSizeAskedFor) {
    const DWORD styles[] = {WS_VISIBLE | WS_CAPTION | WS_SYSMENU, WS_POPUP | WS_VISIBLE};
    for (DWORD style : styles) {
        HWND window = MakeWindow(style);
        ASSERT_NE(nullptr, window);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(platform_test::GetClientSize(window, &width, &height));
        // The offscreen driver draws no frame, so the client area is the whole window.
        EXPECT_EQ(640u, width);
        EXPECT_EQ(480u, height);
        // Destroying the window also sends WM_DESTROY, and RecordingProc then posts a quit
        // message. It stays unread, since this test never looks at the queue.
        EXPECT_TRUE(DestroyWindow(window));
    }
}

// Follows a close from request to quit. The request is queued as WM_CLOSE; dispatching it runs
// RecordingProc, and the default handling destroys the window. WM_DESTROY reaches the procedure
// during that same dispatch, not through the queue, and its handler posts the quit message that
// the next peek returns.
TEST_F(WindowsTest, ClosingDestroysTheWindowAndQuitComesLast) {
    HWND window = MakeWindow();
    ASSERT_NE(nullptr, window);
    MSG message = {};
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_NULL, message.message) << "a call that reports nothing leaves the record alone";

    platform_test::RequestCloseAllWindows();
    // PM_NOREMOVE must leave the message queued. Only one close was requested, so if this call
    // took it, the next one would find nothing.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_CLOSE, message.message);
    EXPECT_EQ(window, message.hwnd);
    EXPECT_FALSE(TranslateMessage(&message));
    DispatchMessageA(&message);
    EXPECT_EQ((std::vector<UINT>{WM_CLOSE, WM_DESTROY}), s_seen.messages);

    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_QUIT, message.message);
    // The code that RecordingProc gave to PostQuitMessage.
    EXPECT_EQ(3u, message.wParam);
    EXPECT_EQ(nullptr, message.hwnd);
    // The quit message is delivered once; the record then still shows WM_QUIT from the call
    // before.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_QUIT, message.message);

    // The handle value outlives its window, so calls that receive it must answer false instead of
    // using it.
    EXPECT_FALSE(DestroyWindow(window)) << "already gone";
    const uint32_t pixel = 0;
    EXPECT_FALSE(PresentToWindow(window, &pixel, 1, 1, 4));
}

TEST_F(WindowsTest, MessagesForADestroyedWindowAreDropped) {
    HWND window = MakeWindow();
    platform_test::RequestCloseAllWindows();
    platform_test::RequestCloseAllWindows();
    // Posted before the window is destroyed, and RecordingProc posts another quit with code 3
    // during the dispatch. The test therefore checks only that WM_QUIT arrives, not which code it
    // carries.
    PostQuitMessage(0);
    MSG message = {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_CLOSE, message.message);
    DispatchMessageA(&message);  // destroys the window; its second WM_CLOSE has nowhere to go
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_QUIT, message.message);
    EXPECT_EQ((std::vector<UINT>{WM_CLOSE, WM_DESTROY}), s_seen.messages);
    (void)window;
}

TEST_F(WindowsTest, KeysReportDownNowAndPressedSinceTheLastQuery) {
    EXPECT_EQ(0, GetAsyncKeyState(VK_RETURN));
    platform_test::InjectKey(VK_RETURN, true);
    // The top bit says the key is down now, and the lowest bit that it was pressed since the last
    // query. Asking clears the lowest bit, so the same question repeated gives 0x8000.
    EXPECT_EQ(SHORT(0x8001), GetAsyncKeyState(VK_RETURN));
    EXPECT_EQ(SHORT(0x8000), GetAsyncKeyState(VK_RETURN)) << "held: down, no new press";
    platform_test::InjectKey(VK_RETURN, true);  // a repeat is no new press
    EXPECT_EQ(SHORT(0x8000), GetAsyncKeyState(VK_RETURN));
    platform_test::InjectKey(VK_RETURN, false);
    // Releasing leaves nothing to report, because the one press was already used up by the first
    // query.
    EXPECT_EQ(0, GetAsyncKeyState(VK_RETURN));

    // Down and up again between two queries: seen once, then never again.
    platform_test::InjectKey(VK_ESCAPE, true);
    platform_test::InjectKey(VK_ESCAPE, false);
    EXPECT_EQ(1, GetAsyncKeyState(VK_ESCAPE));
    EXPECT_EQ(0, GetAsyncKeyState(VK_ESCAPE));
    // Key codes run from 0 to 255; a value just outside either end reads as a key that is up.
    EXPECT_EQ(0, GetAsyncKeyState(-1));
    EXPECT_EQ(0, GetAsyncKeyState(256));
}

TEST_F(WindowsTest, KeyboardEventsOfTheWindowReachTheKeyState) {
    HWND window = MakeWindow();
    ASSERT_NE(nullptr, window);
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    // The keypad's Enter has a scancode of its own but must count as VK_RETURN.
    event.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
    ASSERT_EQ(1, SDL_PushEvent(&event));
    event.type = SDL_KEYUP;
    ASSERT_EQ(1, SDL_PushEvent(&event));
    // No PeekMessageA runs in between, so the key state has to catch up with SDL's events without
    // the message loop. Both events have been taken in by now, which leaves the pressed bit alone:
    // 1, not 0x8001.
    EXPECT_EQ(1, GetAsyncKeyState(VK_RETURN));

    SDL_Event quit = {};
    // SDL's quit event must arrive as WM_CLOSE rather than WM_QUIT, so the window procedure still
    // gets to handle the close.
    quit.type = SDL_QUIT;  // what a termination signal or the last window's close gives
    ASSERT_EQ(1, SDL_PushEvent(&quit));
    MSG message = {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_CLOSE, message.message);
}

TEST_F(WindowsTest, MessageBoxAnswersAsEscapeWhenNobodyCanSeeIt) {
    EXPECT_EQ(IDNO, MessageBoxA(nullptr, "Would you like to run in fullscreen?", "Fullscreen?",
                                MB_YESNO));
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "Note", "Caption", MB_OK));
    // A button set outside the supported ones gives 0, which is none of the button answers.
    EXPECT_EQ(0, MessageBoxA(nullptr, "Retry?", "Caption", 5 /* retry and cancel */));
    platform_test::SetMessageBoxAnswer(IDYES);
    EXPECT_EQ(IDYES, MessageBoxA(nullptr, "Question", "Caption", MB_YESNO));
}

TEST_F(WindowsTest, DrainHookRunsWhenTheQueueIsEmpty) {
    int drains = 0;
    // The hook keeps a pointer to this local counter, so it must not run once the test has
    // returned.
    platform_test::SetDrainHook([](void* count) { ++*static_cast<int*>(count); }, &drains);
    MSG message = {};
    PostQuitMessage(0);
    EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    // The first peek had a message to return, so the hook stayed idle. Only the second, which
    // finds the queue empty, runs it.
    EXPECT_EQ(0, drains);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(1, drains);
}

TEST_F(WindowsTest, PresentScalesTheFrameOntoTheClientArea) {
    HWND window = MakeWindow();
    ASSERT_NE(nullptr, window);
    // 2 x 2 pixels with a padded pitch of 3 pixels: red, green / blue, white.
    const uint32_t frame[] = {0x00FF0000, 0x0000FF00, 0xDEADBEEF,
                              0x000000FF, 0x00FFFFFF, 0xDEADBEEF};
    // Only the difference is compared, so frames presented earlier do not matter.
    const uint32_t before = platform_test::PresentedFrameCount();
    ASSERT_TRUE(PresentToWindow(window, frame, 2, 2, 12));
    EXPECT_EQ(before + 1, platform_test::PresentedFrameCount());
    std::vector<uint32_t> client(640 * 480);
    ASSERT_TRUE(platform_test::ReadClientPixels(window, client.data(), 640, 480));
    // Masks off the top byte, so only the colour is compared.
    const auto at = [&](int x, int y) { return client[size_t(y) * 640 + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(0xFF0000u, at(0, 0));
    // Each source pixel covers 320 x 240 client pixels: 640 / 2 by 480 / 2. Red therefore ends at
    // (319, 239), green starts at x = 320 and blue at y = 240. If the pitch of 12 were taken as 8,
    // the second row would start at the padding and (0, 240) would read 0xADBEEF.
    EXPECT_EQ(0xFF0000u, at(319, 239));
    EXPECT_EQ(0x00FF00u, at(320, 0));
    EXPECT_EQ(0x0000FFu, at(0, 240));
    EXPECT_EQ(0xFFFFFFu, at(639, 479));

    // Two pixels of four bytes need a pitch of at least 8.
    EXPECT_FALSE(PresentToWindow(window, frame, 2, 2, 7)) << "pitch shorter than a row";
    EXPECT_FALSE(PresentToWindow(window, nullptr, 2, 2, 8));
    EXPECT_FALSE(PresentToWindow(window, frame, 0, 2, 8));
    EXPECT_FALSE(PresentToWindow(nullptr, frame, 2, 2, 8));
}

TEST_F(WindowsTest, DesktopModeAndFullScreen) {
    DesktopMode mode = {};
    ASSERT_TRUE(GetDesktopMode(&mode));
    EXPECT_GT(mode.width, 0u);
    EXPECT_GT(mode.height, 0u);
    EXPECT_TRUE(mode.bitsPerPixel == 16 || mode.bitsPerPixel == 32);
    HWND window = MakeWindow(WS_POPUP | WS_VISIBLE);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(SetWindowFullscreen(window, 640, 480));
    EXPECT_TRUE(SetWindowFullscreen(window, 0, 0));
    EXPECT_FALSE(SetWindowFullscreen(nullptr, 640, 480));
}

TEST(WindowsWithoutDisplay, WindowsCannotBeMadeAndTheQuestionReadsAsNo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process that has not started SDL
    // The child runs the binary afresh, so the OFFSCREEN initializer sets the driver again there;
    // that is why the variables are unset inside the statement. The child exits with 0 only if the
    // answer is not yes, the class registers even so, and both the window and the desktop mode are
    // refused.
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            const int answer = MessageBoxA(nullptr, "Question", "Caption", MB_YESNO);
            const WNDCLASSEXA c = ClassNamed("Headless");
            const bool registered = RegisterClassExA(&c) != 0;
            HWND window = CreateWindowExA(0, "Headless", "", WS_VISIBLE, 0, 0, 64, 64, nullptr,
                                          nullptr, nullptr, nullptr);
            DesktopMode mode;
            std::exit(answer != IDYES && registered && !window && !GetDesktopMode(&mode) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Whether any GL, EGL or DRI driver library is loaded into the process.
bool AnyGlLibraryLoaded() {
    bool found = false;
    // Calls the lambda once for each object loaded in the process. It captures nothing, because a
    // plain function pointer is required, so the result travels through the context pointer.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* context) {
            // strstr needs a string, so a null name is read as an empty one, which matches
            // nothing.
            const char* name = info->dlpi_name ? info->dlpi_name : "";
            if (std::strstr(name, "libGL") || std::strstr(name, "libEGL") ||
                std::strstr(name, "/dri/")) {
                *static_cast<bool*>(context) = true;
            }
            // Zero keeps the walk going; another value would end it.
            return 0;
        },
        &found);
    return found;
}

}  // namespace

TEST(WindowSurfaces, NeedNoGlDriverWhateverTheEnvironmentAsks) {
    // GL drivers that SDL loads for an accelerated window surface leak at exit, which the leak
    // checker of the sanitizer build reports: frames are scaled in software, always.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process that has not started SDL
    // Passes only if a frame was really presented: a failed window or present also exits with 1,
    // so the library check cannot succeed merely because nothing was drawn. It comes last because
    // it sees just what is loaded at that moment.
    EXPECT_EXIT(
        {
            setenv("SDL_FRAMEBUFFER_ACCELERATION", "1", 1);
            const WNDCLASSEXA c = ClassNamed("Surfaces");
            RegisterClassExA(&c);
            HWND window = CreateWindowExA(0, "Surfaces", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                          nullptr, nullptr, nullptr, nullptr);
            const uint32_t pixel = 0x00FF0000;
            const bool presented = window && PresentToWindow(window, &pixel, 1, 1, 4);
            std::exit(presented && !AnyGlLibraryLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
