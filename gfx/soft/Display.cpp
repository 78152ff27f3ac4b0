// gfx/soft/Display.cpp
// What the runtime asks of the display: the adapter's mode and the full-screen switch. Until the
// platform's display services are linked in, the runtime is headless: the profile's fixed mode,
// no full screen.
#include "gfx/soft/Objects.h"

namespace soft {

D3DDISPLAYMODE Runtime::CurrentDisplayMode() const {
    return profile.displayMode;
}

HRESULT Device::EnterFullscreen(HWND, uint32_t, uint32_t) {
    return D3DERR_NOTAVAILABLE;
}

void Device::LeaveFullscreen() {
    fullscreen = false;
}

}  // namespace soft
