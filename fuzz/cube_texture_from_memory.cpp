// fuzz/cube_texture_from_memory.cpp
// CubeTextureFromMemoryEx with fuzzed options on the software device (every format accepted, or
// the default six): the cube texture comes back only on success, and afterwards nothing but it is
// alive and no write landed outside a locked level.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzOptions.h"
#include "fuzz/FuzzTextureOptions.h"
#include "texture/CubeTextureFromFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OptionsAndImage input(data, size);
    if (!input.usable) return 0;
    const uint8_t* image = input.image;
    const uint32_t imageSize = input.imageSize;

    const FuzzTextureOptions o = ReadTextureOptions(data);

    IDirect3DDevice8* device = FuzzDevice(o.allFormats);
    const RuntimeBalance balance;
    ImageInfo info;
    PALETTEENTRY palette[256];
    IDirect3DCubeTexture8* cube = nullptr;
    const HRESULT hr = CubeTextureFromMemoryEx(device, image, imageSize, o.width, o.mipLevels,
                                               o.usage, o.format, o.pool, o.filter, o.mipFilter,
                                               o.colorKey, o.wantInfo ? &info : nullptr,
                                               o.wantPalette ? palette : nullptr, &cube);
    CheckResultCode(hr);
    if (SUCCEEDED(hr) != (cube != nullptr)) std::abort();
    if (cube) cube->Release();
    balance.Check();
    return 0;
}
