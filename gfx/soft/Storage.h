// gfx/soft/Storage.h
// How the runtime stores each format (the layout every runtime shares, gfx/common/Storage.h) and
// the guard pattern it keeps in the padding of every level to catch writes outside a lock. The
// objects that hand out locks are in Resources.cpp.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"
#include "gfx/common/Storage.h"

namespace soft {

// The storage units, level layouts and lock regions are those of every runtime.
using gfxcommon::ComputeLevelLayout;
using gfxcommon::LevelLayout;
using gfxcommon::Region;
using gfxcommon::StorageUnit;
// The storable formats in one fixed order; a FormatSet bit is an index into it.
inline constexpr const auto& STORABLE_FORMATS = gfxcommon::STORAGE_UNITS;
constexpr uint32_t STORABLE_FORMAT_COUNT = gfxcommon::STORAGE_UNIT_COUNT;

// Index into STORABLE_FORMATS, or -1 for a format the runtime cannot store.
inline int32_t FindStorableFormat(D3DFORMAT format) {
    return gfxcommon::FindStorageUnitIndex(format);
}

constexpr uint8_t PADDING_FILL = 0xFD;   // the guard pattern checked at every unlock
constexpr uint8_t CONTENTS_FILL = 0xCD;  // what a level holds before anything is written

// Fills a new level: contents with CONTENTS_FILL, padding with PADDING_FILL.
void FillNewLevel(const LevelLayout& level, uint8_t* levelBits);
// True when every padding byte of the level still holds PADDING_FILL.
bool IsPaddingIntact(const LevelLayout& level, const uint8_t* levelBits);
// Writes PADDING_FILL into every padding byte again, leaving the contents alone.
void RestorePadding(const LevelLayout& level, uint8_t* levelBits);
// A hash of the level's contents (padding excluded), to catch writes through read-only locks.
uint64_t HashLevelContents(const LevelLayout& level, const uint8_t* levelBits);

}  // namespace soft
