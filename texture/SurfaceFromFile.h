// texture/SurfaceFromFile.h
// Loading one surface from an image file or a bitmap resource: the source is opened, its bytes go
// to SurfaceFromEncodedMemory, and it is closed again before the call returns.
#pragma once

#include "../codecs/image/DecodedImage.h"
#include "../gfx/D3D8.h"

HRESULT SurfaceFromFileA(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                         const RECT* destinationRect, LPCSTR file, const RECT* sourceRect,
                         DWORD filter, D3DCOLOR colorKey, ImageInfo* info);
HRESULT SurfaceFromFileW(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                         const RECT* destinationRect, LPCWSTR file, const RECT* sourceRect,
                         DWORD filter, D3DCOLOR colorKey, ImageInfo* info);
HRESULT SurfaceFromResourceA(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                             const RECT* destinationRect, HMODULE module, LPCSTR resource,
                             const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                             ImageInfo* info);
HRESULT SurfaceFromResourceW(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                             const RECT* destinationRect, HMODULE module, LPCWSTR resource,
                             const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                             ImageInfo* info);
