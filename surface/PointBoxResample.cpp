// surface/PointBoxResample.cpp
// ResamplePoint (nearest sample by 16.16 fixed-point steps, each used source row decoded once
// per slice), BoxReduce2D (exact 2:1 halving: integer averagers on packed pixels, else the
// float path) and BoxReduce3D (2x2x2 means).
#include <new>

#include "pixel/FilterWord.h"
#include "surface/PackedAverage.h"
#include "surface/StrategySupport.h"
#include "surface/SurfaceBlitter.h"

namespace {

constexpr float QUARTER = 0.25f;
constexpr float EIGHTH = 0.125f;

// Destination width is half the source width rounded down, or both are 1; the same for heights.
bool IsHalvedInPlane(const PixelCodec& src, const PixelCodec& dst) {
    const bool widths = dst.width == src.width / 2 || (dst.width == 1 && src.width == 1);
    const bool heights = dst.height == src.height / 2 || (dst.height == 1 && src.height == 1);
    return widths && heights;
}

// Both sides colour formats and the plane halved; the depths are the caller's to check.
bool IsBoxHalving(const PixelCodec& src, const PixelCodec& dst) {
    return src.codecClass == CODEC_CLASS_COLOR && dst.codecClass == CODEC_CLASS_COLOR &&
           IsHalvedInPlane(src, dst);
}

// The float rows of one halving: a destination row and count source rows of the source's width.
struct BoxRows {
    std::unique_ptr<ColorF[]> out;
    std::unique_ptr<ColorF[]> in;

    // False when memory runs out.
    bool Allocate(const PixelCodec& src, const PixelCodec& dst, uint32_t count) {
        out.reset(new (std::nothrow) ColorF[dst.width]);
        if (!out) return false;
        in.reset(new (std::nothrow) ColorF[size_t(src.width) * count]);
        return in != nullptr;
    }
};

// Halves the packed pixels of src into dst: destination pixel (i, j) from source rows 2j and
// 2j + 1, columns 2i and 2i + 1. Needs both codecs pixel-addressable in layout's format and a
// source of at least 2x2 that is twice the destination (rounded down).
void AveragePackedRows(const AveragerLayout& layout, const PixelCodec& src, const PixelCodec& dst) {
    for (uint32_t j = 0; j < dst.height; ++j) {
        const uint8_t* upper = src.pixels + size_t(2 * j) * src.rowPitch;
        AverageRow(layout, upper, upper + src.rowPitch, dst.width,
                   dst.pixels + size_t(j) * dst.rowPitch);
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
    if (FilterType(filter) != FILTER_POINT) return E_FAIL;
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
    if (FilterType(filter) != FILTER_BOX) return E_FAIL;
    PixelCodec& src = *source;
    PixelCodec& dst = *destination;
    if (!IsBoxHalving(src, dst) || src.depth != 1 || dst.depth != 1) return E_FAIL;

    if ((filter & FILTER_DITHER) == 0 && !src.hasColorKey && src.format == dst.format &&
        src.width >= 2 && src.height >= 2) {
        const AveragerLayout* layout = FindAverager(src.format);
        if (layout) {
            AveragePackedRows(*layout, src, dst);
            return S_OK;
        }
    }

    const bool twoRows = src.height != 1;
    BoxRows rows;
    if (!rows.Allocate(src, dst, twoRows ? 2 : 1)) return E_OUTOFMEMORY;
    ColorF* dstRow = rows.out.get();
    ColorF* rowA = rows.in.get();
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
        dst.EncodeRow(j, 0, dstRow);
    }
    return S_OK;
}

// FILTER_BOX as an exact 2:1 halving of a volume: each pixel the mean of a 2x2x2 block, summed
// left to right and multiplied by 0.125. A surface (depth 1 to depth 1) never comes here.
HRESULT SurfaceBlitter::BoxReduce3D() {
    if (FilterType(filter) != FILTER_BOX) return E_FAIL;
    PixelCodec& src = *source;
    PixelCodec& dst = *destination;
    if (!IsBoxHalving(src, dst) || dst.depth != src.depth / 2) return E_FAIL;

    const bool twoRows = src.height != 1;
    BoxRows buffers;
    if (!buffers.Allocate(src, dst, twoRows ? 4 : 2)) return E_OUTOFMEMORY;
    ColorF* dstRow = buffers.out.get();
    ColorF* p = buffers.in.get();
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
            dst.EncodeRow(j, k, dstRow);
        }
    }
    return S_OK;
}
