// fuzz/FuzzTextureLoad.h
// One run of a texture creation call from memory with fuzzed options: the options come from the
// front of the input, the image from the rest; afterwards the object exists exactly when the call
// succeeded, and once it is released nothing of the runtime is left alive or misused.
#pragma once

#include <cstdlib>

#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzOptions.h"
#include "fuzz/FuzzTextureOptions.h"

// load(device, image, imageSize, options, info or null, palette or null, &object) makes the
// object of type T; returns 0, as LLVMFuzzerTestOneInput does.
template <typename T, typename Load>
int FuzzTextureLoad(const uint8_t* data, size_t size, Load load) {
    const OptionsAndImage input(data, size);
    if (!input.usable) return 0;
    const FuzzTextureOptions o = ReadTextureOptions(data);

    IDirect3DDevice8* device = FuzzDevice(o.allFormats);
    const RuntimeBalance balance;
    ImageInfo info;
    PALETTEENTRY palette[256];
    T* object = nullptr;
    const HRESULT hr = load(device, input.image, input.imageSize, o, o.wantInfo ? &info : nullptr,
                            o.wantPalette ? palette : nullptr, &object);
    CheckResultCode(hr);
    if (SUCCEEDED(hr) != (object != nullptr)) std::abort();
    if (object) object->Release();
    balance.Check();
    return 0;
}
