// surface/MipLevels.cpp
// The lower levels of a texture, cube texture or volume texture, each made by one
// SurfaceFromSurface or VolumeFromVolume call, from the level above (point and box filters) or
// straight from the source level (every other filter).
#include "surface/MipLevels.h"

#include "gfx/Ref.h"
#include "pixel/FormatTable.h"
#include "pixel/PixelRegion.h"
#include "surface/SurfaceLoad.h"

namespace {

// Bump-map formats can only be point-sampled to another size; every other format is boxed. The
// default carries no flags.
DWORD DefaultMipFilter(D3DFORMAT levelZeroFormat) {
    return FindFormatInfo(levelZeroFormat)->kind == FORMAT_KIND_BUMP ? FILTER_POINT : FILTER_BOX;
}

// Point and box make each level from the one above; the other filters resample the source level
// directly, which keeps a single resampling step between the source and every level.
bool IsCascading(DWORD filter) {
    const DWORD type = filter & 0xFF;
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

// USE_DEFAULT means level 0; a level not below the count is refused.
bool ResolveSourceLevel(UINT* sourceLevel, UINT levelCount) {
    if (*sourceLevel == USE_DEFAULT) *sourceLevel = 0;
    return *sourceLevel < levelCount;
}

}  // namespace

HRESULT GenerateMipLevels(IDirect3DTexture8* texture, const PALETTEENTRY* palette, UINT sourceLevel,
                          DWORD filter) {
    if (!texture) return D3DERR_INVALIDCALL;
    if (filter == USE_DEFAULT) {
        D3DSURFACE_DESC desc = {};
        texture->GetLevelDesc(0, &desc);  // its result is not used
        filter = DefaultMipFilter(desc.Format);
    }
    const UINT levelCount = texture->GetLevelCount();
    if (!ResolveSourceLevel(&sourceLevel, levelCount)) return D3DERR_INVALIDCALL;

    return FillLevels<IDirect3DSurface8>(
        sourceLevel, levelCount, IsCascading(filter),
        [&](UINT level, IDirect3DSurface8** out) { return texture->GetSurfaceLevel(level, out); },
        [&](IDirect3DSurface8* to, IDirect3DSurface8* from) {
            return SurfaceFromSurface(to, palette, nullptr, from, palette, nullptr, filter, 0);
        });
}

HRESULT GenerateCubeMipLevels(IDirect3DCubeTexture8* texture, const PALETTEENTRY* palette,
                              UINT sourceLevel, DWORD filter) {
    if (!texture) return D3DERR_INVALIDCALL;
    if (filter == USE_DEFAULT) {
        D3DSURFACE_DESC desc = {};
        texture->GetLevelDesc(0, &desc);  // its result is not used
        filter = DefaultMipFilter(desc.Format);
    }
    // A face's edge meets another face, not its own opposite edge: never wrap.
    filter |= FILTER_CLAMP_U | FILTER_CLAMP_V | FILTER_CLAMP_W;
    const UINT levelCount = texture->GetLevelCount();
    if (!ResolveSourceLevel(&sourceLevel, levelCount)) return D3DERR_INVALIDCALL;

    for (D3DCUBEMAP_FACES face = D3DCUBEMAP_FACE_POSITIVE_X; face <= D3DCUBEMAP_FACE_NEGATIVE_Z;
         ++face) {
        const HRESULT hr = FillLevels<IDirect3DSurface8>(
            sourceLevel, levelCount, IsCascading(filter),
            [&](UINT level, IDirect3DSurface8** out) {
                return texture->GetCubeMapSurface(face, level, out);
            },
            [&](IDirect3DSurface8* to, IDirect3DSurface8* from) {
                return SurfaceFromSurface(to, palette, nullptr, from, palette, nullptr, filter, 0);
            });
        if (FAILED(hr)) return hr;  // later faces are left as they were
    }
    return S_OK;
}

HRESULT GenerateVolumeMipLevels(IDirect3DVolumeTexture8* texture, const PALETTEENTRY* palette,
                                UINT sourceLevel, DWORD filter) {
    if (!texture) return D3DERR_INVALIDCALL;
    if (filter == USE_DEFAULT) {
        D3DVOLUME_DESC desc = {};
        texture->GetLevelDesc(0, &desc);  // its result is not used
        filter = DefaultMipFilter(desc.Format);
    }
    const UINT levelCount = texture->GetLevelCount();
    if (!ResolveSourceLevel(&sourceLevel, levelCount)) return D3DERR_INVALIDCALL;

    return FillLevels<IDirect3DVolume8>(
        sourceLevel, levelCount, IsCascading(filter),
        [&](UINT level, IDirect3DVolume8** out) { return texture->GetVolumeLevel(level, out); },
        [&](IDirect3DVolume8* to, IDirect3DVolume8* from) {
            return VolumeFromVolume(to, palette, nullptr, from, palette, nullptr, filter, 0);
        });
}
