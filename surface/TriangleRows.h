// surface/TriangleRows.h
// The fast inner work of the triangle surface filter: one decoded source row added into one
// destination row's accumulators with the row's vertical weight. The plain filter scatters source
// column by source column through the horizontal weight table; this form walks the same pairs
// gathered per destination column (ColumnGather), so each accumulator stays in a register while
// it receives, in the same order, the same products: t = wx * vr, then acc = t * s + acc, channel
// by channel.
#pragma once

#include <cstdint>
#include <memory>

#include "pixel/ColorF.h"
#include "surface/ResampleTables.h"

struct GatherPair {
    uint32_t column;  // source column
    float weight;     // its horizontal weight
};

// For each destination column, the pairs of the horizontal table that feed it, in table order
// (source column, then pair): pairs[start[c]] up to pairs[start[c + 1]].
struct ColumnGather {
    std::unique_ptr<uint32_t[]> start;
    std::unique_ptr<GatherPair[]> pairs;
};

// From a table of sourceWidth entries onto destinationWidth columns; false when memory runs out
// or an entry names a column outside the destination.
bool BuildColumnGather(const WeightTable& table, uint32_t sourceWidth, uint32_t destinationWidth,
                       ColumnGather* out);

// Whether the fast forms serve on this build (x86: SSE2 always, AVX when the processor has it).
bool HasFastTriangleRows();
bool HasAvxTriangleRows();

// For each of count destination rows n (distinct rows): out[n][c] = in[n][c] + the sum over the
// pairs of column c of (wx * vr[n]) * row[x], added in pair order, destination column by
// destination column; in[n] may be out[n], or a zero row for a row that has received nothing yet.
// Bit for bit the plain scatter's. The SSE2 and AVX forms, and the one chosen for this processor.
void AccumulateRowsSse2(const ColumnGather& gather, uint32_t destinationWidth, const ColorF* row,
                        uint32_t count, const float* vr, const ColorF* const* in,
                        ColorF* const* out);
void AccumulateRowsAvx(const ColumnGather& gather, uint32_t destinationWidth, const ColorF* row,
                       uint32_t count, const float* vr, const ColorF* const* in,
                       ColorF* const* out);
void AccumulateRowsFast(const ColumnGather& gather, uint32_t destinationWidth, const ColorF* row,
                        uint32_t count, const float* vr, const ColorF* const* in,
                        ColorF* const* out);
