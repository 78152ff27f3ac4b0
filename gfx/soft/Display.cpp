// gfx/soft/Display.cpp
// What the runtime asks of the display: the adapter's mode (the desktop's, or the profile's
// fixed mode when there is no display or the profile says so) and the full-screen switch.
#include "platform/Display.h"
#include "gfx/soft/Objects.h"

namespace soft {

D3DDISPLAYMODE Runtime::CurrentDisplayMode() const {
    DesktopMode desktop;
    if (profile.useDesktopMode && GetDesktopMode(&desktop) && desktop.width != 0 &&
        desktop.height != 0) {
        const D3DFORMAT format = desktop.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        return D3DDISPLAYMODE{desktop.width, desktop.height, desktop.refreshRate, format};
    }
    return profile.displayMode;
}

HRESULT Device::EnterFullscreen(HWND target, uint32_t width, uint32_t height) {
    if (!SetWindowFullscreen(target, width, height)) return D3DERR_NOTAVAILABLE;
    fullscreen = true;
    return D3D_OK;
}

void Device::LeaveFullscreen() {
    // The window may be gone already; the platform then has nothing to give back.
    if (fullscreen) SetWindowFullscreen(window, 0, 0);
    fullscreen = false;
}

}  // namespace soft
