// texture/TextureFromFile.cpp
// TextureFromMemoryEx, the core that decodes an image, negotiates and creates the texture, loads
// the file's levels and fills the rest, and its short memory form. The file and resource forms
// are in TextureFromSources.cpp.
#include "texture/TextureFromFile.h"

#include "gfx/Ref.h"
#include "pixel/Negotiation.h"
#include "surface/MipLevels.h"
#include "texture/JpegIntoTexture.h"
#include "texture/TextureLoading.h"

// Every object made here is held in a Ref and released on every path; only the finished
// texture leaves, through *texture, on success. info and palette are written as soon as the
// image is decoded.
HRESULT TextureFromMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                            ImageInfo* info, PALETTEENTRY* palette, IDirect3DTexture8** texture) {
    DecodedImage image;
    if (!device || !data || !texture || size == 0) return D3DERR_INVALIDCALL;
    HRESULT hr;
    const TextureRequest request = {device,    data,     size,   width,   height,
                                    mipLevels, usage,    format, pool,    filter,
                                    mipFilter, colorKey, info,   palette, texture};
    if (TextureFromJpegIntoLevelZero(request, &hr)) return hr;
    hr = DecodeImage(&image, data, size, info);
    if (FAILED(hr)) return hr;

    const UINT levelsInFile = CountLevels(image);
    if (width == 0 || width == USE_DEFAULT) width = UINT(image.rect.right);
    if (height == 0 || height == USE_DEFAULT) height = UINT(image.rect.bottom);

    TextureLoadPlan plan;
    PlanTextureLoad(image, format, filter, mipFilter, colorKey, palette, &plan);
    format = plan.format;

    hr = NegotiateTextureRequirements(device, &width, &height, &mipLevels, usage, &format, pool);
    if (FAILED(hr)) return hr;

    TextureUnderConstruction<IDirect3DTexture8> made;
    hr = CreateWithStaging(
        [&](DWORD levelUsage, D3DPOOL levelPool, IDirect3DTexture8** out) {
            return device->CreateTexture(width, height, mipLevels, levelUsage, format, levelPool,
                                         out);
        },
        usage, pool, &made);
    if (FAILED(hr)) return hr;
    IDirect3DTexture8* target = made.Target();

    const auto getSurface = [target](UINT level, Ref<IDirect3DSurface8>* surface) {
        return target->GetSurfaceLevel(level, surface->Out());
    };
    hr = LoadFaceLevels(getSurface, image, levelsInFile, mipLevels, palette, plan);
    if (FAILED(hr)) return hr;
    return FinishTexture(device, plan, levelsInFile, mipLevels, GenerateMipLevels, &made, texture);
}

HRESULT TextureFromMemory(IDirect3DDevice8* device, const void* data, UINT size,
                          IDirect3DTexture8** texture) {
    return TextureFromMemoryEx(device, data, size, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0,
                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0,
                               nullptr, nullptr, texture);
}
