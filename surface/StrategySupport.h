// surface/StrategySupport.h
// Small questions the resampling strategies ask of a codec's box and of the filter word.
#pragma once

#include <cstdint>

#include "pixel/PixelCodec.h"

// A box with no pixels.
inline bool IsEmpty(const PixelCodec& codec) {
    return codec.width == 0 || codec.height == 0 || codec.depth == 0;
}

// Whether an axis wraps: its clamp flag (FILTER_CLAMP_U, _V or _W) is not set in the filter word.
inline bool Wraps(uint32_t filter, uint32_t clampFlag) {
    return (filter & clampFlag) == 0;
}
