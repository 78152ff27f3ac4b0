// gfx/soft/Draw.cpp
// The device's drawing calls: clearing the back buffer, scenes, primitives and presenting.
#include "gfx/soft/Objects.h"

namespace soft {

HRESULT Device::Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) {
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene) return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) {
    return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*) {
    return D3D_OK;
}

}  // namespace soft
