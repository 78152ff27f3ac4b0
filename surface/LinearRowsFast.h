// surface/LinearRowsFast.h
// The vector passes of the bilinear surface filter from 32-bit sources, without decoded rows:
// each destination column's two source pixels are read and converted where they lie, so only the
// columns the taps reach are touched. Several destination pixels share a vector, each lane doing
// the plain passes' products and sums in their order, so the bytes are those of the plain
// passes; 32-bit destination rows are quantised and stored in the same pass, as their encoder
// does it.
#pragma once

#include <cstdint>

#include "pixel/PixelCodec.h"
#include "surface/LinearRows.h"
#include "surface/ResampleTables.h"

// Below this many destination pixels the plain loop is as fast.
constexpr uint32_t LINEAR_ROWS_MINIMUM_PIXELS = 4096;

// Puts the vector passes into rows (made by PrepareLinearRows) and returns true, or returns false
// with the plain passes left in place when they do not apply: a source other than A8R8G8B8 or
// X8R8G8B8, a colour key, a small box, a processor without AVX2, or no memory.
bool ChooseLinearRowsFast(LinearRowContext* rows);

// The whole filter through the vector passes: writes every destination row from taps u (columns)
// and v (rows) and returns true, or returns false with nothing written where ChooseLinearRowsFast
// declines.
bool ResampleLinearRowsFast(PixelCodec& source, PixelCodec& destination, const LinearTap* u,
                            const LinearTap* v);
