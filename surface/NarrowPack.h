// surface/NarrowPack.h
// Same-size conversion from a whole-byte format (R8G8B8, A8R8G8B8, X8R8G8B8, A8) to a packed
// format of 16 bits or fewer (R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4, A8R3G3B2, R3G3B2,
// and L8, A8L8, A4L4) without float rows. Each destination field but luminance is a function of
// one source byte and the pixel's threshold cell, tabulated by running the codecs' own rows over
// synthetic pictures; each table is then fitted by an integer formula, checked against every
// byte, that the AVX2 rows evaluate sixteen pixels at a time. The colour key is tabulated too.
// Luminance weighs three bytes: its level is the encoder's own double-precision sum of the
// decoded channels, which the vector rows evaluate with the same operations in the same order
// (every lane's result is then the plain loop's, IEEE arithmetic being deterministic).
#pragma once

#include <cstdint>

#include "pixel/PixelCodec.h"

// Below this many pixels the float rows are cheaper than deriving the plan.
constexpr uint32_t NARROW_PACK_MINIMUM_PIXELS = 4096;
// From this many destination bytes on (half the last-level cache of a typical processor) the
// rows are stored around the caches.
constexpr uint64_t NARROW_PACK_STREAMING_BYTES = 16u << 20;

// One destination field made from one source byte. Cells are the 16 threshold positions,
// (y & 3) * 4 + ((x + z) & 3).
struct NarrowField {
    uint32_t from;            // the source byte
    uint16_t mask;            // the field's bits in the unit
    uint16_t table[16][256];  // cell, source byte: the field's bits in place
    // The formula: field = (((hi16((v << 8) * multiplier) + offset) >> drop) & mask), where
    // drop puts the top bits of the 16-bit sum at the field's place.
    uint16_t multiplier[16];
    uint16_t offset[16];
    uint32_t drop;
};

// The luminance level of a pixel from red, green and blue bytes: QuantizeLuminance of the
// decoded channels (byte * RECIP_255, checked against the source's decoder for every byte) at
// scale, with the cell's threshold, OR-ed into the unit whole as the encoders do.
struct NarrowLuminance {
    uint32_t from[3];  // the source bytes of red, green and blue
    double scale;      // 255 or 15
    float threshold[16];
};

struct NarrowPackPlan {
    uint32_t sourceBytes;       // per pixel
    uint32_t destinationBytes;  // per pixel: 1 or 2
    uint32_t fieldCount;
    NarrowField fields[4];
    uint16_t constant[16];  // cell: the bits no source byte changes
    bool hasLuminance;      // a luminance destination from a source with red, green and blue
    NarrowLuminance luminance;
    bool fitted;  // every field's formula matches its table
    // The colour key: a pixel whose keyCount bytes keyFrom[i] hold keyByte[i] is stored as
    // keyedUnit[cell] (transparent black encoded). Without hasKey no pixel can equal the key;
    // keyCount 0 with hasKey (no stored channel to compare) keys every pixel.
    bool hasKey;
    uint32_t keyCount;
    uint32_t keyFrom[4];
    uint8_t keyByte[4];
    uint16_t keyedUnit[16];
};

// Fills the plan for this pair, or returns false (plan undefined) when the pair is not covered
// or memory runs out. Uses the destination's thresholds and the source's colour key.
bool BuildNarrowPackPlan(const PixelCodec& source, const PixelCodec& destination,
                         NarrowPackPlan* plan);

// Pixels start to count - 1 of row y of slice z through the tables: the reference loop.
void NarrowPackRowPlain(const NarrowPackPlan& plan, const uint8_t* from, uint8_t* to,
                        uint32_t start, uint32_t count, uint32_t y, uint32_t z);
// Pixels from start on through the formulas, a vector at a time, the last step overlapping the
// one before where the row allows; returns the pixel it stopped at (start without AVX2 or a
// fitted plan). Reads and writes stay inside the rows. With stream the
// stores bypass the caches, pixel start's destination must lie on a 64-byte boundary, and the
// caller fences.
uint32_t NarrowPackRowFast(const NarrowPackPlan& plan, const uint8_t* from, uint8_t* to,
                           uint32_t start, uint32_t count, uint32_t y, uint32_t z, bool stream);

// The whole same-size conversion from the plan, or false, with nothing written, when it does not
// apply: a pair it does not cover, a palette, overlapping memory, a small box, or no memory.
bool ConvertByNarrowPack(const PixelCodec& source, const PixelCodec& destination);
