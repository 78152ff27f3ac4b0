// pixel/DxtAlphaBlocks.cpp
// The alpha halves of DXT2 to DXT5 blocks from the 16 pixels' alpha bytes. Integer arithmetic
// only, so there is no wider form to keep in step.
#include "pixel/DxtAlphaBlocks.h"

#include "pixel/DxtBlockBytes.h"

void ExplicitAlphaHalf(const uint32_t* pixels, uint8_t* block) {
    for (int r = 0; r < 4; ++r) {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) word |= (pixels[4 * r + c] >> 28) << (4 * c);
        StoreU16(block + 2 * r, word);
    }
}

namespace {

// The two alpha end points of a block and its mode.
struct AlphaEndPoints {
    int32_t a0, a1;
    bool sixLevels;
};

int32_t AlphaOf(uint32_t pixel) {
    return int32_t(pixel >> 24);
}

// The extremes make eight levels; with both 0 and 255 present, the six-level mode keeps those
// exact (codes 6 and 7) and spreads its levels over the alphas between them.
AlphaEndPoints ChooseAlphaEndPoints(const uint32_t* pixels) {
    int32_t minAlpha = 255;
    int32_t maxAlpha = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t a = AlphaOf(pixels[i]);
        if (a < minAlpha) minAlpha = a;
        if (a > maxAlpha) maxAlpha = a;
    }
    if (maxAlpha != 255 || minAlpha != 0) return {maxAlpha, minAlpha, false};
    int32_t lo = 255;
    int32_t hi = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t a = AlphaOf(pixels[i]);
        if (a != 0 && a < lo) lo = a;
        if (a != 255 && a > hi) hi = a;
    }
    if (lo < hi) return {lo, hi, true};
    return {255, 0, false};
}

// The 3-bit code of alpha a: the nearest of the levels between a0 and a1 (a0 != a1), rounded
// half down; in the six-level mode 0 and 255 take their own codes.
uint32_t AlphaCode(const AlphaEndPoints& ends, int32_t a) {
    if (ends.sixLevels && a == 0) return 6;
    if (ends.sixLevels && a == 255) return 7;
    const int32_t range = ends.a0 - ends.a1;  // negative in the six-level mode
    const int32_t half = range >= 0 ? range / 2 : -((1 - range) / 2);  // rounded down
    const int32_t steps = ends.sixLevels ? 5 : 7;
    const int32_t k = ((ends.a0 - a) * steps + half) / range;
    if (k >= steps) return 1;
    if (k >= 1) return uint32_t(k + 1);
    return 0;
}

}  // namespace

void InterpolatedAlphaHalf(const uint32_t* pixels, uint8_t* block) {
    const AlphaEndPoints ends = ChooseAlphaEndPoints(pixels);
    block[0] = uint8_t(ends.a0);
    block[1] = uint8_t(ends.a1);
    uint64_t codes = 0;
    if (ends.a0 != ends.a1) {
        for (int i = 0; i < 16; ++i)
            codes |= uint64_t(AlphaCode(ends, AlphaOf(pixels[i]))) << (3 * i);
    }
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(codes >> (8 * i));
}
