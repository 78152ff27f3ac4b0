// pixel/Negotiation.h
// Bringing a texture's size, level count and format to what the device accepts, and creating
// negotiated textures in one call. In/out values are written only on success.
#pragma once

#include "../gfx/D3D8.h"

// Three fronts, one per kind, feed a shared negotiation that settles size, then level count, then
// format; each create call runs its front on copies of its arguments and passes the results to the
// device. The kind values index a three-row traits table, so numbers and row order must change
// together.
constexpr uint32_t TEXTURE_KIND_TEXTURE = 0;
constexpr uint32_t TEXTURE_KIND_CUBE = 1;
constexpr uint32_t TEXTURE_KIND_VOLUME = 2;

// Each in/out pointer may be null. A 2D request of width 300 with null height becomes 300 x 300,
// then 512 x 512 if the device needs powers of two and its limits allow 300.
HRESULT NegotiateRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* depth,
                              UINT* mipLevels, DWORD usage, D3DFORMAT* format, D3DPOOL pool,
                              uint32_t kind);
HRESULT NegotiateTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height,
                                     UINT* mipLevels, DWORD usage, D3DFORMAT* format, D3DPOOL pool);
HRESULT NegotiateCubeTextureRequirements(IDirect3DDevice8* device, UINT* size, UINT* mipLevels,
                                         DWORD usage, D3DFORMAT* format, D3DPOOL pool);
// Usage must be 0 or USE_DEFAULT, which counts as 0.
HRESULT NegotiateVolumeTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height,
                                           UINT* depth, UINT* mipLevels, DWORD usage,
                                           D3DFORMAT* format, D3DPOOL pool);

// On success the caller owns the reference in *texture; an earlier pointer there is overwritten
// without being released.
HRESULT CreateNegotiatedTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture);
HRESULT CreateNegotiatedCubeTexture(IDirect3DDevice8* device, UINT size, UINT mipLevels,
                                    DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture8** texture);
HRESULT CreateNegotiatedVolumeTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT depth,
                                      UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DVolumeTexture8** texture);
