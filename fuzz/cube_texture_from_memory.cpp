// fuzz/cube_texture_from_memory.cpp
// CubeTextureFromMemoryEx with fuzzed options on the software device (every format accepted, or
// the default six):
// the cube texture comes back only on success, and afterwards nothing but it is alive and no
// write landed outside a locked level.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzOptions.h"
#include "fuzz/FuzzTextureOptions.h"
#include "texture/CubeTextureFromFile.h"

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
