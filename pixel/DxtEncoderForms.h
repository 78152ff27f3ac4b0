// pixel/DxtEncoderForms.h
// The wide forms behind the batch entries of DxtEncoders.h, named so that tests can run each
// against the one-block encoders: the colour fits of eight blocks at a time in AVX2 lanes.
#pragma once

#include <cstdint>

// The batch entries' bytes; false, nothing written, on a processor without AVX2 (or with it
// masked off).
bool EncodeDxt1BlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
bool EncodeExplicitAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
bool EncodeInterpolatedAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks);
