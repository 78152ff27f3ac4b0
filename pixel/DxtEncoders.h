// pixel/DxtEncoders.h
// The DXT block encoders, per block kind: one block of 16 packed pixels (D3DCOLOR, row-major,
// pixel 4r + c), the plain reference, and one batch entry that chooses the fastest form the
// processor has and writes the same bytes. Every encoder may change the pixels it is given;
// none allocates.
#pragma once

#include <cstdint>

// An 8-byte DXT1 block. Pixels with alpha below 128 become transparent through a key colour.
void EncodeDxt1Block(uint32_t* pixels, uint8_t* block);
// A 16-byte DXT2/DXT3 block: 4-bit alpha per pixel, then an opaque colour half.
void EncodeExplicitAlphaBlock(uint32_t* pixels, uint8_t* block);
// A 16-byte DXT4/DXT5 block: interpolated alpha (eight or six levels), then an opaque colour half.
void EncodeInterpolatedAlphaBlock(uint32_t* pixels, uint8_t* block);

// count blocks from count sets of 16 pixels into consecutive blocks, the bytes of the one-block
// encoder of the kind for each.
void EncodeDxt1Blocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
void EncodeExplicitAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
void EncodeInterpolatedAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
