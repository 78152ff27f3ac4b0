// pixel/DxtCodec.cpp
// Placeholder until the block codec lands: no buffers, so rows are neither read nor written.
#include "pixel/DxtCodec.h"

DxtCodec::DxtCodec(const PixelRegion& region) : PixelCodec(region, 0, CODEC_CLASS_COLOR) {
    buffersValid = 0;
    dirty = 0;
}
DxtCodec::~DxtCodec() = default;
void DxtCodec::DecodeRow(uint32_t, uint32_t, ColorF*) {}
void DxtCodec::EncodeRow(uint32_t, uint32_t, const ColorF*) {}
