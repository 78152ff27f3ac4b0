// surface/SurfaceCompress.cpp
// CompressSurface: the source converted by the blitter into 32-bit working pixels at the
// destination's size, then each block gathered (edges repeated where a level is smaller than a
// block), premultiplied for DXT2 and DXT4, and compressed by the fast or the refined encoders.
#include "surface/SurfaceCompress.h"

#include <memory>
#include <new>

#include "layout/FormatLayouts.h"
#include "pixel/DxtEncoders.h"
#include "pixel/DxtRefine.h"
#include "pixel/FormatTable.h"
#include "surface/SurfaceBlitter.h"

namespace {

constexpr uint32_t BATCH = 8;  // blocks compressed together, consecutive in a block row

bool LocksWhole(D3DFORMAT format) {
    return LayoutOf(format).SharesUnits();
}

bool IsRectInside(const RECT& rect, UINT width, UINT height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           UINT(rect.right) <= width && UINT(rect.bottom) <= height;
}

DWORD ResolveDefaultFilter(DWORD filter, D3DFORMAT sourceFormat) {
    if (filter != USE_DEFAULT) return filter;
    if (FindFormatInfo(sourceFormat)->kind == FORMAT_KIND_BUMP) return FILTER_DITHER | FILTER_POINT;
    return FILTER_DITHER | FILTER_TRIANGLE;
}

// Colour times alpha, rounded to the nearest byte.
uint32_t Premultiplied(uint32_t color) {
    const uint32_t a = color >> 24;
    uint32_t out = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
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
    to.rowPitch = width * 4;
    to.bounds = {0, 0, width, height, 0, 1};
    to.box = to.bounds;
    PixelRegion from = {};
    from.pixels = static_cast<uint8_t*>(locked.pBits);
    from.format = desc.Format;
    from.rowPitch = uint32_t(locked.Pitch);
    const UINT left = whole ? UINT(rect.left) : 0, top = whole ? UINT(rect.top) : 0;
    from.box = {left, top, left + UINT(rect.right - rect.left), top + UINT(rect.bottom - rect.top),
                0,    1};
    from.colorKey = colorKey;
    from.palette = palette;
    HRESULT result;
    {
        SurfaceBlitter blitter;
        result = blitter.Blit(&to, &from, ResolveDefaultFilter(filter, desc.Format));
    }
    source->UnlockRect();
    return FAILED(result) ? result : S_OK;
}

void GatherBlock(const uint32_t* working, UINT width, UINT height, UINT bx, UINT by,
                 bool premultiply, uint32_t* pixels) {
    for (UINT r = 0; r < 4; ++r) {
        const UINT y = by + r < height ? by + r : height - 1;
        for (UINT c = 0; c < 4; ++c) {
            const UINT x = bx + c < width ? bx + c : width - 1;
            const uint32_t p = working[size_t(y) * width + x];
            pixels[4 * r + c] = premultiply ? Premultiplied(p) : p;
        }
    }
}

void EncodeBatch(D3DFORMAT format, DWORD quality, uint32_t (*pixels)[16], uint32_t count,
                 uint8_t* blocks) {
    if (quality != DXT_QUALITY_FAST) {
        const uint32_t passes =
            quality == DXT_QUALITY_BEST ? DXT_REFINE_PASSES_BEST : DXT_REFINE_PASSES_HIGH;
        EncodeRefinedBlocks(format, pixels, count, passes, blocks);
    } else if (format == D3DFMT_DXT1) {
        EncodeDxt1Blocks(pixels, count, blocks);
    } else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        EncodeExplicitAlphaBlocks(pixels, count, blocks);
    } else {
        EncodeInterpolatedAlphaBlocks(pixels, count, blocks);
    }
}

void CompressWorking(const uint32_t* working, UINT width, UINT height, D3DFORMAT format,
                     DWORD quality, uint8_t* blocks, uint32_t rowPitch) {
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    const bool premultiply = format == D3DFMT_DXT2 || format == D3DFMT_DXT4;
    uint32_t pixels[BATCH][16];
    for (UINT by = 0; by < height; by += 4) {
        uint8_t* row = blocks + size_t(by / 4) * rowPitch;
        for (UINT bx = 0; bx < width; bx += 4 * BATCH) {
            uint32_t count = 0;
            for (; count < BATCH && bx + 4 * count < width; ++count) {
                GatherBlock(working, width, height, bx + 4 * count, by, premultiply, pixels[count]);
            }
            EncodeBatch(format, quality, pixels, count, row + size_t(bx / 4) * blockBytes);
        }
    }
}

}  // namespace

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
    if (desc.Width == 0 || desc.Height == 0) return S_OK;
    if (desc.Width > 0x3FFFFFFFu) return E_OUTOFMEMORY;  // rows of 4-byte pixels fit 32 bits

    std::unique_ptr<uint32_t[]> working(new (std::nothrow)
                                            uint32_t[size_t(desc.Width) * desc.Height]);
    if (!working) return E_OUTOFMEMORY;
    HRESULT hr = ConvertSource(source, sourcePalette, rect, filter, colorKey, working.get(),
                               desc.Width, desc.Height);
    if (FAILED(hr)) return hr;

    D3DLOCKED_RECT locked = {};
    hr = destination->LockRect(&locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    CompressWorking(working.get(), desc.Width, desc.Height, desc.Format, quality,
                    static_cast<uint8_t*>(locked.pBits), uint32_t(locked.Pitch));
    destination->UnlockRect();
    return S_OK;
}
