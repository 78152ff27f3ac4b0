// gfx/soft/Storage.cpp
// The guard pattern in the padding of every level.
#include "gfx/soft/Storage.h"

#include <cstring>

namespace soft {

// Lays the guard pattern around a level's rows, checks it, puts it back, and hashes what lies
// inside the rows. Both halves work from the same LevelLayout: bytes below rowBytes in a row are
// contents, the rest of the pitch and one further pitch after each slice's last row are padding.
// The check and the hash complement each other, since a stray write into padding leaves the hash
// unchanged and a write into a row leaves the padding check true. A level has to be filled here
// before its first check.
void FillNewLevel(const LevelLayout& level, uint8_t* levelBits) {
    // One pass in address order, each byte written once: rows get the contents fill, everything
    // between and after them the guard pattern. Fresh memory is touched once, not twice.
    uint64_t written = 0;
    for (uint32_t z = 0; z < level.depth; ++z) {
        for (uint32_t row = 0; row < level.rows; ++row) {
            const uint64_t start = uint64_t(z) * level.slicePitch + uint64_t(row) * level.pitch;
            // The gap is unsigned, so rows must ascend without overlapping or the length wraps.
            // With pitch 16 and rowBytes 12, row 1 starts at 16 while written is 12, giving 4
            // guard bytes; the very first row has a gap of 0.
            std::memset(levelBits + written, PADDING_FILL, size_t(start - written));
            std::memset(levelBits + start, CONTENTS_FILL, level.rowBytes);
            written = start + level.rowBytes;
        }
    }
    std::memset(levelBits + written, PADDING_FILL, size_t(level.bytes - written));
}

namespace {

bool AllBytesAre(const uint8_t* p, uint64_t count, uint8_t value) {
    for (uint64_t i = 0; i < count; ++i) {
        if (p[i] != value) return false;
    }
    return true;
}

}  // namespace

bool IsPaddingIntact(const LevelLayout& level, const uint8_t* levelBits) {
    for (uint32_t z = 0; z < level.depth; ++z) {
        const uint8_t* slice = levelBits + uint64_t(z) * level.slicePitch;
        for (uint32_t row = 0; row < level.rows; ++row) {
            const uint8_t* tail = slice + uint64_t(row) * level.pitch + level.rowBytes;
            if (!AllBytesAre(tail, level.pitch - level.rowBytes, PADDING_FILL)) return false;
        }
        // The row just past the slice's last one is guard space too, so slicePitch must cover at
        // least rows + 1 pitches; otherwise this would read the next slice's contents.
        const uint8_t* guardRow = slice + uint64_t(level.rows) * level.pitch;
        if (!AllBytesAre(guardRow, level.pitch, PADDING_FILL)) return false;
    }
    return true;
}

// Touches the same bytes IsPaddingIntact reads, so after this call an earlier stray write is not
// reported again by the next check.
void RestorePadding(const LevelLayout& level, uint8_t* levelBits) {
    for (uint32_t z = 0; z < level.depth; ++z) {
        uint8_t* slice = levelBits + uint64_t(z) * level.slicePitch;
        for (uint32_t row = 0; row < level.rows; ++row) {
            std::memset(slice + uint64_t(row) * level.pitch + level.rowBytes, PADDING_FILL,
                        level.pitch - level.rowBytes);
        }
        std::memset(slice + uint64_t(level.rows) * level.pitch, PADDING_FILL, level.pitch);
    }
}

uint64_t HashLevelContents(const LevelLayout& level, const uint8_t* levelBits) {
    uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
    for (uint32_t z = 0; z < level.depth; ++z) {
        for (uint32_t row = 0; row < level.rows; ++row) {
            const uint8_t* p =
                levelBits + uint64_t(z) * level.slicePitch + uint64_t(row) * level.pitch;
            // Stops at rowBytes, not pitch. Bytes are taken in address order, so two swapped
            // values normally change the result; a level without rows returns the starting
            // constant.
            for (uint32_t i = 0; i < level.rowBytes; ++i) {
                hash ^= p[i];
                hash *= 0x100000001B3u;
            }
        }
    }
    return hash;
}

}  // namespace soft
