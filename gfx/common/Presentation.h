// gfx/common/Presentation.h
// What a device's presentation parameters ask for, checked the same way by every runtime, and the
// headless device both runtimes make in one call.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace gfxcommon {

// Back buffers larger than this on a side are refused.
constexpr uint32_t MAX_BACK_BUFFER_SIZE = 16384;

// The back buffer and display a device is made with.
struct Presentation {
    HWND target;  // the device window, else the focus window
    uint32_t width, height;
    D3DFORMAT format;     // X8R8G8B8 or R5G6B5
    D3DDISPLAYMODE mode;  // the display's mode while the device shows
};

// Checks the parameters and fills *out. A window shows any back buffer scaled: sizes left at 0
// and an unknown format take those of currentMode, the display's mode; full screen needs a window
// and both sizes. D3DERR_INVALIDCALL for anything else.
HRESULT ResolvePresentation(const D3DPRESENT_PARAMETERS& parameters, HWND focusWindow,
                            const D3DDISPLAYMODE& currentMode, Presentation* out);

// Makes the one device of a new runtime, with a windowed X8R8G8B8 back buffer of the given size
// that shows nowhere, and hands the runtime's reference over to it: runtime is released either
// way. *device is written on success only.
HRESULT CreateHeadlessDeviceOn(IDirect3D8* runtime, D3DDEVTYPE deviceType, UINT width, UINT height,
                               IDirect3DDevice8** device);

}  // namespace gfxcommon
