// pixel/DxtEncoders.h
// The DXT block encoders: 16 packed pixels (D3DCOLOR, row-major, pixel 4r + c) into one DXT1,
// DXT2/DXT3 or DXT4/DXT5 block, and the R5G6B5 packing they share with the block decoders.
// Every encoder may change the 16 pixels it is given; none allocates.
#pragma once

#include <cstdint>

// Red, green and blue bytes of a packed pixel (alpha ignored) to R5G6B5, dropping the low bits.
uint16_t PackRgb565(uint32_t color);
// R5G6B5 to a packed pixel with each field widened by repeating its top bits; alpha 0.
uint32_t UnpackRgb565(uint16_t value);

// An 8-byte DXT1 block. Pixels with alpha below 128 become transparent through a key colour.
void EncodeDxt1Block(uint32_t* pixels, uint8_t* block);
// count DXT1 blocks from count sets of 16 pixels, into consecutive 8-byte blocks: the bytes of
// EncodeDxt1Block for each. The one choice between the two forms below.
void EncodeDxt1Blocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
// The same with the colour fits of eight blocks at a time in AVX2 lanes; false, nothing
// written, on a processor without AVX2.
bool EncodeDxt1BlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
// A 16-byte DXT2/DXT3 block: 4-bit alpha per pixel, then an opaque colour half.
void EncodeExplicitAlphaBlock(uint32_t* pixels, uint8_t* block);
// A 16-byte DXT4/DXT5 block: interpolated alpha (eight or six levels), then an opaque colour half.
void EncodeInterpolatedAlphaBlock(uint32_t* pixels, uint8_t* block);
// count 16-byte blocks of either kind into consecutive blocks, as the one-block encoders write
// them, the colour halves fitted as for DXT1 (eight at a time in AVX2 lanes where the processor
// has them: the Avx2 forms return false, nothing written, where it does not).
void EncodeExplicitAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
bool EncodeExplicitAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
void EncodeInterpolatedAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
bool EncodeInterpolatedAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);

// The 8-byte colour half. A pixel whose red, green and blue bytes each lie in
// [transparentLow, transparentHigh] (the RGB parts of two packed pixels) is transparent and
// takes index 3 of a three-colour block; with no transparent pixel the block has four colours.
void EncodeColorBlock(uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                      uint32_t transparentHigh);
// The colour half with no transparent pixel: always a four-colour fit.
void EncodeOpaqueColorBlock(uint32_t* pixels, uint8_t* block);
// One colour for the whole block (colour0 = colour1): pixel 0's, or with transparent pixels
// (bits clear in opaqueMask, bit i for pixel i) the last opaque pixel's, those taking index 3.
void EncodeSolidColorBlock(const uint32_t* pixels, uint32_t opaqueMask, uint8_t* block);
