// texture/CubeTextureFromFile.h
// Cube textures made in one call from an encoded six-face image (a DDS cube map) in memory or a
// file. Every form ends in CubeTextureFromMemoryEx; the cube texture pointer is written only on
// success, info and palette as soon as the image is decoded.
#pragma once

#include "../codecs/image/DecodedImage.h"
#include "../gfx/D3D8.h"

HRESULT CubeTextureFromMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT edge,
                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                                PALETTEENTRY* palette, IDirect3DCubeTexture8** cubeTexture);
HRESULT CubeTextureFromMemory(IDirect3DDevice8* device, const void* data, UINT size,
                              IDirect3DCubeTexture8** cubeTexture);
HRESULT CubeTextureFromFileExA(IDirect3DDevice8* device, LPCSTR file, UINT edge, UINT mipLevels,
                               DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                               PALETTEENTRY* palette, IDirect3DCubeTexture8** cubeTexture);
HRESULT CubeTextureFromFileExW(IDirect3DDevice8* device, LPCWSTR file, UINT edge, UINT mipLevels,
                               DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                               PALETTEENTRY* palette, IDirect3DCubeTexture8** cubeTexture);
HRESULT CubeTextureFromFileA(IDirect3DDevice8* device, LPCSTR file,
                             IDirect3DCubeTexture8** cubeTexture);
HRESULT CubeTextureFromFileW(IDirect3DDevice8* device, LPCWSTR file,
                             IDirect3DCubeTexture8** cubeTexture);
