// surface/PackedAverage.h
// The integer averagers of the common mip step: 2:1 halving of packed pixels field by field,
// without decoding. One plain row loop is the reference; SSE2, AVX2 and AVX-512 forms of it cover
// whole groups of destination pixels and AverageRow chooses among them.
#pragma once

#include <cstdint>

#include "layout/FormatLayouts.h"

// The averagers read a format's row: each distinct present field is averaged on its own (the
// three channels of a luminance level are one field) and bits outside the fields are written as 0.
using AveragerLayout = FormatLayout;

// The row of a format with an integer averager, or null.
const AveragerLayout* FindAverager(D3DFORMAT format);

// Destination pixel i of one row from source pixels 2i and 2i + 1 of the rows upper and lower:
// each field the mean of the four rounded half up, (sum + 2) >> 2. The source rows hold at least
// 2 * count pixels, out holds count.
void AverageRowPlain(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                     uint32_t count, uint8_t* out);
// The same for the first pixels of the row in groups that fill whole vectors; each returns how
// many destination pixels it wrote (a multiple of its group, 0 for a layout it does not serve).
// SSE2 serves every layout with byte fields or 2-byte pixels; AVX2 and AVX-512 (on a processor
// that has them) the 4-byte pixels with byte fields.
uint32_t AverageRowSse2(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                        uint32_t count, uint8_t* out);
uint32_t AverageRowAvx2(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                        uint32_t count, uint8_t* out);
uint32_t AverageRowAvx512(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                          uint32_t count, uint8_t* out);
// The widest form that serves, then the narrower ones for what is left of the row.
uint32_t AverageRowFast(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                        uint32_t count, uint8_t* out);
// The fast form where it serves, the plain loop for the rest of the row.
void AverageRow(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                uint32_t count, uint8_t* out);
