// gfx/soft/HeadlessDevice.cpp
// The one-call headless devices: a runtime of the profile, one device on it, and the runtime's
// own reference handed over to the device.
#include "gfx/soft/HeadlessDevice.h"

#include <cstring>

namespace soft {

HRESULT CreateHeadlessDevice(const Profile& profile, UINT width, UINT height,
                             IDirect3DDevice8** device) {
    // 0 would take the display's size: a headless device is always given one.
    if (!device || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    Profile fixedDisplay = profile;
    fixedDisplay.useDesktopMode = false;
    IDirect3D8* runtime = CreateRuntime(fixedDisplay);
    if (!runtime) return E_OUTOFMEMORY;
    D3DPRESENT_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    IDirect3DDevice8* created = nullptr;
    const HRESULT hr =
        runtime->CreateDevice(D3DADAPTER_DEFAULT, profile.caps.DeviceType, nullptr,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &created);
    runtime->Release();  // the device keeps its own reference
    if (FAILED(hr)) return hr;
    *device = created;
    return D3D_OK;
}

HRESULT CreateHeadlessDevice(UINT width, UINT height, IDirect3DDevice8** device) {
    return CreateHeadlessDevice(DefaultProfile(), width, height, device);
}

HRESULT CreateAllFormatsDevice(UINT width, UINT height, IDirect3DDevice8** device) {
    return CreateHeadlessDevice(AllFormatsProfile(), width, height, device);
}

}  // namespace soft
