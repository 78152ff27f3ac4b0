// pixel/DxtCodec.cpp
// DxtCodec: rows of a DXT1 to DXT5 box served from a cache of one block row (four float rows
// covering the box widened to whole blocks), decoded on entry and compressed back on leaving.
// The block routines are in DxtDecoders.cpp and DxtEncoders.cpp.
#include "pixel/DxtCodec.h"

#include <bit>
#include <new>

#include "pixel/CodecRows.h"
#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoders.h"

namespace {

constexpr float WRITE_BACK_THRESHOLD = 0.5f;  // write-back rounds and never dithers

// The box's right edge rounded up to a multiple of 4; 0 when that does not fit 32 bits.
uint32_t AlignedRight(const D3DBOX& box) {
    const uint64_t rounded = (uint64_t(box.Right) + 3) & ~uint64_t(3);
    return rounded > 0xFFFFFFFFu ? 0 : uint32_t(rounded);
}

// 1 pixel: mask 0; 2 pixels: mask 1; larger: 3 (no replication).
uint32_t ReplicateMask(uint32_t size) {
    return size == 1 ? 0 : (size == 2 ? 1 : 3);
}

uint32_t Quantize255(float c) {
    const float scaled = c * 255.0f;
    const float v = scaled + WRITE_BACK_THRESHOLD;
    return uint32_t(int32_t(v));
}

// Values outside [0, 1] would carry into the neighbouring channel of the packed pixel (or make
// the float-to-integer conversion undefined); NaN becomes 0. Values inside are left unchanged.
float ClampUnit(float c) {
    if (!(c >= 0.0f)) return 0.0f;
    if (c > 1.0f) return 1.0f;
    return c;
}

}  // namespace

DxtCodec::DxtCodec(const PixelRegion& region)
    : PixelCodec(region, 0, CODEC_CLASS_COLOR),
      alignedLeft(box.Left & ~3u),
      cachedRowBegin(0),
      alignedRight(AlignedRight(box)),
      cachedRowEnd(0),
      cachedSliceBegin(0),
      cachedSliceEnd(0),
      alignedWidth(alignedRight - alignedLeft),
      dirty(0),
      buffersValid(1),
      replicate(0),
      xMask(ReplicateMask(region.bounds.Right)),
      yMask(ReplicateMask(region.bounds.Bottom)),
      furthestBlockRow(0) {
    replicate = (xMask != 3 || yMask != 3) ? 1 : 0;
    // An inverted box, or one whose right edge cannot be rounded up to a whole block in 32 bits,
    // has no cache that could hold its rows: it is handled as a failed allocation.
    if (box.Right < box.Left || alignedRight < box.Right) {
        alignedRight = alignedLeft;
        alignedWidth = 0;
        buffersValid = 0;
        return;
    }
    // Zero-filled: a block row compressed before all of its rows were written (filters that
    // finish rows out of order) must not carry indeterminate values into the blocks.
    for (ColorF*& buffer : rowBuffers) {
        buffer = new (std::nothrow) ColorF[alignedWidth]();
        if (!buffer) buffersValid = 0;
    }
}

DxtCodec::~DxtCodec() {
    WriteBackBlockRow();
    for (ColorF* buffer : rowBuffers) delete[] buffer;
}

uint8_t* DxtCodec::BlockAddress(uint32_t row, uint32_t slice, uint32_t column) const {
    return pixels + size_t(slice) * slicePitch + size_t(row / 4) * rowPitch +
           size_t(column / 4) * LayoutOf(format).bytes;
}

HRESULT DxtCodec::LoadBlockRow(uint32_t row, uint32_t slice, bool read) {
    if (!buffersValid) return E_OUTOFMEMORY;
    if (cachedRowBegin <= row && row < cachedRowEnd && cachedSliceBegin <= slice &&
        slice < cachedSliceEnd) {
        return S_OK;
    }
    WriteBackBlockRow();

    cachedRowBegin = row & ~3u;
    cachedRowEnd = cachedRowBegin + 4;
    cachedSliceBegin = slice;
    cachedSliceEnd = slice + 1;

    // A new block row wholly inside the box is about to be overwritten row by row, so its stored
    // blocks need not be read; one entered before (behind furthestBlockRow) is merged instead.
    const bool partlyOutsideBox = cachedRowBegin < box.Top || cachedRowEnd > box.Bottom;
    const bool revisited = cachedRowBegin < furthestBlockRow;
    if (cachedRowBegin >= furthestBlockRow) furthestBlockRow = cachedRowBegin;
    if (!read && !revisited && !partlyOutsideBox) return S_OK;

    const bool premultiplied = LayoutOf(format).premultiplied;
    for (uint32_t bx = alignedLeft; bx < alignedRight; bx += 4) {
        const uint8_t* block = BlockAddress(row, slice, bx);
        uint32_t packed[16];
        if (format == D3DFMT_DXT1) {
            DecodeColorBlock(block, packed);
        } else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
            DecodeExplicitAlphaBlock(block, packed);
        } else {
            DecodeInterpolatedAlphaBlock(block, packed);
        }
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t c = 0; c < 4; ++c) {
                const uint32_t p = packed[4 * r + c];
                ColorF v = {float((p >> 16) & 255) * RECIP_255, float((p >> 8) & 255) * RECIP_255,
                            float(p & 255) * RECIP_255, float(p >> 24) * RECIP_255};
                if (premultiplied) {
                    if (v.a == 0.0f) {
                        v.r = v.g = v.b = 0.0f;
                    } else if (v.a < 1.0f) {
                        v.r = v.r < v.a ? v.r / v.a : 1.0f;
                        v.g = v.g < v.a ? v.g / v.a : 1.0f;
                        v.b = v.b < v.a ? v.b / v.a : 1.0f;
                    }
                }
                rowBuffers[r][bx - alignedLeft + c] = v;
            }
        }
    }
    return S_OK;
}

void DxtCodec::WriteBackBlockRow() {
    if (!dirty || !buffersValid) return;
    const bool premultiplied = LayoutOf(format).premultiplied;
    // Blocks are compressed eight at a time, consecutive in the block row.
    constexpr uint32_t BATCH = 8;
    void (*const encodeBlocks)(uint32_t(*)[16], uint32_t, uint8_t*) =
        format == D3DFMT_DXT1                            ? EncodeDxt1Blocks
        : format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ? EncodeExplicitAlphaBlocks
                                                         : EncodeInterpolatedAlphaBlocks;
    uint32_t packed[BATCH][16];
    uint32_t batched = 0;
    uint8_t* batchStart = nullptr;
    for (uint32_t bx = alignedLeft; bx < alignedRight; bx += 4) {
        uint32_t* pixels = packed[batched];
        for (uint32_t r = 0; r < 4; ++r) {
            const ColorF* row = rowBuffers[r] + (bx - alignedLeft);
            for (uint32_t c = 0; c < 4; ++c) {
                const ColorF& v = row[c];
                uint32_t red, green, blue;
                if (premultiplied) {
                    red = Quantize255(v.r * v.a);
                    green = Quantize255(v.g * v.a);
                    blue = Quantize255(v.b * v.a);
                } else {
                    red = Quantize255(v.r);
                    green = Quantize255(v.g);
                    blue = Quantize255(v.b);
                }
                const uint32_t alpha = Quantize255(v.a);
                pixels[4 * r + c] = (alpha << 24) | (red << 16) | (green << 8) | blue;
            }
        }
        if (replicate) {
            // Sources (r & yMask, c & xMask) map to themselves, so copying in place in
            // increasing order never reads a pixel already overwritten.
            for (uint32_t r = 0; r < 4; ++r) {
                for (uint32_t c = 0; c < 4; ++c) {
                    pixels[4 * r + c] = pixels[4 * (r & yMask) + (c & xMask)];
                }
            }
        }
        if (batched == 0) batchStart = BlockAddress(cachedRowBegin, cachedSliceBegin, bx);
        if (++batched == BATCH) {
            encodeBlocks(packed, batched, batchStart);
            batched = 0;
        }
    }
    if (batched != 0) encodeBlocks(packed, batched, batchStart);
    dirty = 0;
}

void DxtCodec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    const uint32_t row = y + box.Top;
    if (FAILED(LoadBlockRow(row, z + box.Front, true))) return;
    const ColorF* from = rowBuffers[row - cachedRowBegin] + (box.Left - alignedLeft);
    for (uint32_t x = 0; x < width; ++x) out[x] = from[x];
    ApplyColorKey(out);
}

void DxtCodec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    const uint32_t row = y + box.Top;
    if (FAILED(LoadBlockRow(row, z + box.Front, alignedWidth != width))) return;
    ColorF* to = rowBuffers[row - cachedRowBegin] + (box.Left - alignedLeft);
    for (uint32_t x = 0; x < width; ++x) {
        to[x] = {ClampUnit(in[x].r), ClampUnit(in[x].g), ClampUnit(in[x].b), ClampUnit(in[x].a)};
    }
    dirty = 1;
}
