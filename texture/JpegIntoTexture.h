// texture/JpegIntoTexture.h
// The texture core's short path for a JPEG that would be copied unchanged into level 0 (same
// size and format, no colour key, lower levels generated from level 0): the stream is decoded
// straight into the locked level, so the picture is never held twice.
#pragma once

#include "codecs/image/DecodedImage.h"
#include "gfx/D3D8.h"

// The arguments of TextureFromMemoryEx, already checked for null pointers and size 0.
struct TextureRequest {
    IDirect3DDevice8* device;
    const void* data;
    UINT size;
    UINT width;
    UINT height;
    UINT mipLevels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD filter;
    DWORD mipFilter;
    D3DCOLOR colorKey;
    ImageInfo* info;
    PALETTEENTRY* palette;
    IDirect3DTexture8** texture;
};

// True when the call is settled, its result in *result, with every effect the ordinary path
// would have had. False when the ordinary path must run: nothing was written for the caller
// (only, for a stream that fails part way, device calls whose objects are released again).
bool TextureFromJpegIntoLevelZero(const TextureRequest& request, HRESULT* result);
