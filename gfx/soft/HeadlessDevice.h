// gfx/soft/HeadlessDevice.h
// Software devices in one call, for programs that make textures without showing anything: the
// device has no window, its back buffer lives in memory and Present shows it nowhere.
#pragma once

#include "SoftRuntime.h"

namespace soft {

// A windowed device with a width x height X8R8G8B8 back buffer and no window, on a new runtime
// of the profile. The profile's own display mode stands for the display, never the desktop's,
// so nothing of the window system starts. The device holds its runtime (GetDirect3D gives it):
// releasing the device releases both. D3DERR_INVALIDCALL for a null device pointer or a size of
// 0 or above 4096, E_OUTOFMEMORY when memory runs out; *device is written on success only.
HRESULT CreateHeadlessDevice(const Profile& profile, UINT width, UINT height,
                             IDirect3DDevice8** device);
// The same on DefaultProfile(): textures in the six formats the rasteriser samples.
HRESULT CreateHeadlessDevice(UINT width, UINT height, IDirect3DDevice8** device);
// The same on AllFormatsProfile(): textures, cube and volume textures in any of the 29 formats.
HRESULT CreateAllFormatsDevice(UINT width, UINT height, IDirect3DDevice8** device);

}  // namespace soft
