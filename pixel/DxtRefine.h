// pixel/DxtRefine.h
// The refined DXT block encoders: colour end points improved by least squares against the
// chosen indices, the indices chosen again as the nearest of the colours the block decoder
// produces, for a number of passes; alpha end points tried against the decoder's own levels.
// Integer index choices and sums, so a block gives the same bytes in every form (the plain
// loops, or AVX2 lanes where the processor has them). Nothing allocates.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

// Passes of end-point refinement: a pass solves the end points from the current indices and
// chooses the indices again; the best block met so far is kept. More passes than the high
// setting also try single steps of every R5G6B5 field of either colour end point and the
// neighbours of the alpha end points.
constexpr uint32_t DXT_REFINE_PASSES_HIGH = 2;
constexpr uint32_t DXT_REFINE_PASSES_BEST = 8;

// count blocks of DXT1 to DXT5 (16 packed pixels each, D3DCOLOR, pixel 4r + c, colour
// premultiplied already for DXT2 and DXT4) into consecutive blocks. DXT1 blocks holding a pixel
// with alpha below 128 are keyed as EncodeDxt1Block does. The one choice between the forms.
void EncodeRefinedBlocks(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                         uint32_t passes, uint8_t* blocks);
// The same through the plain loops only.
void EncodeRefinedBlocksPlain(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                              uint32_t passes, uint8_t* blocks);
// The same with the index choices in AVX2 lanes; false, nothing written, without AVX2.
bool EncodeRefinedBlocksAvx2(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                             uint32_t passes, uint8_t* blocks);
