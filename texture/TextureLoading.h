// texture/TextureLoading.h
// What texture and cube texture creation share: the choices made from the decoded image (format,
// filters, generate, the working palette), the making of the texture with its staging copy, the
// loading of one face's levels from its nodes, and the end (generation, staging update, hand-out).
#pragma once

#include "codecs/image/DecodedImage.h"
#include "gfx/D3D8.h"
#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "surface/SurfaceLoad.h"

constexpr uint32_t PALETTE_ENTRIES = 256;

struct TextureLoadPlan {
    D3DFORMAT format;
    DWORD filter;
    DWORD mipFilter;
    D3DCOLOR colorKey;  // 0 once the key has been applied through the palette
    bool generate;      // lower levels by mip generation rather than resampled from the image
    PALETTEENTRY palette[PALETTE_ENTRIES];  // the working table, colour-key entries zeroed
};

// Fills plan from the decoded image and the caller's format, filters and key, and copies the
// working table into paletteOut when it is not null. Never fails.
void PlanTextureLoad(const DecodedImage& image, D3DFORMAT format, DWORD filter, DWORD mipFilter,
                     D3DCOLOR colorKey, PALETTEENTRY* paletteOut, TextureLoadPlan* plan);

// 1 + the nodes on the head's nextFace chain.
UINT CountFaces(const DecodedImage& head);

// Loads one node into one level surface.
HRESULT LoadNodeIntoSurface(IDirect3DSurface8* surface, const PALETTEENTRY* destinationPalette,
                            const DecodedImage& node, const TextureLoadPlan& plan, DWORD filter);

// Loads the levels of one face: levels below both levelsInFile and mipLevels from the face's own
// nodes with the plan's filter, then, unless the plan generates, every further level resampled
// from the last node loaded with the mip filter. getSurface(level, Ref<IDirect3DSurface8>*)
// fetches a level surface; each is released before the next is fetched.
template <typename GetSurface>
HRESULT LoadFaceLevels(GetSurface getSurface, const DecodedImage& face, UINT levelsInFile,
                       UINT mipLevels, const PALETTEENTRY* destinationPalette,
                       const TextureLoadPlan& plan) {
    const DecodedImage* node = &face;
    const DecodedImage* lastLoaded = node;
    UINT level = 0;
    while (level < levelsInFile && level < mipLevels && node) {
        Ref<IDirect3DSurface8> surface;
        HRESULT hr = getSurface(level, &surface);
        if (FAILED(hr)) return hr;
        hr = LoadNodeIntoSurface(surface.Get(), destinationPalette, *node, plan, plan.filter);
        if (FAILED(hr)) return hr;
        lastLoaded = node;
        ++level;
        node = node->nextLevel;
    }
    if (plan.generate) return S_OK;
    for (; level < mipLevels; ++level) {
        Ref<IDirect3DSurface8> surface;
        HRESULT hr = getSurface(level, &surface);
        if (FAILED(hr)) return hr;
        hr = LoadNodeIntoSurface(surface.Get(), destinationPalette, *lastLoaded, plan,
                                 plan.mipFilter);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// The texture being made and, for the default pool, the system-memory copy its levels are
// filled through: default-pool textures cannot be locked.
template <typename Texture>
struct TextureUnderConstruction {
    Ref<Texture> built;
    Ref<Texture> staging;
    Texture* Target() const { return staging ? staging.Get() : built.Get(); }
};

// Makes the texture and, for the default pool, its staging copy, through create(usage, pool,
// out), which makes one texture of the kind. A device that reports success without handing out
// a texture fails the call with E_FAIL.
template <typename Texture, typename Create>
HRESULT CreateWithStaging(Create create, DWORD usage, D3DPOOL pool,
                          TextureUnderConstruction<Texture>* made) {
    HRESULT hr = create(usage, pool, made->built.Out());
    if (FAILED(hr)) return hr;
    if (!made->built) return E_FAIL;
    if (pool == D3DPOOL_DEFAULT) {
        hr = create(0, D3DPOOL_SYSTEMMEM, made->staging.Out());
        if (FAILED(hr)) return hr;
        if (!made->staging) return E_FAIL;
    }
    return S_OK;
}

// The end of a creation once the file's levels are loaded: the lower levels generated, when the
// plan generates and the file does not hold them, by generate(texture, palette, sourceLevel,
// filter); the staging copy handed to the device; the texture handed out through *out, on
// success only.
template <typename Texture, typename Generate>
HRESULT FinishTexture(IDirect3DDevice8* device, const TextureLoadPlan& plan, UINT levelsInFile,
                      UINT mipLevels, Generate generate, TextureUnderConstruction<Texture>* made,
                      Texture** out) {
    if (plan.generate && levelsInFile < mipLevels) {
        const HRESULT hr = generate(made->Target(), plan.palette, levelsInFile - 1, plan.mipFilter);
        if (FAILED(hr)) return hr;
    }
    if (made->staging) {
        const HRESULT hr = device->UpdateTexture(made->staging.Get(), made->built.Get());
        if (FAILED(hr)) return hr;
    }
    *out = made->built.Detach();
    return S_OK;
}
