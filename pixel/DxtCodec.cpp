// pixel/DxtCodec.cpp
// DxtCodec: rows of a DXT1 to DXT5 box served from a cache of one block row (four float rows
// covering the box widened to whole blocks), read from the stored blocks where it must merge
// them and compressed back on leaving. The kinds' block routines are in DxtDecoders.cpp and
// DxtEncoders.cpp, the float conversions in DxtPixelRows.cpp.
#include "pixel/DxtCodec.h"

#include <new>

#include "layout/FormatLayouts.h"
#include "pixel/CpuFeatures.h"
#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoders.h"

namespace {

// The block routines of the three block layouts; the sizes come from the format.
constexpr DxtBlockKind COLOR_BLOCKS = {0, false, DecodeColorBlock, EncodeDxt1Blocks};
constexpr DxtBlockKind EXPLICIT_ALPHA_BLOCKS = {0, false, DecodeExplicitAlphaBlock,
                                                EncodeExplicitAlphaBlocks};
constexpr DxtBlockKind INTERPOLATED_ALPHA_BLOCKS = {0, false, DecodeInterpolatedAlphaBlock,
                                                    EncodeInterpolatedAlphaBlocks};

DxtBlockKind ChooseBlockKind(D3DFORMAT format) {
    DxtBlockKind kind = format == D3DFMT_DXT1 ? COLOR_BLOCKS
                        : format == D3DFMT_DXT2 || format == D3DFMT_DXT3
                            ? EXPLICIT_ALPHA_BLOCKS
                            : INTERPOLATED_ALPHA_BLOCKS;
    kind.blockBytes = LayoutOf(format).bytes;
    kind.premultiplied = LayoutOf(format).premultiplied;
    return kind;
}

// The box's right edge rounded up to a multiple of 4; 0 when that does not fit 32 bits.
uint32_t AlignedRight(const D3DBOX& box) {
    const uint64_t rounded = (uint64_t(box.Right) + 3) & ~uint64_t(3);
    return rounded > 0xFFFFFFFFu ? 0 : uint32_t(rounded);
}

// 1 pixel: mask 0; 2 pixels: mask 1; larger: 3 (no replication).
uint32_t ReplicateMask(uint32_t size) {
    return size == 1 ? 0 : (size == 2 ? 1 : 3);
}

constexpr uint32_t ALL_ROWS = 0xF;
constexpr uint32_t BATCH = 8;  // blocks compressed at a time, consecutive in the block row

}  // namespace

DxtCodec::DxtCodec(const PixelRegion& region)
    : PixelCodec(region, 0, CODEC_CLASS_COLOR),
      CachedRows(CachedRowsOver(box.Left & ~3u, AlignedRight(box), 1)),
      replicate(0),
      xMask(ReplicateMask(region.bounds.Right)),
      yMask(ReplicateMask(region.bounds.Bottom)),
      furthestBlockRow(0),
      kind(ChooseBlockKind(format)),
      wideKernels(&ChooseDxtPixelKernels()) {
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

const DxtPixelKernels& DxtCodec::PixelKernels() const {
    return plainRowPath ? PLAIN_DXT_PIXEL_KERNELS : *wideKernels;
}

uint8_t* DxtCodec::BlockAddress(uint32_t row, uint32_t slice, uint32_t column) const {
    return pixels + size_t(slice) * slicePitch + size_t(row / 4) * rowPitch +
           size_t(column / 4) * kind.blockBytes;
}

HRESULT DxtCodec::LoadBlockRow(uint32_t row, uint32_t slice, CacheUse use) {
    if (!buffersValid) return E_OUTOFMEMORY;
    if (cachedRowBegin <= row && row < cachedRowEnd && cachedSliceBegin <= slice &&
        slice < cachedSliceEnd) {
        if (use == CacheUse::Read) ReadPendingBlocks();
        return S_OK;
    }
    WriteBackBlockRow();

    cachedRowBegin = row & ~3u;
    cachedRowEnd = cachedRowBegin + 4;
    cachedSliceBegin = slice;
    cachedSliceEnd = slice + 1;
    readPending = 0;
    writtenRows = 0;

    // A new block row wholly inside the box is about to be overwritten row by row, so its stored
    // blocks need not be read; one entered before (behind furthestBlockRow) is merged instead.
    const bool partlyOutsideBox = cachedRowBegin < box.Top || cachedRowEnd > box.Bottom;
    const bool revisited = cachedRowBegin < furthestBlockRow;
    if (cachedRowBegin >= furthestBlockRow) furthestBlockRow = cachedRowBegin;
    const bool partlyCovered = partlyOutsideBox || revisited || alignedWidth != width;
    if (use == CacheUse::Write && !partlyCovered) return S_OK;
    // The stored blocks do not change until this block row is written back, so for writing
    // they can be read as late as that, and then only where the written rows leave pixels.
    if (use == CacheUse::Write && !plainRowPath) {
        readPending = 1;
        return S_OK;
    }
    ReadStoredBlocks(0);
    return S_OK;
}

void DxtCodec::ReadPendingBlocks() {
    if (!readPending) return;
    readPending = 0;
    ReadStoredBlocks(writtenRows);
}

void DxtCodec::ReadStoredBlocks(uint32_t writtenMask) {
    const DxtPixelKernels& kernels = PixelKernels();
    const uint32_t left = box.Left - alignedLeft;  // the written columns of a written row
    const uint32_t right = left + width;
    for (uint32_t x = 0; x < alignedWidth; x += 4) {
        const bool covered = left <= x && x + 4 <= right;
        if (covered && writtenMask == ALL_ROWS) continue;
        uint32_t packed[16];
        kind.decode(BlockAddress(cachedRowBegin, cachedSliceBegin, alignedLeft + x), packed);
        for (uint32_t r = 0; r < 4; ++r) {
            ColorF* to = rowBuffers[r] + x;
            if (!(writtenMask & (1u << r))) {
                kernels.widen(packed + 4 * r, 4, kind.premultiplied, to);
                continue;
            }
            for (uint32_t c = 0; c < 4; ++c) {
                if (x + c < left || x + c >= right) {
                    kernels.widen(packed + 4 * r + c, 1, kind.premultiplied, to + c);
                }
            }
        }
    }
    if (kernels.feature) NoteWideForm(CpuFeature(kernels.feature));
}

void DxtCodec::WriteBackBlockRow() {
    if (!dirty || !buffersValid) return;
    ReadPendingBlocks();
    const DxtPixelKernels& kernels = PixelKernels();
    uint32_t packed[BATCH][16];
    uint32_t rows[4][4 * BATCH];
    for (uint32_t start = 0; start < alignedWidth; start += 4 * BATCH) {
        const uint32_t columns =
            alignedWidth - start < 4 * BATCH ? alignedWidth - start : 4 * BATCH;
        for (uint32_t r = 0; r < 4; ++r) {
            kernels.round(rowBuffers[r] + start, columns, kind.premultiplied, rows[r]);
        }
        const uint32_t blocks = columns / 4;
        for (uint32_t b = 0; b < blocks; ++b) {
            uint32_t* block = packed[b];
            // Sources (r & yMask, c & xMask) map to themselves, so the masks copy the one or
            // two pixels of a tiny surface across its block.
            for (uint32_t r = 0; r < 4; ++r) {
                for (uint32_t c = 0; c < 4; ++c) {
                    block[4 * r + c] = rows[r & yMask][4 * b + (c & xMask)];
                }
            }
        }
        kind.encode(packed, blocks,
                    BlockAddress(cachedRowBegin, cachedSliceBegin, alignedLeft + start));
    }
    if (kernels.feature) NoteWideForm(CpuFeature(kernels.feature));
    dirty = 0;
}

void DxtCodec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    const uint32_t row = y + box.Top;
    if (FAILED(LoadBlockRow(row, z + box.Front, CacheUse::Read))) return;
    const ColorF* from = rowBuffers[row - cachedRowBegin] + (box.Left - alignedLeft);
    for (uint32_t x = 0; x < width; ++x) out[x] = from[x];
    ApplyColorKey(out);
}

void DxtCodec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    const uint32_t row = y + box.Top;
    if (FAILED(LoadBlockRow(row, z + box.Front, CacheUse::Write))) return;
    ColorF* to = rowBuffers[row - cachedRowBegin] + (box.Left - alignedLeft);
    PixelKernels().clamp(in, width, to);
    writtenRows |= 1u << (row - cachedRowBegin);
    dirty = 1;
}
