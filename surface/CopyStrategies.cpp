// surface/CopyStrategies.cpp
// The strategies that need no resampling: CopySameFormat (byte rows, or rows of 4x4 blocks
// through CopyBlocks), ConvertSameSize (decode and encode row by row) and CopyUnfiltered (the
// source at the top left, the rest of the destination transparent black).
#include <algorithm>
#include <cstring>
#include <new>

#include "layout/FormatLayouts.h"
#include "pixel/FilterWord.h"
#include "surface/ByteShuffle.h"
#include "surface/NarrowPack.h"
#include "surface/SurfaceBlitter.h"

namespace {

bool SameSize(const PixelCodec& a, const PixelCodec& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

bool IsOnBlockGrid(const D3DBOX& box) {
    return (box.Left % 4) == 0 && (box.Top % 4) == 0 && (box.Right % 4) == 0 &&
           (box.Bottom % 4) == 0;
}

// Palettes are compared as the codecs hold them, so a null palette equals one of all 255 bytes.
bool SamePalette(const PixelCodec& a, const PixelCodec& b) {
    for (int i = 0; i < 256; ++i) {
        const ColorF& p = a.palette[i];
        const ColorF& q = b.palette[i];
        if (!(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a)) return false;
    }
    return true;
}

// A same-size conversion without float rows, writing the whole box; false, with nothing
// written, where it does not apply.
using SameSizeForm = bool (*)(const PixelCodec& source, const PixelCodec& destination);

// The table forms of ConvertSameSize, tried in this order (ByteShuffle.h, NarrowPack.h).
constexpr SameSizeForm SAME_SIZE_FORMS[] = {&ConvertByShuffle, &ConvertByNarrowPack};

// A row of count pixels, every channel 0.0; null when memory runs out.
ColorF* NewBlankRow(uint32_t count) {
    ColorF* row = new (std::nothrow) ColorF[count];
    if (row) std::fill(row, row + count, ColorF{0.0f, 0.0f, 0.0f, 0.0f});
    return row;
}

}  // namespace

// Raw copy when nothing about the pixels changes: same format, no colour key, same size, and
// for palette formats the same palette. The filter word does not matter.
HRESULT SurfaceBlitter::CopySameFormat() {
    const PixelCodec& src = *source;
    const PixelCodec& dst = *destination;
    if (src.format != dst.format || src.hasColorKey || !SameSize(src, dst)) return E_FAIL;
    if (!dst.isPixelAddressable) return CopyBlocks();
    if (dst.hasPalette && !SamePalette(src, dst)) return E_FAIL;

    for (uint32_t z = 0; z < dst.depth; ++z) {
        for (uint32_t y = 0; y < dst.height; ++y) {
            const uint8_t* from =
                src.pixels + size_t(z) * src.slicePitch + size_t(y) * src.rowPitch;
            uint8_t* to = dst.pixels + size_t(z) * dst.slicePitch + size_t(y) * dst.rowPitch;
            std::memmove(to, from, dst.rowBytes);  // only rowBytes: row padding stays as it was
        }
    }
    return S_OK;
}

// Rows of 4x4 blocks between two DXT resources of the same format. Both boxes are absolute
// within their resources and must lie on the block grid; YUY2 and UYVY decline.
HRESULT SurfaceBlitter::CopyBlocks() {
    const PixelCodec& src = *source;
    const PixelCodec& dst = *destination;
    if (!IsOnBlockGrid(src.box) || !IsOnBlockGrid(dst.box)) return E_FAIL;
    const FormatLayout& layout = LayoutOf(dst.format);
    if (!layout.IsBlockCompressed()) return E_FAIL;
    const uint32_t blockBytes = layout.bytes;

    const size_t rowLengthBytes = size_t(dst.width / 4) * blockBytes;
    const uint8_t* srcSlice = src.pixels + size_t(src.box.Top / 4) * src.rowPitch +
                              size_t(src.box.Front) * src.slicePitch +
                              size_t(src.box.Left / 4) * blockBytes;
    uint8_t* dstSlice = dst.pixels + size_t(dst.box.Top / 4) * dst.rowPitch +
                        size_t(dst.box.Front) * dst.slicePitch +
                        size_t(dst.box.Left / 4) * blockBytes;
    for (uint32_t z = 0; z < dst.depth; ++z) {
        const uint8_t* from = srcSlice;
        uint8_t* to = dstSlice;
        for (uint32_t y = 0; y < dst.height; y += 4) {
            std::memmove(to, from, rowLengthBytes);
            from += src.rowPitch;
            to += dst.rowPitch;
        }
        srcSlice += src.slicePitch;
        dstSlice += dst.slicePitch;
    }
    return S_OK;
}

// Same size in every direction: each row decoded (colour key applied) and encoded (dither
// applied). Between whole-byte formats, and from them to narrow packed formats, the same bytes
// come from tables derived from these rows where fast forms are allowed. An allocation failure
// ends the conversion before anything is written.
HRESULT SurfaceBlitter::ConvertSameSize() {
    PixelCodec& src = *source;
    PixelCodec& dst = *destination;
    if (!SameSize(src, dst)) return E_FAIL;
    if (AllowsFastForms()) {
        for (SameSizeForm form : SAME_SIZE_FORMS) {
            if (form(src, dst)) return S_OK;
        }
    }

    std::unique_ptr<ColorF[]> row(new (std::nothrow) ColorF[dst.width]);
    if (!row) return E_OUTOFMEMORY;
    for (uint32_t z = 0; z < dst.depth; ++z) {
        for (uint32_t y = 0; y < dst.height; ++y) {
            src.DecodeRow(y, z, row.get());
            dst.EncodeRow(y, z, row.get());
        }
    }
    return S_OK;
}

// FILTER_NONE at differing sizes. The work row is as wide as the wider side and only the first
// source-width entries are ever written, so destination columns beyond the source stay 0.0;
// rows and slices beyond the source get the blank row. Source pixels beyond the destination are
// not used.
HRESULT SurfaceBlitter::CopyUnfiltered() {
    if (FilterType(filter) != FILTER_NONE) return E_FAIL;
    PixelCodec& src = *source;
    PixelCodec& dst = *destination;

    const uint32_t workWidth = std::max(src.width, dst.width);
    const uint32_t copiedHeight = std::min(src.height, dst.height);
    const uint32_t copiedDepth = std::min(src.depth, dst.depth);

    std::unique_ptr<ColorF[]> work(NewBlankRow(workWidth));
    if (!work) return E_OUTOFMEMORY;
    std::unique_ptr<ColorF[]> blank(NewBlankRow(dst.width));
    if (!blank) return E_OUTOFMEMORY;

    for (uint32_t z = 0; z < copiedDepth; ++z) {
        for (uint32_t y = 0; y < copiedHeight; ++y) {
            src.DecodeRow(y, z, work.get());
            dst.EncodeRow(y, z, work.get());
        }
        for (uint32_t y = copiedHeight; y < dst.height; ++y) dst.EncodeRow(y, z, blank.get());
    }
    for (uint32_t z = copiedDepth; z < dst.depth; ++z) {
        for (uint32_t y = 0; y < dst.height; ++y) dst.EncodeRow(y, z, blank.get());
    }
    return S_OK;
}
