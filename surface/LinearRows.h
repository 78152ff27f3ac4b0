// surface/LinearRows.h
// The bilinear surface filter as a row loop over two passes chosen once per call: across turns
// source row r into four floats per destination column, h = w0 * p[i0] + w1 * p[i1]; down turns
// two such rows into destination row j, out = wy0 * h0 + wy1 * h1, and stores it. The plain
// passes decode and encode through the codecs; the vector passes of LinearRowsFast.h take their
// place where they apply, with the same bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "pixel/PackedLayouts.h"
#include "pixel/PixelCodec.h"
#include "surface/ResampleTables.h"

struct LinearRowContext;

// Fills h (four floats per destination column, padded to a multiple of four columns) from
// source row r. ahead, when not negative, is a row a later call will need, which a pass may
// fetch meanwhile.
using LinearAcross = void (*)(const LinearRowContext& rows, uint32_t r, int64_t ahead, float* h);
// Writes destination row j from two rows filled across.
using LinearDown = void (*)(LinearRowContext& rows, uint32_t j, const float* h0, const float* h1,
                            float wy0, float wy1);

// The rows and passes of one call. The vector passes keep their tables here too.
struct LinearRowContext {
    PixelCodec* source = nullptr;
    PixelCodec* destination = nullptr;
    const LinearTap* u = nullptr;
    uint32_t width = 0;  // destination columns
    LinearAcross across = nullptr;
    LinearDown down = nullptr;

    std::unique_ptr<float[]> filtered[2];  // two rows filled across
    int64_t filteredRow[2] = {-1, -1};
    std::unique_ptr<ColorF[]> out;      // a destination row before it is encoded
    std::unique_ptr<ColorF[]> decoded;  // a decoded source row, for the plain pass across

    // The vector passes: byte offsets of each column's two source pixels, their weights four
    // times each, how a source pixel becomes floats, and the layout of a destination the pass
    // down stores itself (null: it goes through the encoder).
    std::unique_ptr<int32_t[]> index0, index1;
    std::unique_ptr<float[]> weight0, weight1;
    uint8_t byteOf[4] = {};
    float factor[4] = {};
    float missing[4] = {};
    const PackedLayout* stored = nullptr;

    // Columns rounded up to whole vectors of four.
    size_t PaddedWidth() const { return (size_t(width) + 3) & ~size_t(3); }
};

// x0 * p[c0] + x1 * p[c1], channel by channel.
inline ColorF Blend(const LinearTap& tap, const ColorF* p) {
    const ColorF& a = p[tap.index0];
    const ColorF& b = p[tap.index1];
    ColorF out;
    out.r = tap.weight0 * a.r + tap.weight1 * b.r;
    out.g = tap.weight0 * a.g + tap.weight1 * b.g;
    out.b = tap.weight0 * a.b + tap.weight1 * b.b;
    out.a = tap.weight0 * a.a + tap.weight1 * b.a;
    return out;
}

// w0 * p + w1 * q, channel by channel.
inline ColorF Mix(float w0, const ColorF& p, float w1, const ColorF& q) {
    return {w0 * p.r + w1 * q.r, w0 * p.g + w1 * q.g, w0 * p.b + w1 * q.b, w0 * p.a + w1 * q.a};
}

// Sets up rows for one call with the plain passes; false when memory runs out.
bool PrepareLinearRows(PixelCodec& source, PixelCodec& destination, const LinearTap* u,
                       LinearRowContext* rows);

// Writes every destination row from taps v through the chosen passes, a source row filled
// across once while consecutive destination rows use it.
void FilterLinearRows(LinearRowContext& rows, const LinearTap* v);
