// gfx/common/DisplayMode.h
// The display mode a runtime reports for the adapter.
#pragma once

#include "gfx/D3D8.h"

namespace gfxcommon {

// The desktop's mode (16-bit desktops as R5G6B5, all others as X8R8G8B8); false when there is no
// desktop or it reports no size.
bool DesktopDisplayMode(D3DDISPLAYMODE* out);

}  // namespace gfxcommon
