// gfx/common/Checks.h
// Argument checks both runtimes make the same way.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace gfxcommon {

// The kind of a resource type, counted as the runtimes count theirs: 0 textures (and surfaces),
// 1 cube textures, 2 volume textures (and volumes). False for any other type.
bool ResourceKindOf(D3DRESOURCETYPE type, uint32_t* kind);
// A format query names the default adapter, a format it can show and no usage beyond render
// targets and depth buffers.
bool IsValidFormatQuery(UINT adapter, D3DFORMAT adapterFormat, DWORD usage);
// A device request names the default adapter, has its parameters and somewhere to put the device,
// and asks for exactly one way of processing vertices.
bool IsValidDeviceRequest(UINT adapter, const D3DPRESENT_PARAMETERS* parameters,
                          IDirect3DDevice8** device, DWORD behaviorFlags);

// The sizes of a new texture of a kind (as ResourceKindOf counts): none 0, volumes within
// MaxVolumeExtent, cube edges within *cubeEdgeLimit where there is one, other textures (and cubes
// without one) within MaxTextureWidth and MaxTextureHeight.
bool FitsTextureLimits(const D3DCAPS8& caps, uint32_t kind, uint32_t width, uint32_t height,
                       uint32_t depth, const uint32_t* cubeEdgeLimit);

}  // namespace gfxcommon
