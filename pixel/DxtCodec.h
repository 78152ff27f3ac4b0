// pixel/DxtCodec.h
// DxtCodec: DXT1 to DXT5 surfaces read and written row by row through a cache of one block row
// (four rows of ColorF), compressed back when another block row is entered or on destruction.
#pragma once

#include "pixel/PixelCodec.h"

class DxtCodec : public PixelCodec {
public:
    explicit DxtCodec(const PixelRegion& region);
    ~DxtCodec() override;

    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
    bool HasBuffers() const override { return buffersValid != 0; }

    ColorF* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t alignedLeft;
    uint32_t cachedRowBegin;
    uint32_t alignedRight;
    uint32_t cachedRowEnd;
    uint32_t cachedSliceBegin;
    uint32_t cachedSliceEnd;
    uint32_t alignedWidth;
    uint32_t dirty;
    uint32_t buffersValid;
    uint32_t replicate;
    uint32_t xMask;
    uint32_t yMask;
    uint32_t furthestBlockRow;

private:
    // Makes the block row of (row, slice) the cached one, writing back the previous one first;
    // reads its stored blocks when read is set or when the rows will not all be overwritten.
    // E_OUTOFMEMORY when the buffers are missing.
    HRESULT LoadBlockRow(uint32_t row, uint32_t slice, bool read);
    // Compresses a dirty cache into its blocks; nothing when clean or without buffers.
    void WriteBackBlockRow();
    // The stored block of pixel column `column` in the block row of `row`, slice `slice`.
    uint8_t* BlockAddress(uint32_t row, uint32_t slice, uint32_t column) const;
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
