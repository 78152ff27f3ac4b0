// gfx/soft/Present.cpp
// Present: the back buffer as 0x00RRGGBB, scaled by the platform onto the window's client area.
#include "gfx/soft/Objects.h"
#include "gfx/soft/Target.h"
#include "platform/Display.h"

namespace soft {

HRESULT Device::PresentTo(HWND target) {
    if (!target) return D3D_OK;  // headless: nothing to show
    const uint32_t* pixels;
    uint32_t pitchBytes;
    if (backBuffer.format == D3DFMT_X8R8G8B8) {
        // Stored as 0x00RRGGBB already.
        pixels = reinterpret_cast<const uint32_t*>(backBuffer.pixels.get());
        pitchBytes = backBuffer.pitchBytes;
    } else {
        const TargetView view = {backBuffer.format, backBuffer.width, backBuffer.height,
                                 backBuffer.pitchBytes, backBuffer.pixels.get()};
        if (AreFastPathsEnabled()) {
            ConvertTargetToRgb(view, backBuffer.presentPixels.get());
        } else {
            ConvertTargetToRgbPlain(view, backBuffer.presentPixels.get());
        }
        pixels = backBuffer.presentPixels.get();
        pitchBytes = backBuffer.width * 4;
    }
    if (!PresentToWindow(target, pixels, backBuffer.width, backBuffer.height, pitchBytes)) {
        return D3DERR_DEVICELOST;
    }
    return D3D_OK;
}

}  // namespace soft
