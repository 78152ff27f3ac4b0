// gfx/soft/HeadlessDevice.cpp
// The one-call headless devices: a runtime of the profile, one device on it, and the runtime's
// own reference handed over to the device.
#include "gfx/soft/HeadlessDevice.h"

#include "gfx/common/Presentation.h"

namespace soft {

HRESULT CreateHeadlessDevice(const Profile& profile, UINT width, UINT height,
                             IDirect3DDevice8** device) {
    // 0 would take the display's size: a headless device is always given one.
    if (!device || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    Profile fixedDisplay = profile;
    fixedDisplay.useDesktopMode = false;
    IDirect3D8* runtime = CreateRuntime(fixedDisplay);
    if (!runtime) return E_OUTOFMEMORY;
    return gfxcommon::CreateHeadlessDeviceOn(runtime, profile.caps.DeviceType, width, height,
                                             device);
}

HRESULT CreateHeadlessDevice(UINT width, UINT height, IDirect3DDevice8** device) {
    return CreateHeadlessDevice(DefaultProfile(), width, height, device);
}

HRESULT CreateAllFormatsDevice(UINT width, UINT height, IDirect3DDevice8** device) {
    return CreateHeadlessDevice(AllFormatsProfile(), width, height, device);
}

}  // namespace soft
