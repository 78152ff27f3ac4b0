// platform/Window.cpp
// Window classes and windows on SDL2: registration, creation with the outer size the caller asks
// for, destruction with WM_DESTROY, the default procedure, and the stand-in icon, cursor and
// brush handles. Message queue and keys live in platform/MessageQueue.cpp.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/TestHooks.h"
#include "platform/Text.h"
#include "platform/WindowSystem.h"

namespace {

constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_DEVICE_NOT_AVAILABLE = 4319;
constexpr ATOM FIRST_CLASS_ATOM = 0xC000;  // registered classes count up from here

constexpr uint32_t MAX_CLASSES = 16;
constexpr uint32_t MAX_CLASS_NAME = 256;

struct ClassRecord {
    char name[MAX_CLASS_NAME + 1];
    WNDPROC procedure;
    WNDCLASSEXA given;  // for tests: the record as registered
};

// The registered classes and live windows of the process (one thread).
ClassRecord s_classes[MAX_CLASSES];
uint32_t s_classCount = 0;
WindowRecord* s_windows = nullptr;
platform_test::WindowArguments s_lastWindow = {};
bool s_videoStarted = false;
bool s_exitHandlerSet = false;

// Distinct, never-null values for handles that nothing draws with.
char s_icon, s_cursor, s_brush;

const ClassRecord* FindClass(const char* name) {
    for (uint32_t i = 0; i < s_classCount; ++i) {
        if (EqualNoCase(s_classes[i].name, name)) return &s_classes[i];
    }
    return nullptr;
}

void DestroyAllWindowsSilently() {
    while (s_windows) {
        WindowRecord* w = s_windows;
        s_windows = w->next;
        SDL_DestroyWindow(w->sdl);
        delete w;
    }
}

void ShutDownVideo() {
    DestroyAllWindowsSilently();
    SDL_Quit();
}

// Makes the outer size, frame included, what was asked for where the window manager reports its
// frame; without a report the client area takes the whole size.
void FitOuterRectangle(SDL_Window* sdl, int x, int y, int width, int height) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0) return;
    const int clientWidth = width - left - right;
    const int clientHeight = height - top - bottom;
    if (clientWidth <= 0 || clientHeight <= 0) return;
    SDL_SetWindowSize(sdl, clientWidth, clientHeight);
    SDL_SetWindowPosition(sdl, x + left, y + top);
}

}  // namespace

bool StartVideo() {
    if (s_videoStarted) return true;
    // Unless a driver is named, only a real display will do: SDL would otherwise settle for its
    // offscreen driver and run unseen, and probing for a compositor that is not there prints.
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (!named || !*named) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool hasX11 = x11 && *x11;
        const bool hasWayland = wayland && *wayland;
        if (!hasX11 && !hasWayland) return false;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 && hasWayland ? "x11,wayland"
                                          : hasX11             ? "x11"
                                                               : "wayland");
    }
    // Frames are scaled in software; window surfaces need no renderer or GL library behind them.
    // Overriding, so that an environment asking for acceleration cannot load GL drivers (which
    // also keep allocations that leak checkers report at exit).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    // Ctrl+C and termination signals still arrive as a quit event and close the windows.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    s_videoStarted = true;
    if (!s_exitHandlerSet) {
        std::atexit(ShutDownVideo);
        s_exitHandlerSet = true;
    }
    return true;
}

bool IsHeadlessVideo() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

WindowRecord* FindLiveWindow(HWND window) {
    for (WindowRecord* w = s_windows; w; w = w->next) {
        if (w == window) return w;
    }
    return nullptr;
}

WindowRecord* FindWindowBySdlId(uint32_t id) {
    for (WindowRecord* w = s_windows; w; w = w->next) {
        if (SDL_GetWindowID(w->sdl) == id) return w;
    }
    return nullptr;
}

WindowRecord* FirstLiveWindow() {
    return s_windows;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
        std::strlen(windowClass->lpszClassName) > MAX_CLASS_NAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(windowClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    if (s_classCount == MAX_CLASSES) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ClassRecord& record = s_classes[s_classCount];
    std::strcpy(record.name, windowClass->lpszClassName);
    record.procedure = windowClass->lpfnWndProc;
    record.given = *windowClass;
    ++s_classCount;
    return ATOM(FIRST_CLASS_ATOM + s_classCount - 1);
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    s_lastWindow.calls++;
    s_lastWindow.exStyle = exStyle;
    CopyTruncated(className && !IS_INTRESOURCE(className) ? className : nullptr,
                  s_lastWindow.className, sizeof s_lastWindow.className);
    CopyTruncated(title, s_lastWindow.title, sizeof s_lastWindow.title);
    s_lastWindow.style = style;
    s_lastWindow.x = x;
    s_lastWindow.y = y;
    s_lastWindow.width = width;
    s_lastWindow.height = height;
    s_lastWindow.parent = parent;
    s_lastWindow.menu = menu;
    s_lastWindow.instance = instance;
    s_lastWindow.param = param;
    // A client edge draws nothing here: the client area is the whole inside of the frame.
    const ClassRecord* windowClass =
        className && !IS_INTRESOURCE(className) ? FindClass(className) : nullptr;
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!StartVideo()) {
        SetLastError(ERROR_DEVICE_NOT_AVAILABLE);  // no display to put a window on
        return nullptr;
    }
    WindowRecord* record =
        new (std::nothrow) WindowRecord{nullptr, windowClass->procedure, nullptr};
    if (!record) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    const int w = width > 0 ? width : 1;
    const int h = height > 0 ? height : 1;
    record->sdl = SDL_CreateWindow(title ? title : "", x, y, w, h, flags);
    if (!record->sdl) {
        delete record;
        SetLastError(ERROR_DEVICE_NOT_AVAILABLE);
        return nullptr;
    }
    record->next = s_windows;
    s_windows = record;
    if (style & WS_VISIBLE) {
        SDL_ShowWindow(record->sdl);
        if (!(style & WS_POPUP)) FitOuterRectangle(record->sdl, x, y, w, h);
    }
    return record;
}

BOOL DestroyWindow(HWND window) {
    WindowRecord* record = FindLiveWindow(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The procedure still sees a live window while it handles WM_DESTROY.
    record->procedure(window, WM_DESTROY, 0, 0);
    for (WindowRecord** link = &s_windows; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            break;
        }
    }
    SDL_DestroyWindow(record->sdl);
    delete record;
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

HICON LoadIconA(HINSTANCE, LPCSTR) {
    return &s_icon;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
    return &s_cursor;
}

HGDIOBJ GetStockObject(int) {
    return &s_brush;
}

namespace platform_test {

bool GetClientSize(HWND window, uint32_t* width, uint32_t* height) {
    WindowRecord* record = FindLiveWindow(window);
    if (!record) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(record->sdl, &w, &h);
    *width = uint32_t(w);
    *height = uint32_t(h);
    return true;
}

bool GetClientScreenRect(HWND window, RECT* rect) {
    WindowRecord* record = FindLiveWindow(window);
    if (!record) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(record->sdl, &x, &y);
    SDL_GetWindowSize(record->sdl, &w, &h);
    *rect = RECT{x, y, x + w, y + h};
    return true;
}

void LastWindowArguments(WindowArguments* out) {
    *out = s_lastWindow;
}

bool RegisteredClass(const char* name, WNDCLASSEXA* out) {
    const ClassRecord* record = name ? FindClass(name) : nullptr;
    if (!record) return false;
    *out = record->given;
    return true;
}

void ResetWindowSystem() {
    DestroyAllWindowsSilently();
    s_classCount = 0;
    s_lastWindow = {};
    ResetMessageQueue();
    ResetKeys();
    SetMessageBoxAnswer(0);
    ForgetMessageBoxArguments();
    SetDrainHook(nullptr, nullptr);
    ForgetDisplayPretences();
}

}  // namespace platform_test
