// gfx/soft/Display.cpp
// What the runtime asks of the display: the adapter's mode, the desktop's, or the profile's fixed
// mode when there is no display or the profile says so. The full-screen switch is the device
// base's (gfx/common/DeviceBase.h).
#include "gfx/common/DisplayMode.h"
#include "gfx/soft/Objects.h"

namespace soft {

D3DDISPLAYMODE Runtime::CurrentDisplayMode() const {
    D3DDISPLAYMODE desktop;
    if (profile.useDesktopMode && gfxcommon::DesktopDisplayMode(&desktop)) return desktop;
    return profile.displayMode;
}

}  // namespace soft
