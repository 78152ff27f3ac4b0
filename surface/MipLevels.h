// surface/MipLevels.h
// Filling the levels below a source level of a texture, cube texture or volume texture.
#pragma once

#include "../gfx/D3D8.h"

HRESULT GenerateMipLevels(IDirect3DTexture8* texture, const PALETTEENTRY* palette, UINT sourceLevel,
                          DWORD filter);
HRESULT GenerateCubeMipLevels(IDirect3DCubeTexture8* texture, const PALETTEENTRY* palette,
                              UINT sourceLevel, DWORD filter);
HRESULT GenerateVolumeMipLevels(IDirect3DVolumeTexture8* texture, const PALETTEENTRY* palette,
                                UINT sourceLevel, DWORD filter);
