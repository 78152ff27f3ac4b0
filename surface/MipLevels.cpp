// surface/MipLevels.cpp
// The lower levels of a texture, cube texture or volume texture, each made by one
// SurfaceFromSurface or VolumeFromVolume call, from the level above (point and box filters) or
// straight from the source level (every other filter).
#include "surface/MipLevels.h"

#include "gfx/Ref.h"
#include "pixel/FilterWord.h"
#include "surface/SurfaceLoad.h"

namespace {

// Point and box make each level from the one above; the other filters resample the source level
// directly, which keeps a single resampling step between the source and every level.
bool IsCascading(DWORD filter) {
    const DWORD type = FilterType(filter);
    return type == FILTER_POINT || type == FILTER_BOX;
}

// Fills levels sourceLevel + 1 to levelCount - 1. getLevel(level, out) takes one reference,
// convert(destination, source) fills one level. At most two levels are held, each released on
// every path; levels already made stay made when a later one fails.
template <typename Level, typename GetLevel, typename Convert>
HRESULT FillLevels(UINT sourceLevel, UINT levelCount, bool cascading, GetLevel getLevel,
                   Convert convert) {
    Ref<Level> current;
    HRESULT hr = getLevel(sourceLevel, current.Out());
    if (FAILED(hr)) return hr;
    for (UINT level = sourceLevel + 1; level < levelCount; ++level) {
        Ref<Level> next;
        hr = getLevel(level, next.Out());
        if (FAILED(hr)) return hr;
        hr = convert(next.Get(), current.Get());
        if (FAILED(hr)) return hr;
        if (cascading) *current.Out() = next.Detach();  // the level just made is the next source
    }
    return S_OK;
}

// What every generation settles before it touches a level: the filter (USE_DEFAULT takes the
// default of level 0's format, described by Desc) and the source level (USE_DEFAULT means
// level 0; a level not below the count is refused).
template <typename Desc, typename Texture>
HRESULT ResolveGeneration(Texture* texture, DWORD* filter, UINT* sourceLevel, UINT* levelCount) {
    if (!texture) return D3DERR_INVALIDCALL;
    if (*filter == USE_DEFAULT) {
        Desc desc = {};
        texture->GetLevelDesc(0, &desc);  // its result is not used
        *filter = DefaultMipFilter(desc.Format);
    }
    *levelCount = texture->GetLevelCount();
    if (*sourceLevel == USE_DEFAULT) *sourceLevel = 0;
    return *sourceLevel < *levelCount ? S_OK : D3DERR_INVALIDCALL;
}

// The levels of one chain of surfaces; getLevel is as FillLevels takes it.
template <typename GetLevel>
HRESULT FillSurfaceLevels(UINT sourceLevel, UINT levelCount, const PALETTEENTRY* palette,
                          DWORD filter, GetLevel getLevel) {
    return FillLevels<IDirect3DSurface8>(sourceLevel, levelCount, IsCascading(filter), getLevel,
                                         [&](IDirect3DSurface8* to, IDirect3DSurface8* from) {
                                             return SurfaceFromSurface(to, palette, nullptr, from,
                                                                       palette, nullptr, filter, 0);
                                         });
}

}  // namespace

HRESULT GenerateMipLevels(IDirect3DTexture8* texture, const PALETTEENTRY* palette, UINT sourceLevel,
                          DWORD filter) {
    UINT levelCount = 0;
    const HRESULT hr =
        ResolveGeneration<D3DSURFACE_DESC>(texture, &filter, &sourceLevel, &levelCount);
    if (FAILED(hr)) return hr;
    return FillSurfaceLevels(
        sourceLevel, levelCount, palette, filter,
        [&](UINT level, IDirect3DSurface8** out) { return texture->GetSurfaceLevel(level, out); });
}

HRESULT GenerateCubeMipLevels(IDirect3DCubeTexture8* texture, const PALETTEENTRY* palette,
                              UINT sourceLevel, DWORD filter) {
    UINT levelCount = 0;
    HRESULT hr = ResolveGeneration<D3DSURFACE_DESC>(texture, &filter, &sourceLevel, &levelCount);
    if (FAILED(hr)) return hr;
    // A face's edge meets another face, not its own opposite edge: never wrap.
    filter |= FILTER_CLAMP_ALL;
    for (D3DCUBEMAP_FACES face = D3DCUBEMAP_FACE_POSITIVE_X; face <= D3DCUBEMAP_FACE_NEGATIVE_Z;
         ++face) {
        hr = FillSurfaceLevels(sourceLevel, levelCount, palette, filter,
                               [&](UINT level, IDirect3DSurface8** out) {
                                   return texture->GetCubeMapSurface(face, level, out);
                               });
        if (FAILED(hr)) return hr;  // later faces are left as they were
    }
    return S_OK;
}

HRESULT GenerateVolumeMipLevels(IDirect3DVolumeTexture8* texture, const PALETTEENTRY* palette,
                                UINT sourceLevel, DWORD filter) {
    UINT levelCount = 0;
    const HRESULT hr =
        ResolveGeneration<D3DVOLUME_DESC>(texture, &filter, &sourceLevel, &levelCount);
    if (FAILED(hr)) return hr;
    return FillLevels<IDirect3DVolume8>(
        sourceLevel, levelCount, IsCascading(filter),
        [&](UINT level, IDirect3DVolume8** out) { return texture->GetVolumeLevel(level, out); },
        [&](IDirect3DVolume8* to, IDirect3DVolume8* from) {
            return VolumeFromVolume(to, palette, nullptr, from, palette, nullptr, filter, 0);
        });
}
