// pixel/YuvCodec.h
// YuvCodec: the packed 4:2:2 formats UYVY and YUY2 (one class, their rows telling the byte
// order), in which two neighbouring pixels share one
// pair of colour-difference samples, read and written through a cache of one row of ColorF that
// is converted from the stored pairs on entry and back on a row change or destruction.
#pragma once

#include "pixel/CachedRows.h"
#include "pixel/PixelCodec.h"

class YuvCodec : public PixelCodec, public CachedRows {
public:
    // Base with 0 bits per pixel (the box stays absolute) and the row buffer; when that cannot be
    // allocated buffersValid is false and the codec reads and writes nothing. The byte order is
    // the format's row: the first luma and the chroma of each 16-bit half of a pair.
    explicit YuvCodec(const PixelRegion& region);
    ~YuvCodec() override;

    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override;
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override;
    bool HasBuffers() const override { return buffersValid != 0; }

    ColorF* rowBuffer = nullptr;
    uint32_t lumaShift;
    uint32_t chromaShift;

private:
    HRESULT LoadRow(uint32_t row, uint32_t slice, bool read);
    void WriteBackRow();
    uint8_t* PairRowAddress(uint32_t row, uint32_t slice) const;
};
