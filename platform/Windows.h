// platform/Windows.h
// The windowing subset the demonstration calls: window class and window, the message queue,
// the Yes/No message box, the asynchronous key state, stock objects and the tick count. Values
// of constants are the platform's. SDL2 does the work underneath (platform/Window.cpp and its
// neighbours).
#pragma once

#include "Resources.h"
#include "Win32Types.h"

using ATOM = WORD;
using SHORT = int16_t;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_OWNDC = 0x0020;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200u;

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Message box types and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_YESNO = 0x00000004;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Virtual keys.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;

// Stock objects and system icons and cursors.
constexpr int BLACK_BRUSH = 4;
inline const char* const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline const char* const IDC_ARROW = MAKEINTRESOURCEA(32512);

struct WNDCLASSEXA {
    UINT cbSize;  // sizeof(WNDCLASSEXA)
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// 0 on failure (a wrong cbSize, no procedure or name, a name already registered).
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// The outer size includes the frame where the window manager reports one. Null when the class is
// unknown or there is no display.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
// Sends WM_DESTROY to the window's procedure, then removes the window.
BOOL DestroyWindow(HWND window);
// WM_CLOSE destroys the window; everything else is answered with 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_QUIT is taken after every other queued message. *message is written only when a message
// is reported.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
void PostQuitMessage(int exitCode);

// MB_OK or MB_YESNO; Yes is also Return, No is also Escape. Without a display to show it on,
// the box answers as Escape would; 0 when it cannot be shown at all.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Bit 15: the key is down now; bit 0: it was pressed since the previous query.
SHORT GetAsyncKeyState(int virtualKey);

// Stand-ins: handles that are never null and that nothing draws with.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HGDIOBJ GetStockObject(int object);

// Milliseconds since an arbitrary start, wrapping after 2^32.
DWORD GetTickCount();
