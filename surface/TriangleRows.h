// surface/TriangleRows.h
// The inner work of the triangle surface filter, behind one signature chosen once per call: one
// decoded source row added into destination rows' accumulators with each row's vertical weight.
// The plain form scatters source column by source column through the horizontal weight table;
// the gathered forms walk the same pairs per destination column (ColumnGather), so each
// accumulator stays in a register while it receives, in the same order, the same products:
// t = wx * vr, then acc = t * s + acc, channel by channel.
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

// What the row forms of one call share: the horizontal table, its two widths and, for the
// gathered forms, the table gathered per destination column.
struct TriangleAcross {
    const WeightTable* table = nullptr;
    uint32_t sourceWidth = 0;
    uint32_t destinationWidth = 0;
    ColumnGather gather;
};

// One decoded source row into count destination rows' accumulators: out[n] = in[n] + the sum of
// (wx * vr[n]) * row[x] over every pair of the horizontal table, channel by channel, added in the
// scatter's order. in[n] is out[n], or a row of zeros for a row that has received nothing yet
// (so that no accumulator needs zeroing first). Only the scatter takes a row more than once (a
// wrapping axis shorter than the tent can name one twice in an entry), each time after the first
// with in[n] = out[n]; the gathered forms need the rows distinct.
using TriangleRowsForm = void (*)(const TriangleAcross& across, const ColorF* row, uint32_t count,
                                  const float* vr, const ColorF* const* in, ColorF* const* out);

// The plain form and reference: source column by source column, each into every row, each of
// those at every destination column of the column's entry.
void AddRowsScatter(const TriangleAcross& across, const ColorF* row, uint32_t count,
                    const float* vr, const ColorF* const* in, ColorF* const* out);

// The fastest gathered form this processor and the feature mask allow, or the scatter.
TriangleRowsForm ChooseTriangleRows();

// Fills across for table (sourceWidth entries onto destinationWidth columns), with the gather
// when form is not the scatter; false when memory runs out or an entry leaves the destination.
bool BuildTriangleAcross(const WeightTable& table, uint32_t sourceWidth, uint32_t destinationWidth,
                         TriangleRowsForm form, TriangleAcross* across);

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
