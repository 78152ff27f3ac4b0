// fuzz/cube_texture_from_memory.cpp
// CubeTextureFromMemoryEx with fuzzed options on the software device (every format accepted, or
// the default six): the cube texture comes back only on success, and afterwards nothing but it is
// alive and no write landed outside a locked level.
#include "fuzz/FuzzTextureLoad.h"
#include "texture/CubeTextureFromFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzTextureLoad<IDirect3DCubeTexture8>(
        data, size,
        [](IDirect3DDevice8* device, const uint8_t* image, uint32_t imageSize,
           const FuzzTextureOptions& o, ImageInfo* info, PALETTEENTRY* palette,
           IDirect3DCubeTexture8** cube) {
            return CubeTextureFromMemoryEx(device, image, imageSize, o.width, o.mipLevels, o.usage,
                                           o.format, o.pool, o.filter, o.mipFilter, o.colorKey,
                                           info, palette, cube);
        });
}
