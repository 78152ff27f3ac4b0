// gfx/common/Presentation.cpp
#include "gfx/common/Presentation.h"

namespace gfxcommon {

// Checks presentation parameters into a Presentation, and makes a windowed device that is given no
// window. ResolvePresentation fills a local copy and writes *out after the last check, so a
// refusal leaves the caller's value alone. CreateHeadlessDeviceOn fills in both sizes and the
// format itself and uses up the runtime reference it is given.
HRESULT ResolvePresentation(const D3DPRESENT_PARAMETERS& parameters, HWND focusWindow,
                            const D3DDISPLAYMODE& currentMode, Presentation* out) {
    if (parameters.MultiSampleType != D3DMULTISAMPLE_NONE || parameters.BackBufferCount > 3) {
        return D3DERR_INVALIDCALL;
    }
    if (parameters.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        parameters.SwapEffect > D3DSWAPEFFECT_COPY) {
        return D3DERR_INVALIDCALL;
    }
    Presentation p;
    p.target = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
    p.width = parameters.BackBufferWidth;
    p.height = parameters.BackBufferHeight;
    p.format = parameters.BackBufferFormat;
    if (parameters.Windowed) {
        p.mode = currentMode;
        // Each field falls back by itself: width 0 and height 600 on a 1024x768 display give
        // 1024x600.
        if (p.width == 0) p.width = p.mode.Width;
        if (p.height == 0) p.height = p.mode.Height;
        if (p.format == D3DFMT_UNKNOWN) p.format = p.mode.Format;
    } else {
        // Full screen takes nothing from currentMode, so both sizes must be given; either window
        // will do, as p.target already fell back to focusWindow.
        if (!p.target || p.width == 0 || p.height == 0) return D3DERR_INVALIDCALL;
        p.mode = D3DDISPLAYMODE{p.width, p.height, parameters.FullScreen_RefreshRateInHz, p.format};
    }
    // Runs after the defaults, so it also refuses a format taken from currentMode.
    if (p.format != D3DFMT_X8R8G8B8 && p.format != D3DFMT_R5G6B5) return D3DERR_INVALIDCALL;
    // A windowed size can still be 0 here when currentMode itself reports 0.
    if (p.width == 0 || p.height == 0 || p.width > MAX_BACK_BUFFER_SIZE ||
        p.height > MAX_BACK_BUFFER_SIZE) {
        return D3DERR_INVALIDCALL;
    }
    *out = p;
    return D3D_OK;
}

HRESULT CreateHeadlessDeviceOn(IDirect3D8* runtime, D3DDEVTYPE deviceType, UINT width, UINT height,
                               IDirect3DDevice8** device) {
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    IDirect3DDevice8* created = nullptr;
    const HRESULT hr =
        runtime->CreateDevice(D3DADAPTER_DEFAULT, deviceType, nullptr,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &created);
    // Comes before the check of hr so that the reference is dropped on failure too; runtime must
    // not be used after this.
    runtime->Release();  // the device keeps its own reference
    if (FAILED(hr)) return hr;
    *device = created;
    return D3D_OK;
}

}  // namespace gfxcommon
