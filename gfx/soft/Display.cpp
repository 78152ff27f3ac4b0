// gfx/soft/Display.cpp
// What the runtime asks of the display: the adapter's mode (the desktop's, or the profile's
// fixed mode when there is no display or the profile says so) and the full-screen switch.
#include "platform/Display.h"
#include "gfx/common/DisplayMode.h"
#include "gfx/soft/Objects.h"

namespace soft {

D3DDISPLAYMODE Runtime::CurrentDisplayMode() const {
    D3DDISPLAYMODE desktop;
    if (profile.useDesktopMode && gfxcommon::DesktopDisplayMode(&desktop)) return desktop;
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
