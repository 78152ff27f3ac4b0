// surface/SurfaceLoad.cpp
// The surface and volume load entry points: validate the rectangle or box, lock, describe both
// sides as PixelRegion records and hand them to SurfaceBlitter::Blit. The memory forms are the
// only callers of the conversion engine; the others lock their source and call them.
#include "surface/SurfaceLoad.h"

#include "layout/FormatLayouts.h"
#include "pixel/FormatTable.h"
#include "surface/SurfaceBlitter.h"

namespace {

DWORD ResolveDefaultFilter(DWORD filter, D3DFORMAT sourceFormat) {
    if (filter != USE_DEFAULT) return filter;
    if (FindFormatInfo(sourceFormat)->kind == FORMAT_KIND_BUMP) return FILTER_DITHER | FILTER_POINT;
    return FILTER_DITHER | FILTER_TRIANGLE;
}

// 0 <= left <= right <= width and 0 <= top <= bottom <= height; empty rectangles are valid.
bool IsRectInside(const RECT& rect, UINT width, UINT height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           UINT(rect.right) <= width && UINT(rect.bottom) <= height;
}

bool IsBoxInside(const D3DBOX& box, UINT width, UINT height, UINT depth) {
    return box.Left <= box.Right && box.Right <= width && box.Top <= box.Bottom &&
           box.Bottom <= height && box.Front <= box.Back && box.Back <= depth;
}

// A caller's source rectangle in memory cannot be checked against the memory, but one that is
// inverted or negative would make the codec's width wrap around; it is refused.
bool IsWellFormedRect(const RECT& rect) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom;
}

bool IsWellFormedBox(const D3DBOX& box) {
    return box.Left <= box.Right && box.Top <= box.Bottom && box.Front <= box.Back;
}

D3DBOX BoxFromRect(const RECT& rect) {
    return {UINT(rect.left), UINT(rect.top), UINT(rect.right), UINT(rect.bottom), 0, 1};
}

RECT RebasedRect(const RECT& rect) {
    return {0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

D3DBOX RebasedBox(const D3DBOX& box) {
    return {0, 0, box.Right - box.Left, box.Bottom - box.Top, 0, box.Back - box.Front};
}

// A positive success code from below is reported as S_OK.
HRESULT FoldSuccess(HRESULT hr) {
    return FAILED(hr) ? hr : S_OK;
}

// One side of a conversion. The source is only ever decoded from; the region type is shared with
// the destination, hence the cast.
PixelRegion MakeRegion(const void* pixels, D3DFORMAT format, uint32_t rowPitch, uint32_t slicePitch,
                       const D3DBOX& box, D3DCOLOR colorKey, const PALETTEENTRY* palette) {
    PixelRegion region = {};
    region.pixels = static_cast<uint8_t*>(const_cast<void*>(pixels));
    region.format = format;
    region.rowPitch = rowPitch;
    region.slicePitch = slicePitch;
    region.box = box;
    region.colorKey = colorKey;
    region.palette = palette;
    return region;
}

// The blitter, and the codecs that buffer rows, are gone before the caller unlocks.
HRESULT BlitRegions(PixelRegion* destination, const PixelRegion& source, DWORD filter) {
    SurfaceBlitter blitter;
    return blitter.Blit(destination, &source, filter);
}

}  // namespace

HRESULT SurfaceFromMemory(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                          const RECT* destinationRect, const void* sourceMemory,
                          D3DFORMAT sourceFormat, UINT sourcePitch,
                          const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                          D3DCOLOR colorKey) {
    if (!destination || !sourceMemory || !sourceRect) return D3DERR_INVALIDCALL;
    if (!IsWellFormedRect(*sourceRect)) return D3DERR_INVALIDCALL;
    filter = ResolveDefaultFilter(filter, sourceFormat);

    D3DSURFACE_DESC desc = {};
    destination->GetDesc(&desc);  // its result is not used: a failure leaves a 0x0 description
    RECT rect = {0, 0, LONG(desc.Width), LONG(desc.Height)};
    if (destinationRect) rect = *destinationRect;
    if (!IsRectInside(rect, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;

    const bool whole = LayoutOf(desc.Format).SharesUnits();
    D3DLOCKED_RECT locked = {};
    HRESULT hr = destination->LockRect(&locked, whole ? nullptr : &rect, 0);
    if (FAILED(hr)) return hr;

    PixelRegion dst =
        MakeRegion(locked.pBits, desc.Format, uint32_t(locked.Pitch), 0,
                   BoxFromRect(whole ? rect : RebasedRect(rect)), 0, destinationPalette);
    dst.bounds = {0, 0, desc.Width, desc.Height, 0, 1};
    const PixelRegion src = MakeRegion(sourceMemory, sourceFormat, sourcePitch, 0,
                                       BoxFromRect(*sourceRect), colorKey, sourcePalette);
    const HRESULT result = BlitRegions(&dst, src, filter);
    destination->UnlockRect();
    return FoldSuccess(result);
}

HRESULT VolumeFromMemory(IDirect3DVolume8* destination, const PALETTEENTRY* destinationPalette,
                         const D3DBOX* destinationBox, const void* sourceMemory,
                         D3DFORMAT sourceFormat, UINT sourceRowPitch, UINT sourceSlicePitch,
                         const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox, DWORD filter,
                         D3DCOLOR colorKey) {
    if (!destination || !sourceMemory || !sourceBox) return D3DERR_INVALIDCALL;
    if (!IsWellFormedBox(*sourceBox)) return D3DERR_INVALIDCALL;
    filter = ResolveDefaultFilter(filter, sourceFormat);

    D3DVOLUME_DESC desc = {};
    destination->GetDesc(&desc);  // its result is not used: a failure leaves an empty description
    D3DBOX box = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
    if (destinationBox) box = *destinationBox;
    if (!IsBoxInside(box, desc.Width, desc.Height, desc.Depth)) return D3DERR_INVALIDCALL;

    const bool whole = LayoutOf(desc.Format).SharesUnits();
    D3DLOCKED_BOX locked = {};
    HRESULT hr = destination->LockBox(&locked, whole ? nullptr : &box, 0);
    if (FAILED(hr)) return hr;

    PixelRegion dst = MakeRegion(locked.pBits, desc.Format, uint32_t(locked.RowPitch),
                                 uint32_t(locked.SlicePitch), whole ? box : RebasedBox(box), 0,
                                 destinationPalette);
    dst.bounds = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
    const PixelRegion src = MakeRegion(sourceMemory, sourceFormat, sourceRowPitch, sourceSlicePitch,
                                       *sourceBox, colorKey, sourcePalette);
    const HRESULT result = BlitRegions(&dst, src, filter);
    destination->UnlockBox();
    return FoldSuccess(result);
}

HRESULT SurfaceFromSurface(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                           const RECT* destinationRect, IDirect3DSurface8* source,
                           const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                           D3DCOLOR colorKey) {
    if (!destination || !source) return D3DERR_INVALIDCALL;

    D3DSURFACE_DESC desc = {};
    source->GetDesc(&desc);
    RECT rect = {0, 0, LONG(desc.Width), LONG(desc.Height)};
    if (sourceRect) rect = *sourceRect;
    if (!IsRectInside(rect, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;

    const bool whole = LayoutOf(desc.Format).SharesUnits();
    D3DLOCKED_RECT locked = {};
    HRESULT hr = source->LockRect(&locked, whole ? nullptr : &rect, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;

    const RECT lockedRect = whole ? rect : RebasedRect(rect);
    const HRESULT result = SurfaceFromMemory(destination, destinationPalette, destinationRect,
                                             locked.pBits, desc.Format, UINT(locked.Pitch),
                                             sourcePalette, &lockedRect, filter, colorKey);
    source->UnlockRect();
    return FoldSuccess(result);
}

HRESULT VolumeFromVolume(IDirect3DVolume8* destination, const PALETTEENTRY* destinationPalette,
                         const D3DBOX* destinationBox, IDirect3DVolume8* source,
                         const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox, DWORD filter,
                         D3DCOLOR colorKey) {
    if (!destination || !source) return D3DERR_INVALIDCALL;

    D3DVOLUME_DESC desc = {};
    source->GetDesc(&desc);
    D3DBOX box = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
    if (sourceBox) box = *sourceBox;
    if (!IsBoxInside(box, desc.Width, desc.Height, desc.Depth)) return D3DERR_INVALIDCALL;

    const bool whole = LayoutOf(desc.Format).SharesUnits();
    D3DLOCKED_BOX locked = {};
    HRESULT hr = source->LockBox(&locked, whole ? nullptr : &box, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;

    const D3DBOX lockedBox = whole ? box : RebasedBox(box);
    const HRESULT result =
        VolumeFromMemory(destination, destinationPalette, destinationBox, locked.pBits, desc.Format,
                         UINT(locked.RowPitch), UINT(locked.SlicePitch), sourcePalette, &lockedBox,
                         filter, colorKey);
    source->UnlockBox();
    return FoldSuccess(result);
}

HRESULT SurfaceFromEncodedMemory(IDirect3DSurface8* destination,
                                 const PALETTEENTRY* destinationPalette,
                                 const RECT* destinationRect, const void* data, UINT size,
                                 const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                                 ImageInfo* info) {
    if (!destination || !data || size == 0) return D3DERR_INVALIDCALL;

    DecodedImage image;  // released on every path by its destructor
    HRESULT hr = DecodeImage(&image, data, size, info);
    if (FAILED(hr)) return hr;

    RECT rect = image.rect;
    if (sourceRect) rect = *sourceRect;
    const UINT imageWidth = image.rect.right > 0 ? UINT(image.rect.right) : 0;
    const UINT imageHeight = image.rect.bottom > 0 ? UINT(image.rect.bottom) : 0;
    if (!IsRectInside(rect, imageWidth, imageHeight)) return D3DERR_INVALIDCALL;

    // Only the first image: further levels and faces of the file are not used. The palette's
    // entries are red, green, blue, alpha, the order of PALETTEENTRY.
    const HRESULT result = SurfaceFromMemory(
        destination, destinationPalette, destinationRect, image.pixels, image.format, image.pitch,
        reinterpret_cast<const PALETTEENTRY*>(image.palette), &rect, filter, colorKey);
    return FoldSuccess(result);
}
