// fuzz/texture_from_memory.cpp
// TextureFromMemoryEx with fuzzed options on the software device (every format accepted, or
// the default six): the
// texture comes back only on success, and afterwards nothing but it is alive and no write
// landed outside a locked level.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzOptions.h"
#include "fuzz/FuzzTextureOptions.h"
#include "texture/TextureFromFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < OPTION_BYTES || size > 0xFFFFFFFFu) return 0;
    const uint8_t* image = data + OPTION_BYTES;
    const uint32_t imageSize = uint32_t(size - OPTION_BYTES);
    if (!ImageIsSmall(image, imageSize)) return 0;

    FuzzInput in(data, OPTION_BYTES);
    FuzzTextureOptions o;
    o.Read(&in);
    if (in.Wanted() > OPTION_BYTES) std::abort();  // the options outgrew their block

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
