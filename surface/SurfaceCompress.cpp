// surface/SurfaceCompress.cpp
// CompressSurface: the source converted by the blitter into 32-bit working pixels at the
// destination's size (or, when the blit would copy it unchanged, read where it lies), then each
// block gathered (edges repeated where a level is smaller than a block), premultiplied for DXT2
// and DXT4, and compressed by the fast or the refined encoders.
#include "surface/SurfaceCompress.h"

#include <cstring>
#include <memory>
#include <new>

#include "layout/FormatLayouts.h"
#include "pixel/DxtEncoders.h"
#include "pixel/DxtRefine.h"
#include "pixel/FilterWord.h"
#include "pixel/FormatTable.h"
#include "surface/SurfaceBlitter.h"

namespace {

constexpr uint32_t BATCH = 8;  // blocks compressed together, consecutive in a block row

// Pixels that share storage units cannot be locked from an arbitrary pixel, so such a source is
// locked whole and ConvertSource keeps its rectangle absolute.
bool LocksWhole(D3DFORMAT format) {
    return LayoutOf(format).SharesUnits();
}

bool IsRectInside(const RECT& rect, UINT width, UINT height) {
    // The signed tests come first: once left >= 0 and left <= right hold, the casts below cannot
    // turn a negative edge into a huge one. An empty rectangle passes.
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           UINT(rect.right) <= width && UINT(rect.bottom) <= height;
}

DWORD ResolveDefaultFilter(DWORD filter, D3DFORMAT sourceFormat) {
    return filter == USE_DEFAULT ? DefaultFilter(sourceFormat) : filter;
}

// Colour times alpha, rounded to the nearest byte.
uint32_t Premultiplied(uint32_t color) {
    const uint32_t a = color >> 24;
    uint32_t out = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // Adding 127 before the division rounds to nearest: colour 3 at alpha 128 gives (384 +
        // 127) / 255 = 2. Alpha 255 leaves a colour as it is, and no result exceeds 255, so none
        // spills into the next byte.
        out |= ((((color >> shift) & 255) * a + 127) / 255) << shift;
    }
    return out;
}

// The source rectangle into width x height working pixels (A8R8G8B8, rows packed).
HRESULT ConvertSource(IDirect3DSurface8* source, const PALETTEENTRY* palette, const RECT& rect,
                      DWORD filter, D3DCOLOR colorKey, uint32_t* working, UINT width, UINT height) {
    D3DSURFACE_DESC desc = {};
    source->GetDesc(&desc);
    const bool whole = LocksWhole(desc.Format);
    D3DLOCKED_RECT locked = {};
    const HRESULT hr = source->LockRect(&locked, whole ? nullptr : &rect, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;

    PixelRegion to = {};
    to.pixels = reinterpret_cast<uint8_t*>(working);
    to.format = D3DFMT_A8R8G8B8;
    // Cannot overflow, because CompressSurface turns away widths above 0x3FFFFFFF before calling.
    to.rowPitch = width * 4;
    to.bounds = {0, 0, width, height, 0, 1};
    to.box = to.bounds;
    PixelRegion from = {};
    from.pixels = static_cast<uint8_t*>(locked.pBits);
    from.format = desc.Format;
    from.rowPitch = uint32_t(locked.Pitch);
    // A lock of a rectangle returns the address of its first pixel, so the box then starts at 0; a
    // whole lock needs the offset. The rectangle (8, 4, 24, 20) becomes (0, 0, 16, 16) in the
    // first case and stays as it is in the second.
    const UINT left = whole ? UINT(rect.left) : 0, top = whole ? UINT(rect.top) : 0;
    from.box = {left, top, left + UINT(rect.right - rect.left), top + UINT(rect.bottom - rect.top),
                0,    1};
    from.colorKey = colorKey;
    from.palette = palette;
    HRESULT result;
    {
        // The scope ends the blitter, and with it any use of the locked pixels, before UnlockRect.
        SurfaceBlitter blitter;
        result = blitter.Blit(&to, &from, ResolveDefaultFilter(filter, desc.Format));
    }
    source->UnlockRect();
    return FAILED(result) ? result : S_OK;
}

// pitch in pixels.
void GatherBlock(const uint32_t* working, UINT width, UINT height, size_t pitch, UINT bx, UINT by,
                 bool premultiply, uint32_t* pixels) {
    // A block wholly inside the picture that needs no premultiplying is copied as four runs of 16
    // bytes, 4 pixels each.
    if (!premultiply && bx + 4 <= width && by + 4 <= height) {
        for (UINT r = 0; r < 4; ++r) {
            std::memcpy(pixels + 4 * r, working + size_t(by + r) * pitch + bx, 16);
        }
        return;
    }
    for (UINT r = 0; r < 4; ++r) {
        // Rows and columns past the edge repeat the last one: in a picture 5 wide, the block at bx
        // = 4 reads column 4 four times. Width and height must not be 0 here; the loops of
        // CompressBlockRows gather nothing for an empty picture.
        const UINT y = by + r < height ? by + r : height - 1;
        for (UINT c = 0; c < 4; ++c) {
            const UINT x = bx + c < width ? bx + c : width - 1;
            const uint32_t p = working[size_t(y) * pitch + x];
            pixels[4 * r + c] = premultiply ? Premultiplied(p) : p;
        }
    }
}

void EncodeBatch(D3DFORMAT format, DWORD quality, uint32_t (*pixels)[16], uint32_t count,
                 uint8_t* blocks) {
    // Any quality other than fast and best is refined with the passes for high, so unknown values
    // must be refused earlier, as CompressBlockRows does.
    if (quality != DXT_QUALITY_FAST) {
        const uint32_t passes =
            quality == DXT_QUALITY_BEST ? DXT_REFINE_PASSES_BEST : DXT_REFINE_PASSES_HIGH;
        EncodeRefinedBlocks(format, pixels, count, passes, blocks);
    } else if (format == D3DFMT_DXT1) {
        // DXT2 shares the encoder of DXT3, and DXT4 that of DXT5, because GatherBlock has already
        // premultiplied their pixels.
        EncodeDxt1Blocks(pixels, count, blocks);
    } else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        EncodeExplicitAlphaBlocks(pixels, count, blocks);
    } else {
        EncodeInterpolatedAlphaBlocks(pixels, count, blocks);
    }
}

// The source rectangle is the whole of an A8R8G8B8 surface of the destination's size, taken
// unchanged: its pixels can be compressed where they lie.
bool IsPlainCopy(const D3DSURFACE_DESC& source, const D3DSURFACE_DESC& destination,
                 const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey) {
    const bool whole = !sourceRect || (sourceRect->left == 0 && sourceRect->top == 0 &&
                                       UINT(sourceRect->right) == source.Width &&
                                       UINT(sourceRect->bottom) == source.Height);
    // The filter is compared as the caller passed it, before any default is resolved. A flag added
    // to FILTER_NONE, or a colour key, sends the picture through the blitter, since either may
    // change pixels.
    return whole && source.Format == D3DFMT_A8R8G8B8 && source.Width == destination.Width &&
           source.Height == destination.Height && filter == FILTER_NONE && colorKey == 0;
}

}  // namespace

void CompressBlockRows(const uint32_t* pixels, UINT width, UINT height, UINT pitch,
                       D3DFORMAT format, DWORD quality, uint8_t* blocks, UINT blockPitch,
                       UINT firstBlockRow, UINT blockRows) {
    const FormatLayout& layout = LayoutOf(format);
    if (!layout.IsBlockCompressed() || quality > DXT_QUALITY_BEST) return;
    const uint32_t blockBytes = layout.bytes;
    const bool premultiply = layout.premultiplied;
    // GatherBlock steps in whole pixels, so pitch has to be a multiple of 4; the division would
    // drop a remainder.
    const size_t pixelPitch = pitch / 4;
    uint32_t batch[BATCH][16];
    // Partial block rows count as whole ones, and 64 bits keep both sums from wrapping. With
    // height 10 there are 3 block rows, so a band of 4 starting at row 2 ends at 3 and compresses
    // row 2 alone.
    const uint64_t lastRow = (uint64_t(height) + 3) / 4;
    const uint64_t end = uint64_t(firstBlockRow) + blockRows < lastRow
                             ? uint64_t(firstBlockRow) + blockRows
                             : lastRow;
    for (uint64_t blockRow = firstBlockRow; blockRow < end; ++blockRow) {
        const UINT by = UINT(blockRow * 4);
        // Addressed by the row's number in the picture, not in the band: each caller passes the
        // start of the whole block surface, whatever its firstBlockRow.
        uint8_t* row = blocks + size_t(blockRow) * blockPitch;
        for (UINT bx = 0; bx < width; bx += 4 * BATCH) {
            uint32_t count = 0;
            // The last batch of a row may be short: a width of 70 gives batches of 8, 8 and 2
            // blocks, the last block starting at pixel 68 and padded by GatherBlock.
            for (; count < BATCH && bx + 4 * count < width; ++count) {
                GatherBlock(pixels, width, height, pixelPitch, bx + 4 * count, by, premultiply,
                            batch[count]);
            }
            // bx / 4 is the number of the batch's first block: at bx = 64 that is block 16, 128
            // bytes into the row when blocks take 8 bytes.
            EncodeBatch(format, quality, batch, count, row + size_t(bx / 4) * blockBytes);
        }
    }
}

HRESULT CompressSurface(IDirect3DSurface8* destination, IDirect3DSurface8* source,
                        const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                        D3DCOLOR colorKey, DWORD quality) {
    if (!destination || !source || quality > DXT_QUALITY_BEST) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc = {};
    destination->GetDesc(&desc);
    if (!LayoutOf(desc.Format).IsBlockCompressed()) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC sourceDesc = {};
    source->GetDesc(&sourceDesc);
    RECT rect = {0, 0, LONG(sourceDesc.Width), LONG(sourceDesc.Height)};
    if (sourceRect) rect = *sourceRect;
    if (!IsRectInside(rect, sourceDesc.Width, sourceDesc.Height)) return D3DERR_INVALIDCALL;
    // An empty destination succeeds without a lock, but only after the arguments have been
    // checked.
    if (desc.Width == 0 || desc.Height == 0) return S_OK;
    if (desc.Width > 0x3FFFFFFFu) return E_OUTOFMEMORY;  // rows of 4-byte pixels fit 32 bits

    D3DLOCKED_RECT locked = {};
    HRESULT hr;
    const UINT blockRows = (desc.Height + 3) / 4;
    // This path allocates nothing and holds both locks while compressing, so a failed destination
    // lock must release the source first.
    if (IsPlainCopy(sourceDesc, desc, sourceRect, filter, colorKey)) {
        D3DLOCKED_RECT from = {};
        if (FAILED(hr = source->LockRect(&from, nullptr, D3DLOCK_READONLY))) return hr;
        if (FAILED(hr = destination->LockRect(&locked, nullptr, 0))) {
            source->UnlockRect();
            return hr;
        }
        CompressBlockRows(static_cast<const uint32_t*>(from.pBits), desc.Width, desc.Height,
                          UINT(from.Pitch), desc.Format, quality,
                          static_cast<uint8_t*>(locked.pBits), UINT(locked.Pitch), 0, blockRows);
        destination->UnlockRect();
        source->UnlockRect();
        return S_OK;
    }
    std::unique_ptr<uint32_t[]> working(new (std::nothrow)
                                            uint32_t[size_t(desc.Width) * desc.Height]);
    if (!working) return E_OUTOFMEMORY;
    // Converting before the destination is locked means that a failure here leaves its blocks
    // untouched. ConvertSource has also released the source by the time it returns, so this path
    // does not hold two locks at once.
    hr = ConvertSource(source, sourcePalette, rect, filter, colorKey, working.get(), desc.Width,
                       desc.Height);
    if (FAILED(hr)) return hr;

    if (FAILED(hr = destination->LockRect(&locked, nullptr, 0))) return hr;
    // The working rows are packed, hence the pitch of 4 bytes times the width.
    CompressBlockRows(working.get(), desc.Width, desc.Height, desc.Width * 4, desc.Format, quality,
                      static_cast<uint8_t*>(locked.pBits), UINT(locked.Pitch), 0, blockRows);
    destination->UnlockRect();
    return S_OK;
}
