// surface/PointBoxResample.cpp
// ResamplePoint (nearest sample by 16.16 fixed-point steps, each used source row decoded once
// per slice), BoxReduce2D (exact 2:1 halving: integer averagers on packed pixels, else the
// float path) and BoxReduce3D (2x2x2 means).
#include <new>

#include "surface/SurfaceBlitter.h"

namespace {

constexpr float QUARTER = 0.25f;
constexpr float EIGHTH = 0.125f;

bool IsEmpty(const PixelCodec& codec) {
    return codec.width == 0 || codec.height == 0 || codec.depth == 0;
}

// Destination width is half the source width rounded down, or both are 1; the same for heights.
bool IsHalvedInPlane(const PixelCodec& src, const PixelCodec& dst) {
    const bool widths = dst.width == src.width / 2 || (dst.width == 1 && src.width == 1);
    const bool heights = dst.height == src.height / 2 || (dst.height == 1 && src.height == 1);
    return widths && heights;
}

// One channel of a packed pixel: its lowest bit and its width.
struct Field {
    uint8_t shift;
    uint8_t bits;  // 0: unused slot
};

// A format whose packed pixels can be averaged without decoding. Bits outside the fields are
// written as 0.
struct AveragerLayout {
    D3DFORMAT format;
    uint32_t bytesPerPixel;
    Field fields[4];
};

constexpr AveragerLayout AVERAGER_LAYOUTS[] = {
    {D3DFMT_A8R8G8B8, 4, {{24, 8}, {16, 8}, {8, 8}, {0, 8}}},
    {D3DFMT_X8R8G8B8, 4, {{16, 8}, {8, 8}, {0, 8}, {0, 0}}},
    {D3DFMT_R5G6B5, 2, {{11, 5}, {5, 6}, {0, 5}, {0, 0}}},
    {D3DFMT_X1R5G5B5, 2, {{10, 5}, {5, 5}, {0, 5}, {0, 0}}},
    // A one-bit field's rounded mean, (sum + 2) >> 2, is 1 exactly when two or more are set.
    {D3DFMT_A1R5G5B5, 2, {{15, 1}, {10, 5}, {5, 5}, {0, 5}}},
    {D3DFMT_A4R4G4B4, 2, {{12, 4}, {8, 4}, {4, 4}, {0, 4}}},
    {D3DFMT_R3G3B2, 1, {{5, 3}, {2, 3}, {0, 2}, {0, 0}}},
    {D3DFMT_A8, 1, {{0, 8}, {0, 0}, {0, 0}, {0, 0}}},
    {D3DFMT_A8R3G3B2, 2, {{8, 8}, {5, 3}, {2, 3}, {0, 2}}},
    {D3DFMT_X4R4G4B4, 2, {{8, 4}, {4, 4}, {0, 4}, {0, 0}}},
    {D3DFMT_L8, 1, {{0, 8}, {0, 0}, {0, 0}, {0, 0}}},
    {D3DFMT_A8L8, 2, {{8, 8}, {0, 8}, {0, 0}, {0, 0}}},
    {D3DFMT_A4L4, 1, {{4, 4}, {0, 4}, {0, 0}, {0, 0}}},
};

const AveragerLayout* FindAverager(D3DFORMAT format) {
    for (const AveragerLayout& layout : AVERAGER_LAYOUTS) {
        if (layout.format == format) return &layout;
    }
    return nullptr;
}

uint32_t LoadPixel(const uint8_t* p, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < bytes; ++k) value |= uint32_t(p[k]) << (8 * k);
    return value;
}

void StorePixel(uint8_t* p, uint32_t bytes, uint32_t value) {
    for (uint32_t k = 0; k < bytes; ++k) p[k] = uint8_t(value >> (8 * k));
}

// Each field of the result is the mean of the four fields rounded half up.
uint32_t AveragePixels(const AveragerLayout& layout, uint32_t a, uint32_t b, uint32_t c,
                       uint32_t d) {
    uint32_t result = 0;
    for (const Field& field : layout.fields) {
        if (field.bits == 0) continue;
        const uint32_t mask = (1u << field.bits) - 1;
        const uint32_t sum = ((a >> field.shift) & mask) + ((b >> field.shift) & mask) +
                             ((c >> field.shift) & mask) + ((d >> field.shift) & mask);
        result |= ((sum + 2) >> 2) << field.shift;
    }
    return result;
}

// Halves the packed pixels of src into dst: destination pixel (i, j) from source rows 2j and
// 2j + 1, columns 2i and 2i + 1. Needs both codecs pixel-addressable in layout's format and a
// source of at least 2x2 that is twice the destination (rounded down).
void AveragePackedRows(const AveragerLayout& layout, const PixelCodec& src, const PixelCodec& dst) {
    const uint32_t bpp = layout.bytesPerPixel;
    for (uint32_t j = 0; j < dst.height; ++j) {
        const uint8_t* upper = src.pixels + size_t(2 * j) * src.rowPitch;
        const uint8_t* lower = upper + src.rowPitch;
        uint8_t* out = dst.pixels + size_t(j) * dst.rowPitch;
        for (uint32_t i = 0; i < dst.width; ++i) {
            const size_t left = size_t(2 * i) * bpp;
            const uint32_t a = LoadPixel(upper + left, bpp);
            const uint32_t b = LoadPixel(upper + left + bpp, bpp);
            const uint32_t c = LoadPixel(lower + left, bpp);
            const uint32_t d = LoadPixel(lower + left + bpp, bpp);
            StorePixel(out + size_t(i) * bpp, bpp, AveragePixels(layout, a, b, c, d));
        }
    }
}

ColorF Mean4(const ColorF& a, const ColorF& b, const ColorF& c, const ColorF& d) {
    return {(((a.r + b.r) + c.r) + d.r) * QUARTER, (((a.g + b.g) + c.g) + d.g) * QUARTER,
            (((a.b + b.b) + c.b) + d.b) * QUARTER, (((a.a + b.a) + c.a) + d.a) * QUARTER};
}

// One channel of the mean of a 2x2x2 block held as rows P, Q (row 2j, slices 2k and 2k + 1) and
// R, S (row 2j + 1), summed left to right: P0 + P1 + Q0 + Q1 + R0 + R1 + S0 + S1.
float MeanOfEight(const ColorF* const rows[4], uint32_t c0, uint32_t c1, float ColorF::*channel) {
    float sum = rows[0][c0].*channel;
    sum = sum + rows[0][c1].*channel;
    for (int k = 1; k < 4; ++k) {
        sum = sum + rows[k][c0].*channel;
        sum = sum + rows[k][c1].*channel;
    }
    return sum * EIGHTH;
}

}  // namespace

// FILTER_POINT at any sizes: destination pixel i takes source pixel floor(i * stepX / 65536).
// Positions are kept in 64 bits, which gives the 32-bit results for every source size below
// 65536 and stays right (and inside the source) beyond it. An empty destination is written as
// nothing; an empty source cannot fill a non-empty destination and declines.
HRESULT SurfaceBlitter::ResamplePoint() {
    if ((filter & FILTER_TYPE_MASK) != FILTER_POINT) return E_FAIL;
    PixelCodec& src = *source;
    PixelCodec& dst = *destination;
    if (IsEmpty(dst)) return S_OK;
    if (IsEmpty(src)) return E_FAIL;

    std::unique_ptr<ColorF[]> srcRow(new (std::nothrow) ColorF[src.width]);
    if (!srcRow) return E_OUTOFMEMORY;
    std::unique_ptr<ColorF[]> dstRow(new (std::nothrow) ColorF[dst.width]);
    if (!dstRow) return E_OUTOFMEMORY;

    const uint64_t stepX = (uint64_t(src.width) << 16) / dst.width;
    const uint64_t stepY = (uint64_t(src.height) << 16) / dst.height;
    const uint64_t stepZ = (uint64_t(src.depth) << 16) / dst.depth;

    uint64_t z = 0;
    for (uint32_t k = 0; k < dst.depth; ++k) {
        uint64_t y = 0;
        bool haveRow = false;  // the row cache is forgotten at each slice
        uint64_t cachedRow = 0;
        for (uint32_t j = 0; j < dst.height; ++j) {
            if (!haveRow || (y >> 16) != cachedRow) {
                cachedRow = y >> 16;
                src.DecodeRow(uint32_t(cachedRow), uint32_t(z >> 16), srcRow.get());
                haveRow = true;
            }
            uint64_t x = 0;
            for (uint32_t i = 0; i < dst.width; ++i) {
                dstRow[i] = srcRow[x >> 16];
                x += stepX;
            }
            dst.EncodeRow(j, k, dstRow.get());
            y += stepY;
        }
        z += stepZ;
    }
    return S_OK;
}

// FILTER_BOX as an exact 2:1 halving of a surface. Same format, no dither and no colour key use
// the integer averagers (rounded means of the packed fields); everything else is the float
// mean (((a + b) + c) + d) * 0.25 handed to the destination encoder.
HRESULT SurfaceBlitter::BoxReduce2D() {
    if ((filter & FILTER_TYPE_MASK) != FILTER_BOX) return E_FAIL;
    PixelCodec& src = *source;
    PixelCodec& dst = *destination;
    if (src.codecClass != CODEC_CLASS_COLOR || dst.codecClass != CODEC_CLASS_COLOR) return E_FAIL;
    if (!IsHalvedInPlane(src, dst) || src.depth != 1 || dst.depth != 1) return E_FAIL;

    if ((filter & FILTER_DITHER) == 0 && !src.hasColorKey && src.format == dst.format &&
        src.width >= 2 && src.height >= 2) {
        const AveragerLayout* layout = FindAverager(src.format);
        if (layout) {
            AveragePackedRows(*layout, src, dst);
            return S_OK;
        }
    }

    std::unique_ptr<ColorF[]> dstRow(new (std::nothrow) ColorF[dst.width]);
    if (!dstRow) return E_OUTOFMEMORY;
    const bool twoRows = src.height != 1;
    std::unique_ptr<ColorF[]> srcRows(new (std::nothrow)
                                          ColorF[size_t(src.width) * (twoRows ? 2 : 1)]);
    if (!srcRows) return E_OUTOFMEMORY;
    ColorF* rowA = srcRows.get();
    ColorF* rowB = twoRows ? rowA + src.width : rowA;
    const uint32_t second = src.width == 1 ? 0 : 1;  // a one-pixel-wide source counts twice

    for (uint32_t j = 0; j < dst.height; ++j) {
        src.DecodeRow(2 * j, 0, rowA);
        if (twoRows) src.DecodeRow(2 * j + 1, 0, rowB);
        for (uint32_t i = 0; i < dst.width; ++i) {
            const uint32_t c0 = 2 * i;
            const uint32_t c1 = c0 + second;
            dstRow[i] = Mean4(rowA[c0], rowA[c1], rowB[c0], rowB[c1]);
        }
        dst.EncodeRow(j, 0, dstRow.get());
    }
    return S_OK;
}

// FILTER_BOX as an exact 2:1 halving of a volume: each pixel the mean of a 2x2x2 block, summed
// left to right and multiplied by 0.125. A surface (depth 1 to depth 1) never comes here.
HRESULT SurfaceBlitter::BoxReduce3D() {
    if ((filter & FILTER_TYPE_MASK) != FILTER_BOX) return E_FAIL;
    PixelCodec& src = *source;
    PixelCodec& dst = *destination;
    if (src.codecClass != CODEC_CLASS_COLOR || dst.codecClass != CODEC_CLASS_COLOR) return E_FAIL;
    if (!IsHalvedInPlane(src, dst) || dst.depth != src.depth / 2) return E_FAIL;

    std::unique_ptr<ColorF[]> dstRow(new (std::nothrow) ColorF[dst.width]);
    if (!dstRow) return E_OUTOFMEMORY;
    const bool twoRows = src.height != 1;
    std::unique_ptr<ColorF[]> srcRows(new (std::nothrow)
                                          ColorF[size_t(src.width) * (twoRows ? 4 : 2)]);
    if (!srcRows) return E_OUTOFMEMORY;
    ColorF* p = srcRows.get();
    ColorF* q = p + src.width;
    ColorF* r = twoRows ? q + src.width : p;
    ColorF* s = twoRows ? r + src.width : q;
    const ColorF* const rows[4] = {p, q, r, s};
    const uint32_t second = src.width == 1 ? 0 : 1;

    for (uint32_t k = 0; k < dst.depth; ++k) {
        for (uint32_t j = 0; j < dst.height; ++j) {
            src.DecodeRow(2 * j, 2 * k, p);
            src.DecodeRow(2 * j, 2 * k + 1, q);
            if (twoRows) {
                src.DecodeRow(2 * j + 1, 2 * k, r);
                src.DecodeRow(2 * j + 1, 2 * k + 1, s);
            }
            for (uint32_t i = 0; i < dst.width; ++i) {
                const uint32_t c0 = 2 * i;
                const uint32_t c1 = c0 + second;
                dstRow[i] = {
                    MeanOfEight(rows, c0, c1, &ColorF::r), MeanOfEight(rows, c0, c1, &ColorF::g),
                    MeanOfEight(rows, c0, c1, &ColorF::b), MeanOfEight(rows, c0, c1, &ColorF::a)};
            }
            dst.EncodeRow(j, k, dstRow.get());
        }
    }
    return S_OK;
}
