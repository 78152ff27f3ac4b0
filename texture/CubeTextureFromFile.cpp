// texture/CubeTextureFromFile.cpp
// CubeTextureFromMemoryEx: a six-face decoded image into a cube texture, face by face, with
// filtering clamped at every face edge, and its short memory form. The file forms are in
// TextureFromSources.cpp.
#include "texture/CubeTextureFromFile.h"

#include "gfx/Ref.h"
#include "pixel/FilterWord.h"
#include "pixel/Negotiation.h"
#include "surface/MipLevels.h"
#include "texture/TextureLoading.h"

namespace {

constexpr UINT CUBE_FACES = 6;

}  // namespace

// As texture creation, with six faces: an image that is not a six-face cube map ends the call
// with E_FAIL once decoded (info is filled by then), before anything is created.
HRESULT CubeTextureFromMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT edge,
                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                                PALETTEENTRY* palette, IDirect3DCubeTexture8** cubeTexture) {
    DecodedImage image;
    if (!device || !data || !cubeTexture || size == 0) return D3DERR_INVALIDCALL;
    HRESULT hr = DecodeImage(&image, data, size, info);
    if (FAILED(hr)) return hr;
    if (CountFaces(image) != CUBE_FACES) return E_FAIL;

    const UINT levelsInFile = CountLevels(image);
    if (edge == 0 || edge == USE_DEFAULT) {
        edge = UINT(image.rect.right > image.rect.bottom ? image.rect.right : image.rect.bottom);
    }

    TextureLoadPlan plan;
    PlanTextureLoad(image, format, filter, mipFilter, colorKey, palette, &plan);
    // No filtering wraps around a face's edges; generate was decided on the filter types, which
    // the clamp flags leave alone.
    plan.filter |= FILTER_CLAMP_ALL;
    plan.mipFilter |= FILTER_CLAMP_ALL;
    format = plan.format;

    hr = NegotiateCubeTextureRequirements(device, &edge, &mipLevels, usage, &format, pool);
    if (FAILED(hr)) return hr;

    TextureUnderConstruction<IDirect3DCubeTexture8> made;
    hr = CreateWithStaging(
        [&](DWORD levelUsage, D3DPOOL levelPool, IDirect3DCubeTexture8** out) {
            return device->CreateCubeTexture(edge, mipLevels, levelUsage, format, levelPool, out);
        },
        usage, pool, &made);
    if (FAILED(hr)) return hr;
    IDirect3DCubeTexture8* target = made.Target();

    const DecodedImage* face = &image;
    for (UINT faceIndex = 0; faceIndex < CUBE_FACES; ++faceIndex, face = face->nextFace) {
        const auto getSurface = [target, faceIndex](UINT level, Ref<IDirect3DSurface8>* surface) {
            return target->GetCubeMapSurface(D3DCUBEMAP_FACES(faceIndex), level, surface->Out());
        };
        hr = LoadFaceLevels(getSurface, *face, levelsInFile, mipLevels, palette, plan);
        if (FAILED(hr)) return hr;
    }
    return FinishTexture(device, plan, levelsInFile, mipLevels, GenerateCubeMipLevels, &made,
                         cubeTexture);
}

HRESULT CubeTextureFromMemory(IDirect3DDevice8* device, const void* data, UINT size,
                              IDirect3DCubeTexture8** cubeTexture) {
    return CubeTextureFromMemoryEx(device, data, size, USE_DEFAULT, USE_DEFAULT, 0, D3DFMT_UNKNOWN,
                                   D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr, nullptr,
                                   cubeTexture);
}
