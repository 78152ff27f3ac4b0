// fuzz/texture_from_memory.cpp
// TextureFromMemoryEx with fuzzed options on the software device (every format accepted, or
// the default six): the texture comes back only on success, and afterwards nothing but it is
// alive and no write landed outside a locked level.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzOptions.h"
#include "fuzz/FuzzTextureOptions.h"
#include "texture/TextureFromFile.h"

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
    IDirect3DTexture8* texture = nullptr;
    const HRESULT hr = TextureFromMemoryEx(device, image, imageSize, o.width, o.height, o.mipLevels,
                                           o.usage, o.format, o.pool, o.filter, o.mipFilter,
                                           o.colorKey, o.wantInfo ? &info : nullptr,
                                           o.wantPalette ? palette : nullptr, &texture);
    CheckResultCode(hr);
    if (SUCCEEDED(hr) != (texture != nullptr)) std::abort();
    if (texture) texture->Release();
    balance.Check();
    return 0;
}
