// pixel/DxtDecoders.h
// The DXT block decoders: one block's bytes into 16 packed pixels (D3DCOLOR, row-major, pixel
// 4r + c). They read exactly one block (8 bytes for the colour half, 16 with alpha).
#pragma once

#include <cstdint>

// An 8-byte colour block (all of DXT1, the second half of DXT2 to DXT5). Four colours when
// colour0 > colour1, else three and transparent black at index 3.
void DecodeColorBlock(const uint8_t* block, uint32_t* pixels);
// A 16-byte DXT2/DXT3 block: the colour half, alpha from the 4-bit values.
void DecodeExplicitAlphaBlock(const uint8_t* block, uint32_t* pixels);
// The eight alpha levels of a DXT4/DXT5 alpha half from its end points (codes 0 to 7): six
// between them when a0 > a1, else four between them and then 0 and 255.
void AlphaLevels(uint32_t a0, uint32_t a1, uint32_t* levels);
// A 16-byte DXT4/DXT5 block: the colour half, alpha from the eight- or six-level table.
void DecodeInterpolatedAlphaBlock(const uint8_t* block, uint32_t* pixels);
