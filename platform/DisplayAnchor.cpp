// platform/DisplayAnchor.cpp
// The symbol by which the window part keeps its display functions in a program. The window
// target asks the linker to resolve tessary_window_display first; this file refers to the
// functions of platform/Display.cpp, so they are linked before the platform core's headless
// stand-ins could be, whatever the order of the libraries on the link line.
#include "platform/Display.h"

struct WindowDisplayFunctions {
    bool (*getDesktopMode)(DesktopMode*);
    bool (*setWindowFullscreen)(HWND, uint32_t, uint32_t);
    bool (*presentToWindow)(HWND, const uint32_t*, uint32_t, uint32_t, uint32_t);
};

extern "C" const WindowDisplayFunctions tessary_window_display = {
    &GetDesktopMode,
    &SetWindowFullscreen,
    &PresentToWindow,
};
