// fuzz/surface_from_encoded.cpp
// SurfaceFromEncodedMemory into a small surface of any of the 29 formats on the software device,
// with fuzzed rectangles, filter word, colour key and destination palette. Afterwards no runtime
// object may be left alive and no write may have landed outside the locked rows.
#include <utility>

#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzFormats.h"
#include "fuzz/FuzzOptions.h"
#include "gfx/Ref.h"
#include "surface/SurfaceLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OptionsAndImage input(data, size);
    if (!input.usable) return 0;
    const uint8_t* image = input.image;
    const uint32_t imageSize = input.imageSize;

    FuzzInput in(data, OPTION_BYTES);
    const D3DFORMAT format = FUZZ_FORMATS[in.Below(FUZZ_FORMAT_COUNT)].format;
    const UINT width = 1 + in.Below(13);
    const UINT height = 1 + in.Below(13);
    const DWORD filter = FuzzFilterWord(&in, true);
    const D3DCOLOR colorKey = in.Flag() ? in.U32() : 0;
    RECT destinationRect = FuzzRect(&in, width);
    const bool useDestinationRect = in.Flag();
    RECT sourceRect = FuzzRect(&in, 24);
    const bool useSourceRect = in.Flag();
    PALETTEENTRY palette[256];
    const uint8_t seed = in.U8();
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = {uint8_t(i * seed), uint8_t(i + seed), uint8_t(i ^ seed), uint8_t(255 - i)};
    const bool usePalette = in.Flag();
    if (in.Wanted() > OPTION_BYTES) std::abort();  // the options outgrew their block

    IDirect3DDevice8* device = FuzzDevice();
    const RuntimeBalance balance;
    {
        Ref<IDirect3DTexture8> texture;
        if (FAILED(
                device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, texture.Out())))
            std::abort();
        Ref<IDirect3DSurface8> surface;
        if (FAILED(texture.Get()->GetSurfaceLevel(0, surface.Out()))) std::abort();
        ImageInfo info;
        CheckResultCode(SurfaceFromEncodedMemory(
            surface.Get(), usePalette ? palette : nullptr,
            useDestinationRect ? &destinationRect : nullptr, image, imageSize,
            useSourceRect ? &sourceRect : nullptr, filter, colorKey, &info));
    }
    balance.Check();
    return 0;
}
