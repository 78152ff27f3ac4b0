// texture/TextureFromFile.h
// Textures made in one call from an encoded image in memory, a file or a bitmap resource. Every
// form ends in TextureFromMemoryEx; the texture pointer is written only on success, info and
// palette as soon as the image is decoded.
#pragma once

#include "../codecs/image/DecodedImage.h"
#include "../gfx/D3D8.h"

// Makes an IDirect3DTexture8 from encoded image bytes, whatever holds them. The forms with every
// parameter open their source and pass its bytes to this function; the short forms call the full
// form of their own source with default arguments. A null device, data or texture pointer, or size
// 0, gives D3DERR_INVALIDCALL, but a file or resource is opened before that check, so a failed
// open is reported first.
HRESULT TextureFromMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                            ImageInfo* info, PALETTEENTRY* palette, IDirect3DTexture8** texture);
HRESULT TextureFromMemory(IDirect3DDevice8* device, const void* data, UINT size,
                          IDirect3DTexture8** texture);
// A width or height of 0 or USE_DEFAULT takes the image's own, so a 256x128 picture asks for
// 256x128. info and palette are optional; the short forms pass null for both.
HRESULT TextureFromFileExA(IDirect3DDevice8* device, LPCSTR file, UINT width, UINT height,
                           UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                           PALETTEENTRY* palette, IDirect3DTexture8** texture);
HRESULT TextureFromFileExW(IDirect3DDevice8* device, LPCWSTR file, UINT width, UINT height,
                           UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                           PALETTEENTRY* palette, IDirect3DTexture8** texture);
HRESULT TextureFromFileA(IDirect3DDevice8* device, LPCSTR file, IDirect3DTexture8** texture);
HRESULT TextureFromFileW(IDirect3DDevice8* device, LPCWSTR file, IDirect3DTexture8** texture);
// The resource is looked up as RT_BITMAP only, by name or by integer identifier. The module has to
// stay loaded during the call, because the bytes are read in place.
HRESULT TextureFromResourceExA(IDirect3DDevice8* device, HMODULE module, LPCSTR resource,
                               UINT width, UINT height, UINT mipLevels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                               D3DCOLOR colorKey, ImageInfo* info, PALETTEENTRY* palette,
                               IDirect3DTexture8** texture);
HRESULT TextureFromResourceExW(IDirect3DDevice8* device, HMODULE module, LPCWSTR resource,
                               UINT width, UINT height, UINT mipLevels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                               D3DCOLOR colorKey, ImageInfo* info, PALETTEENTRY* palette,
                               IDirect3DTexture8** texture);
HRESULT TextureFromResourceA(IDirect3DDevice8* device, HMODULE module, LPCSTR resource,
                             IDirect3DTexture8** texture);
HRESULT TextureFromResourceW(IDirect3DDevice8* device, HMODULE module, LPCWSTR resource,
                             IDirect3DTexture8** texture);
