// pixel/DxtCodec.h
// DxtCodec: DXT1 to DXT5 surfaces read and written row by row through a cache of one block row
// (four rows of ColorF), compressed back when another block row is entered or on destruction.
#pragma once

#include "pixel/CachedRows.h"
#include "pixel/DxtPixelRows.h"
#include "pixel/PixelCodec.h"

// What separates the DXT kinds: their block size, whether colour is stored times alpha, and
// their block routines (one block decoded to 16 packed pixels, a batch of blocks encoded).
struct DxtBlockKind {
    uint32_t blockBytes;
    bool premultiplied;
    void (*decode)(const uint8_t* block, uint32_t* pixels);
    void (*encode)(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
};

class DxtCodec : public PixelCodec, public CachedRows {
public:
    explicit DxtCodec(const PixelRegion& region);
    ~DxtCodec() override;

    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
    bool HasBuffers() const override { return buffersValid != 0; }

    ColorF* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t replicate;
    uint32_t xMask;
    uint32_t yMask;
    uint32_t furthestBlockRow;
    // Set before the first row, for tests: every stored block a block row needs is read on
    // entering it, and the float conversions take the plain loops. The reference for the fast
    // path, which puts off reading a block row entered for writing until a row is read or the
    // block row is written back, and then skips the blocks its written rows wholly cover.
    bool plainRowPath = false;

private:
    enum class CacheUse { Read, Write };

    // Makes the block row of (row, slice) the cached one, writing back the previous one first,
    // with its stored blocks where the cache must merge them: always for reading, and for writing
    // when the box does not cover the block row or it was entered before. E_OUTOFMEMORY when the
    // buffers are missing.
    HRESULT LoadBlockRow(uint32_t row, uint32_t slice, CacheUse use);
    // The put-off read of the cached block row, if any: every cached pixel not written since
    // entering it takes its stored value.
    void ReadPendingBlocks();
    // Widens the stored blocks of the cached block row into the cache, except the pixels of rows
    // in writtenMask (bit r: row cachedRowBegin + r) inside the box's columns.
    void ReadStoredBlocks(uint32_t writtenMask);
    // Compresses a dirty cache into its blocks; nothing when clean or without buffers.
    void WriteBackBlockRow();
    // The stored block of pixel column `column` in the block row of `row`, slice `slice`.
    uint8_t* BlockAddress(uint32_t row, uint32_t slice, uint32_t column) const;
    const DxtPixelKernels& PixelKernels() const;

    DxtBlockKind kind;
    const DxtPixelKernels* wideKernels;  // chosen for the processor on construction
    uint32_t readPending = 0;  // the cached block row's stored blocks are still to be read
    uint32_t writtenRows = 0;  // bit r: row cachedRowBegin + r written since entering
};

class DXT1Codec : public DxtCodec {
public:
    using DxtCodec::DxtCodec;
};
class DXT2Codec : public DxtCodec {
public:
    using DxtCodec::DxtCodec;
};
class DXT3Codec : public DxtCodec {
public:
    using DxtCodec::DxtCodec;
};
class DXT4Codec : public DxtCodec {
public:
    using DxtCodec::DxtCodec;
};
class DXT5Codec : public DxtCodec {
public:
    using DxtCodec::DxtCodec;
};
