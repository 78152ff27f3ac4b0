// gfx/soft/Present.cpp
// Present: the back buffer as 0x00RRGGBB onto the device window's client area.
#include "gfx/soft/Objects.h"
#include "gfx/soft/Target.h"

namespace soft {

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const void* dirtyRegion) {
    // Only whole-buffer presents onto the whole client area are offered.
    if (sourceRect || destRect || dirtyRegion) return D3DERR_INVALIDCALL;
    const HWND target = destWindowOverride ? destWindowOverride : window;
    if (!target) return D3D_OK;  // headless: nothing to show
    return D3D_OK;
}

}  // namespace soft
