// platform/TestHooks.h
// What tests use to stand in for the person at the keyboard and to look at the window: key
// presses, the answer to the message box, a request to close, a callback at the end of each
// message drain, and the pixels and count of presented frames.
#pragma once

#include "platform/Windows.h"

namespace platform_test {

// A key going down or up, as if typed; GetAsyncKeyState then reports it.
void InjectKey(int virtualKey, bool down);
// Clears every key (up, not pressed since the last query).
void ResetKeys();
// From now on MessageBoxA returns this without showing anything; 0 shows the box again.
void SetMessageBoxAnswer(int answer);
// As if the person closed every open window: each gets WM_CLOSE in its queue.
void RequestCloseAllWindows();
// Called each time PeekMessageA finds no message, before it reports none; null removes it.
using DrainHook = void (*)(void* context);
void SetDrainHook(DrainHook hook, void* context);
// PresentToWindow calls that reached a window, since the start of the process.
uint32_t PresentedFrameCount();
// From now on presents are paced at this many refreshes a second, whatever the display reports;
// 0 goes back to the display's rate.
void SetFakeRefreshRate(uint32_t refreshRate);
// From now on the display reports this desktop size, lies at (0, 0) and offers no other mode,
// so that full screen can be tried on displays of every shape; 0 x 0 ends the pretence.
void SetFakeDisplaySize(uint32_t width, uint32_t height);
// The window's client area on the screen: position and size. False for a window that is gone.
bool GetClientScreenRect(HWND window, RECT* rect);
// The size of the window's client area; false for a window that is gone.
bool GetClientSize(HWND window, uint32_t* width, uint32_t* height);
// Copies the client area as 0x00RRGGBB pixels, rows top-down, width x height as GetClientSize
// gives them. False when the window is gone or the size differs.
bool ReadClientPixels(HWND window, uint32_t* pixels, uint32_t width, uint32_t height);
// What the last CreateWindowExA call was given, class name and title copied (cut to 63 bytes),
// and how many calls there were since the last reset.
struct WindowArguments {
    uint32_t calls;
    DWORD exStyle;
    char className[64];
    char title[64];
    DWORD style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    void* param;
};
void LastWindowArguments(WindowArguments* out);
// The record a class was registered with, its pointers as the caller gave them; false for a name
// not registered.
bool RegisteredClass(const char* name, WNDCLASSEXA* out);
// What the last MessageBoxA call was given, text and caption copied (cut to 127 bytes), and how
// many calls there were since the last reset.
struct MessageBoxArguments {
    uint32_t calls;
    HWND owner;
    char text[128];
    char caption[128];
    UINT type;
};
void LastMessageBoxArguments(MessageBoxArguments* out);
// Destroys every window without a message and forgets queued messages, keys, the quit request,
// registered classes, recorded arguments and the pretended display, so each test starts from a
// fresh process state.
void ResetWindowSystem();

}  // namespace platform_test
