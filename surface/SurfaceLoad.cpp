// surface/SurfaceLoad.cpp
// The surface and volume load entry points. A surface is loaded as a volume of depth 1: each
// rectangle form turns its rectangles into boxes and calls the one box core, which validates the
// boxes, locks, describes both sides as PixelRegion records and hands them to
// SurfaceBlitter::Blit. The memory core is the only caller of the conversion engine.
#include "surface/SurfaceLoad.h"

#include "layout/FormatLayouts.h"
#include "pixel/FilterWord.h"
#include "surface/SurfaceBlitter.h"

namespace {

DWORD ResolveDefaultFilter(DWORD filter, D3DFORMAT sourceFormat) {
    return filter == USE_DEFAULT ? DefaultFilter(sourceFormat) : filter;
}

// A caller's rectangle or box as the box core takes it. Absent means the whole level. A
// rectangle with a negative or inverted edge has no box; it is refused where the core checks the
// box, so that the refusal comes at the same point of the call as a box's would.
struct RequestedBox {
    bool given;
    bool wellFormed;
    D3DBOX box;
};

// A caller's source rectangle in memory cannot be checked against the memory, but one that is
// inverted or negative would make the codec's width wrap around; it is refused.
bool IsWellFormedRect(const RECT& rect) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom;
}

bool IsWellFormedBox(const D3DBOX& box) {
    return box.Left <= box.Right && box.Top <= box.Bottom && box.Front <= box.Back;
}

// Empty boxes are valid; bounds starts at 0 on every axis.
bool IsBoxInside(const D3DBOX& box, const D3DBOX& bounds) {
    return IsWellFormedBox(box) && box.Right <= bounds.Right && box.Bottom <= bounds.Bottom &&
           box.Back <= bounds.Back;
}

// The depth-1 box of a well-formed rectangle.
D3DBOX BoxFromRect(const RECT& rect) {
    return {UINT(rect.left), UINT(rect.top), UINT(rect.right), UINT(rect.bottom), 0, 1};
}

// The rectangle of a box whose edges came from one.
RECT RectFromBox(const D3DBOX& box) {
    return {LONG(box.Left), LONG(box.Top), LONG(box.Right), LONG(box.Bottom)};
}

RequestedBox RequestedBoxOf(const RECT* rect) {
    if (!rect) return {false, true, {}};
    if (!IsWellFormedRect(*rect)) return {true, false, {}};
    return {true, true, BoxFromRect(*rect)};
}

RequestedBox RequestedBoxOf(const D3DBOX* box) {
    if (!box) return {false, true, {}};
    return {true, true, *box};
}

// The box to use: the caller's, or the whole level when none was given. False when the caller's
// does not lie inside the level.
bool ResolveBox(const RequestedBox& requested, const D3DBOX& bounds, D3DBOX* box) {
    if (!requested.given) {
        *box = bounds;
        return true;
    }
    *box = requested.box;
    return requested.wellFormed && IsBoxInside(*box, bounds);
}

D3DBOX RebasedBox(const D3DBOX& box) {
    return {0, 0, box.Right - box.Left, box.Bottom - box.Top, 0, box.Back - box.Front};
}

// A positive success code from below is reported as S_OK.
HRESULT FoldSuccess(HRESULT hr) {
    return FAILED(hr) ? hr : S_OK;
}

// Where a lock put a level's pixels; the slice pitch of a surface is 0.
struct LockedBits {
    void* bits;
    uint32_t rowPitch;
    uint32_t slicePitch;
};

// The two kinds of level as the box cores see them: a description as a box from 0 (a surface's
// of depth 1), and a lock of a box (a surface's slice pitch is 0). A description that cannot be
// read leaves an empty level, which only an empty box fits.
void DescribeLevel(IDirect3DSurface8* surface, D3DFORMAT* format, D3DBOX* bounds) {
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);  // its result is not used
    *format = desc.Format;
    *bounds = {0, 0, desc.Width, desc.Height, 0, 1};
}

void DescribeLevel(IDirect3DVolume8* volume, D3DFORMAT* format, D3DBOX* bounds) {
    D3DVOLUME_DESC desc = {};
    volume->GetDesc(&desc);  // its result is not used
    *format = desc.Format;
    *bounds = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
}

HRESULT LockLevel(IDirect3DSurface8* surface, const D3DBOX* box, DWORD flags, LockedBits* out) {
    const RECT rect = box ? RectFromBox(*box) : RECT{};
    D3DLOCKED_RECT locked = {};
    const HRESULT hr = surface->LockRect(&locked, box ? &rect : nullptr, flags);
    *out = {locked.pBits, uint32_t(locked.Pitch), 0};
    return hr;
}

HRESULT LockLevel(IDirect3DVolume8* volume, const D3DBOX* box, DWORD flags, LockedBits* out) {
    D3DLOCKED_BOX locked = {};
    const HRESULT hr = volume->LockBox(&locked, box, flags);
    *out = {locked.pBits, uint32_t(locked.RowPitch), uint32_t(locked.SlicePitch)};
    return hr;
}

void UnlockLevel(IDirect3DSurface8* surface) {
    surface->UnlockRect();
}

void UnlockLevel(IDirect3DVolume8* volume) {
    volume->UnlockBox();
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

// The memory core: checks the source box, then the destination box against the level, locks the
// destination (all of it for block and packed formats, whose boxes stay absolute) and converts.
// The destination is unlocked on every path after a successful lock.
template <typename Level>
HRESULT LevelFromMemory(Level* destination, const PALETTEENTRY* destinationPalette,
                        const RequestedBox& destinationBox, const void* sourceMemory,
                        D3DFORMAT sourceFormat, UINT sourceRowPitch, UINT sourceSlicePitch,
                        const PALETTEENTRY* sourcePalette, const RequestedBox& sourceBox,
                        DWORD filter, D3DCOLOR colorKey) {
    if (!destination || !sourceMemory || !sourceBox.given) return D3DERR_INVALIDCALL;
    if (!sourceBox.wellFormed || !IsWellFormedBox(sourceBox.box)) return D3DERR_INVALIDCALL;
    filter = ResolveDefaultFilter(filter, sourceFormat);

    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DBOX bounds = {};
    DescribeLevel(destination, &format, &bounds);
    D3DBOX box = {};
    if (!ResolveBox(destinationBox, bounds, &box)) return D3DERR_INVALIDCALL;

    const bool whole = LayoutOf(format).SharesUnits();
    LockedBits locked = {};
    const HRESULT hr = LockLevel(destination, whole ? nullptr : &box, 0, &locked);
    if (FAILED(hr)) return hr;

    PixelRegion dst = MakeRegion(locked.bits, format, locked.rowPitch, locked.slicePitch,
                                 whole ? box : RebasedBox(box), 0, destinationPalette);
    dst.bounds = bounds;
    const PixelRegion src = MakeRegion(sourceMemory, sourceFormat, sourceRowPitch, sourceSlicePitch,
                                       sourceBox.box, colorKey, sourcePalette);
    const HRESULT result = BlitRegions(&dst, src, filter);
    UnlockLevel(destination);
    return FoldSuccess(result);
}

// The level-to-level core: checks the source box against the source level, locks the source for
// reading and hands its memory to the memory core, which checks the destination.
template <typename Level>
HRESULT LevelFromLevel(Level* destination, const PALETTEENTRY* destinationPalette,
                       const RequestedBox& destinationBox, Level* source,
                       const PALETTEENTRY* sourcePalette, const RequestedBox& sourceBox,
                       DWORD filter, D3DCOLOR colorKey) {
    if (!destination || !source) return D3DERR_INVALIDCALL;

    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DBOX bounds = {};
    DescribeLevel(source, &format, &bounds);
    D3DBOX box = {};
    if (!ResolveBox(sourceBox, bounds, &box)) return D3DERR_INVALIDCALL;

    const bool whole = LayoutOf(format).SharesUnits();
    LockedBits locked = {};
    const HRESULT hr = LockLevel(source, whole ? nullptr : &box, D3DLOCK_READONLY, &locked);
    if (FAILED(hr)) return hr;

    const RequestedBox lockedBox = {true, true, whole ? box : RebasedBox(box)};
    const HRESULT result = LevelFromMemory(destination, destinationPalette, destinationBox,
                                           locked.bits, format, locked.rowPitch, locked.slicePitch,
                                           sourcePalette, lockedBox, filter, colorKey);
    UnlockLevel(source);
    return FoldSuccess(result);
}

}  // namespace

HRESULT SurfaceFromMemory(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                          const RECT* destinationRect, const void* sourceMemory,
                          D3DFORMAT sourceFormat, UINT sourcePitch,
                          const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                          D3DCOLOR colorKey) {
    return LevelFromMemory(destination, destinationPalette, RequestedBoxOf(destinationRect),
                           sourceMemory, sourceFormat, sourcePitch, 0, sourcePalette,
                           RequestedBoxOf(sourceRect), filter, colorKey);
}

HRESULT VolumeFromMemory(IDirect3DVolume8* destination, const PALETTEENTRY* destinationPalette,
                         const D3DBOX* destinationBox, const void* sourceMemory,
                         D3DFORMAT sourceFormat, UINT sourceRowPitch, UINT sourceSlicePitch,
                         const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox, DWORD filter,
                         D3DCOLOR colorKey) {
    return LevelFromMemory(destination, destinationPalette, RequestedBoxOf(destinationBox),
                           sourceMemory, sourceFormat, sourceRowPitch, sourceSlicePitch,
                           sourcePalette, RequestedBoxOf(sourceBox), filter, colorKey);
}

HRESULT SurfaceFromSurface(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                           const RECT* destinationRect, IDirect3DSurface8* source,
                           const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                           D3DCOLOR colorKey) {
    return LevelFromLevel(destination, destinationPalette, RequestedBoxOf(destinationRect), source,
                          sourcePalette, RequestedBoxOf(sourceRect), filter, colorKey);
}

HRESULT VolumeFromVolume(IDirect3DVolume8* destination, const PALETTEENTRY* destinationPalette,
                         const D3DBOX* destinationBox, IDirect3DVolume8* source,
                         const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox, DWORD filter,
                         D3DCOLOR colorKey) {
    return LevelFromLevel(destination, destinationPalette, RequestedBoxOf(destinationBox), source,
                          sourcePalette, RequestedBoxOf(sourceBox), filter, colorKey);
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
    D3DBOX box = {};
    if (!ResolveBox(RequestedBoxOf(&rect), {0, 0, imageWidth, imageHeight, 0, 1}, &box)) {
        return D3DERR_INVALIDCALL;
    }

    // Only the first image: further levels and faces of the file are not used. The palette's
    // entries are red, green, blue, alpha, the order of PALETTEENTRY.
    const HRESULT result = SurfaceFromMemory(
        destination, destinationPalette, destinationRect, image.pixels, image.format, image.pitch,
        reinterpret_cast<const PALETTEENTRY*>(image.palette), &rect, filter, colorKey);
    return FoldSuccess(result);
}
