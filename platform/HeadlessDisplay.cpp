// platform/HeadlessDisplay.cpp
// The display of a program built without the window part of the platform: no desktop mode, no
// full-screen switch, no window to show a frame in. These are weak definitions: whenever the
// window part is linked, platform/Display.cpp's take their place (platform/DisplayAnchor.cpp
// sees to it), so the software runtime needs SDL2 only in programs that open windows.
#include "platform/Display.h"

__attribute__((weak)) bool GetDesktopMode(DesktopMode*) {
    return false;
}

__attribute__((weak)) bool SetWindowFullscreen(HWND, uint32_t, uint32_t) {
    return false;
}

__attribute__((weak)) bool PresentToWindow(HWND, const uint32_t*, uint32_t, uint32_t, uint32_t) {
    return false;
}
