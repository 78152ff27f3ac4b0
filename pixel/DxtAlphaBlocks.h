// pixel/DxtAlphaBlocks.h
// The alpha halves of 16-byte DXT blocks, the first 8 bytes: explicit 4-bit alpha (DXT2, DXT3)
// and interpolated alpha (DXT4, DXT5). The colour half that follows is the colour fit's.
#pragma once

#include <cstdint>

// The top four bits of each pixel's alpha, pixel 4r + c in bits 4c of the 16-bit word r.
void ExplicitAlphaHalf(const uint32_t* pixels, uint8_t* block);
// Two end points and a 3-bit code per pixel: eight levels between the extremes, or, with both
// 0 and 255 present, six levels between the alphas strictly inside and 0 and 255 kept exact.
void InterpolatedAlphaHalf(const uint32_t* pixels, uint8_t* block);
