// surface/SurfaceLoad.h
// The public operations that put pixels into one surface or one volume. The memory forms are the
// only callers of the conversion engine; every other form ends in one of them. The file and
// resource forms live in texture/SurfaceFromFile.h, beside the sources they open.
#pragma once

#include "../codecs/image/DecodedImage.h"
#include "../gfx/D3D8.h"

HRESULT SurfaceFromMemory(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                          const RECT* destinationRect, const void* sourceMemory,
                          D3DFORMAT sourceFormat, UINT sourcePitch,
                          const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                          D3DCOLOR colorKey);
HRESULT VolumeFromMemory(IDirect3DVolume8* destination, const PALETTEENTRY* destinationPalette,
                         const D3DBOX* destinationBox, const void* sourceMemory,
                         D3DFORMAT sourceFormat, UINT sourceRowPitch, UINT sourceSlicePitch,
                         const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox, DWORD filter,
                         D3DCOLOR colorKey);
HRESULT SurfaceFromSurface(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                           const RECT* destinationRect, IDirect3DSurface8* source,
                           const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                           D3DCOLOR colorKey);
HRESULT VolumeFromVolume(IDirect3DVolume8* destination, const PALETTEENTRY* destinationPalette,
                         const D3DBOX* destinationBox, IDirect3DVolume8* source,
                         const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox, DWORD filter,
                         D3DCOLOR colorKey);
HRESULT SurfaceFromEncodedMemory(IDirect3DSurface8* destination,
                                 const PALETTEENTRY* destinationPalette,
                                 const RECT* destinationRect, const void* data, UINT size,
                                 const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                                 ImageInfo* info);
