// surface/ByteShuffle.h
// Same-size conversion between formats whose channels are whole bytes (R8G8B8, A8R8G8B8,
// X8R8G8B8, A8) without float rows: each stored byte is a function of one source byte and the
// pixel's threshold, tabulated by running the codecs' own rows over a synthetic picture. Where
// every table is the identity the rows are a byte shuffle (SSSE3 where the processor has it).
#pragma once

#include <cstdint>

#include "pixel/PixelCodec.h"

// Below this many pixels the float rows are cheaper than deriving the tables.
constexpr uint32_t BYTE_SHUFFLE_MINIMUM_PIXELS = 4096;

// What the float rows make of each destination byte of a pixel. Cells are the 16 threshold
// positions, (y & 3) * 4 + ((x + z) & 3).
struct ByteShufflePlan {
    uint32_t sourceBytes;       // per pixel
    uint32_t destinationBytes;  // per pixel
    int32_t from[4];            // the source byte a destination byte depends on, or -1
    uint8_t table[16][4][256];  // cell, destination byte, source byte: the byte stored
    uint8_t constant[16][4];    // cell, destination byte: the byte stored where from is -1
    bool isShuffle;             // every table the identity, every constant the same in each cell
};

// Fills the plan for this pair, or returns false (plan undefined) when a side is not a whole-byte
// format or memory runs out. Uses the destination's thresholds; colour key and palettes are the
// caller's to exclude.
bool BuildByteShufflePlan(const PixelCodec& source, const PixelCodec& destination,
                          ByteShufflePlan* plan);

// Pixels start to count - 1 of row y of slice z through the tables: the reference loop.
void ShuffleRowPlain(const ByteShufflePlan& plan, const uint8_t* from, uint8_t* to, uint32_t start,
                     uint32_t count, uint32_t y, uint32_t z);
// The first pixels of a row of count as a vector shuffle, for a plan that is a shuffle; returns
// how many it did (0 where there is no vector form). Reads and writes stay inside the rows.
uint32_t ShuffleRowFast(const ByteShufflePlan& plan, const uint8_t* from, uint8_t* to,
                        uint32_t count);

// The whole same-size conversion from the plan, or false, with nothing written, when it does not
// apply: a format it does not cover, a colour key or palette, overlapping memory, a small box,
// or no memory for the plan.
bool ConvertByShuffle(const PixelCodec& source, const PixelCodec& destination);
