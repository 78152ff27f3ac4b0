// pixel/FilterWord.h
// Reading a filter word: the filter type it names, whether the conversion engine takes it, and
// the filters a load or a mip generation falls back to when the caller leaves them to the library.
#pragma once

#include "pixel/PixelRegion.h"

constexpr uint32_t FILTER_CLAMP_ALL = FILTER_CLAMP_U | FILTER_CLAMP_V | FILTER_CLAMP_W;

// The filter a word names: its low 16 bits. Every caller reads the type through this one
// function, so a word the conversion engine refuses is never taken for another filter elsewhere.
inline uint32_t FilterType(uint32_t word) {
    return word & FILTER_TYPE_MASK;
}

// What the conversion engine takes: a type from FILTER_NONE to FILTER_BOX and no reserved bit.
inline bool IsValidFilterWord(uint32_t word) {
    const uint32_t type = FilterType(word);
    return type != 0 && type <= FILTER_BOX && (word & FILTER_RESERVED_MASK) == 0;
}

// The filter of a load when the caller passes USE_DEFAULT, by the kind of the source format:
// bump maps are point-sampled, since blending their signed offsets has no meaning, and every
// other format is resampled with the triangle filter; both dither.
uint32_t DefaultFilter(D3DFORMAT sourceFormat);

// The mip filter when the caller passes USE_DEFAULT, by the kind of the top level's format:
// point for bump maps, box for every other format. The default carries no flags.
uint32_t DefaultMipFilter(D3DFORMAT format);
