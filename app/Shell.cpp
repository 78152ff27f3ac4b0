// app/Shell.cpp
// The shell: window class, the full-screen question, the window, and the frame loop that drains
// the messages, quits on Escape, updates and draws. Every exit returns 0.
#include "app/Demo.h"
#include "platform/Files.h"  // GetLastError

namespace {

constexpr const char* CLASS_NAME = "Plom Tutorial";
constexpr const char* WINDOW_TITLE = "Tessary Demo";
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;

}  // namespace

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_instance = instance;

    WNDCLASSEXA windowClass;
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = CLASS_NAME;
    windowClass.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    if (RegisterClassExA(&windowClass) == 0) return 0;

    g_fullscreen = MessageBoxA(g_window, "Would you like to run in fullscreen?", "Fullscreen?",
                               MB_YESNO) == IDYES;

    if (g_fullscreen) {
        g_window =
            CreateWindowExA(0, CLASS_NAME, WINDOW_TITLE, WS_POPUP | WS_VISIBLE, 0, 0, WINDOW_WIDTH,
                            WINDOW_HEIGHT, nullptr, nullptr, g_instance, nullptr);
    } else {
        g_window = CreateWindowExA(WS_EX_CLIENTEDGE, CLASS_NAME, WINDOW_TITLE,
                                   WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, WINDOW_WIDTH,
                                   WINDOW_HEIGHT, nullptr, nullptr, g_instance, nullptr);
    }
    if (!g_window) {
        ReportNoWindow(GetLastError());
        return 0;
    }

    if (!InitGraphics()) {
        Cleanup();
        return 0;
    }

    // The one record keeps the last message taken; it starts as something other than WM_QUIT,
    // so a frame without messages goes on.
    MSG message = {};
    for (;;) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (message.message == WM_QUIT) break;
        // The quit is queued; this frame still completes and the next drain ends the loop.
        if (GetAsyncKeyState(VK_ESCAPE)) PostQuitMessage(0);
        UpdateFrame();
        RenderFrame();
    }

    Cleanup();
    return 0;
}
