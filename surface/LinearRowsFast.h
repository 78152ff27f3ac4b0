// surface/LinearRowsFast.h
// The bilinear surface filter from 32-bit sources without decoded rows: each destination column's
// two source pixels are read and converted where they lie, so only the columns the taps reach
// are touched, and each source row is filtered across once however many destination rows use
// it. Several destination pixels share a vector, each lane doing the plain loop's products and
// sums in its order, so the bytes are those of the plain loop; 32-bit destination rows are
// quantised and stored in the same pass, as their encoder does it.
#pragma once

#include <cstdint>

#include "pixel/PixelCodec.h"
#include "surface/ResampleTables.h"

// Below this many destination pixels the plain loop is as fast.
constexpr uint32_t LINEAR_ROWS_MINIMUM_PIXELS = 4096;

// Writes every destination row from taps u (columns) and v (rows) and returns true, or returns
// false with nothing written when it does not apply: a source other than A8R8G8B8 or X8R8G8B8,
// a colour key, a small box, a processor without AVX2, or no memory.
bool ResampleLinearRowsFast(const PixelCodec& source, PixelCodec& destination, const LinearTap* u,
                            const LinearTap* v);
