// pixel/DxtEncoders.cpp
// The DXT block kinds assembled from their halves: the alpha halves of DxtAlphaBlocks.cpp and
// the colour fit of DxtColorFit.cpp, one block at a time or, in the batch entries, through the
// AVX2 colour fit of DxtColorFitAvx2.cpp where the processor has it.
#include "pixel/DxtEncoders.h"

#include "pixel/DxtAlphaBlocks.h"
#include "pixel/DxtColorFit.h"
#include "pixel/DxtColorFitAvx2.h"
#include "pixel/DxtEncoderForms.h"

namespace {

constexpr uint32_t DXT1_BLOCK_BYTES = 8;
constexpr uint32_t ALPHA_BLOCK_BYTES = 16;
constexpr uint32_t ALPHA_HALF_BYTES = 8;  // the colour half follows the alpha half

using AlphaHalf = void (*)(const uint32_t* pixels, uint8_t* block);
using OneBlock = void (*)(uint32_t* pixels, uint8_t* block);

// Each alpha half, then the colour halves of the batch together.
bool EncodeAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks,
                           AlphaHalf alphaHalf) {
    if (!EncodeColorHalvesAvx2(pixels, count, false, blocks + ALPHA_HALF_BYTES,
                               ALPHA_BLOCK_BYTES)) {
        return false;
    }
    for (uint32_t b = 0; b < count; ++b) alphaHalf(pixels[b], blocks + ALPHA_BLOCK_BYTES * b);
    return true;
}

void EncodeEachBlock(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks, uint32_t blockBytes,
                     OneBlock one) {
    for (uint32_t b = 0; b < count; ++b) one(pixels[b], blocks + blockBytes * b);
}

}  // namespace

void EncodeDxt1Block(uint32_t* pixels, uint8_t* block) {
    uint32_t low, high;
    KeyTransparentPixels(pixels, &low, &high);
    EncodeColorBlock(pixels, block, low, high);
}

void EncodeExplicitAlphaBlock(uint32_t* pixels, uint8_t* block) {
    ExplicitAlphaHalf(pixels, block);
    EncodeOpaqueColorBlock(pixels, block + ALPHA_HALF_BYTES);
}

void EncodeInterpolatedAlphaBlock(uint32_t* pixels, uint8_t* block) {
    InterpolatedAlphaHalf(pixels, block);
    EncodeOpaqueColorBlock(pixels, block + ALPHA_HALF_BYTES);
}

bool EncodeDxt1BlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    return EncodeColorHalvesAvx2(pixels, count, true, blocks, DXT1_BLOCK_BYTES);
}

bool EncodeExplicitAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    return EncodeAlphaBlocksAvx2(pixels, count, blocks, ExplicitAlphaHalf);
}

bool EncodeInterpolatedAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    return EncodeAlphaBlocksAvx2(pixels, count, blocks, InterpolatedAlphaHalf);
}

void EncodeDxt1Blocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    if (EncodeDxt1BlocksAvx2(pixels, count, blocks)) return;
    EncodeEachBlock(pixels, count, blocks, DXT1_BLOCK_BYTES, EncodeDxt1Block);
}

void EncodeExplicitAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    if (EncodeExplicitAlphaBlocksAvx2(pixels, count, blocks)) return;
    EncodeEachBlock(pixels, count, blocks, ALPHA_BLOCK_BYTES, EncodeExplicitAlphaBlock);
}

void EncodeInterpolatedAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    if (EncodeInterpolatedAlphaBlocksAvx2(pixels, count, blocks)) return;
    EncodeEachBlock(pixels, count, blocks, ALPHA_BLOCK_BYTES, EncodeInterpolatedAlphaBlock);
}
