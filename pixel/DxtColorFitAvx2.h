// pixel/DxtColorFitAvx2.h
// The colour halves of a batch of DXT blocks with the colour fit in AVX2 lanes, eight blocks at a
// time; the same bytes as EncodeColorBlock.
#pragma once

#include <cstdint>

// The colour halves of count blocks, blockBytes apart from colours. Keyed (DXT1) blocks take
// transparency from alpha as EncodeDxt1Block does; the others are opaque. May change the pixels.
// False, nothing written, on a processor without AVX2 (or with it masked off).
bool EncodeColorHalvesAvx2(uint32_t (*pixels)[16], uint32_t count, bool keyed, uint8_t* colors,
                           uint32_t blockBytes);
