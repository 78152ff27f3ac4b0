// platform/Display.h
// What the software runtime needs of the display: the desktop mode, the full-screen switch and
// showing a finished frame in a window's client area.
#pragma once

#include "platform/Win32Types.h"

struct DesktopMode {
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;  // 16 or 32
    uint32_t refreshRate;
};

// False when there is no display.
bool GetDesktopMode(DesktopMode* mode);
// Takes over the screen at the given size for the window, or gives it back (width 0): the display
// switches to that mode where it offers it; otherwise the window is placed over the whole display
// at the display's own mode. Giving the screen back restores the desktop mode and the window's
// place and size.
bool SetWindowFullscreen(HWND window, uint32_t width, uint32_t height);
// Scales an image of 32-bit 0x00RRGGBB pixels (rows top-down, pitchBytes apart) onto the
// window's whole client area, or, while the window holds the screen, onto the largest centred
// rectangle of the image's proportions with black bars around it; then waits for the display's
// next refresh (unless TESSARY_NO_VSYNC is set) and shows it. False when the window is gone or
// cannot be drawn.
bool PresentToWindow(HWND window, const uint32_t* pixels, uint32_t width, uint32_t height,
                     uint32_t pitchBytes);
