// gfx/common/DisplayMode.cpp
#include "gfx/common/DisplayMode.h"

#include "platform/Display.h"

namespace gfxcommon {

bool DesktopDisplayMode(D3DDISPLAYMODE* out) {
    DesktopMode desktop;
    // A failed query or a zero-sized desktop returns false with *out unchanged.
    if (!GetDesktopMode(&desktop) || desktop.width == 0 || desktop.height == 0) return false;
    // Only 16 bits gives R5G6B5; any other depth, such as 24, is reported as X8R8G8B8.
    const D3DFORMAT format = desktop.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    *out = D3DDISPLAYMODE{desktop.width, desktop.height, desktop.refreshRate, format};
    return true;
}

}  // namespace gfxcommon
