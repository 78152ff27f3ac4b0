// gfx/soft/Storage.cpp
// Level layouts, lock regions and the guard pattern in the padding of every level.
#include "gfx/soft/Storage.h"

#include <cstring>

namespace soft {

int32_t FindStorableFormat(D3DFORMAT format) {
    for (uint32_t i = 0; i < STORABLE_FORMAT_COUNT; ++i) {
        if (STORABLE_FORMATS[i].format == format) return int32_t(i);
    }
    return -1;
}

namespace {

uint32_t UnitsCovering(uint32_t pixels, uint32_t unit) {
    return pixels / unit + (pixels % unit != 0 ? 1 : 0);
}

}  // namespace

bool ComputeLevelLayout(const FormatLayout& layout, uint32_t width, uint32_t height, uint32_t depth,
                        uint64_t offset, LevelLayout* out) {
    const uint64_t rowBytes = uint64_t(UnitsCovering(width, layout.blockWidth)) * layout.blockBytes;
    const uint64_t rows = UnitsCovering(height, layout.blockHeight);
    // Rows start on 8 bytes and end with ROW_PADDING_BYTES of guard.
    const uint64_t pitch = ((rowBytes + 7) & ~uint64_t(7)) + ROW_PADDING_BYTES;
    const uint64_t slicePitch = pitch * (rows + 1);
    const uint64_t bytes = slicePitch * depth;
    // Pitches are handed out as INT; keep every figure well inside 31 bits.
    if (pitch > 0x7FFFFFFFu || slicePitch > 0x7FFFFFFFu || bytes > 0x7FFFFFFFu) return false;
    out->width = width;
    out->height = height;
    out->depth = depth;
    out->rowBytes = uint32_t(rowBytes);
    out->rows = uint32_t(rows);
    out->pitch = uint32_t(pitch);
    out->slicePitch = uint32_t(slicePitch);
    out->offset = offset;
    out->bytes = bytes;
    return true;
}

uint32_t FullChainLength(uint32_t width, uint32_t height, uint32_t depth) {
    uint32_t largest = width > height ? width : height;
    if (depth > largest) largest = depth;
    uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

namespace {

// A span [start, end) of one axis starts on a unit and ends on one or at the edge.
bool IsValidSpan(uint32_t start, uint32_t end, uint32_t size, uint32_t unit) {
    if (start > end || end > size) return false;
    if (start % unit != 0) return false;
    return end % unit == 0 || end == size;
}

}  // namespace

bool IsValidLockRegion(const FormatLayout& layout, const LevelLayout& level,
                       const LockRegion& region) {
    return IsValidSpan(region.left, region.right, level.width, layout.blockWidth) &&
           IsValidSpan(region.top, region.bottom, level.height, layout.blockHeight) &&
           IsValidSpan(region.front, region.back, level.depth, 1);
}

uint64_t LockRegionOffset(const FormatLayout& layout, const LevelLayout& level,
                          const LockRegion& region) {
    return uint64_t(region.front) * level.slicePitch +
           uint64_t(region.top / layout.blockHeight) * level.pitch +
           uint64_t(region.left / layout.blockWidth) * layout.blockBytes;
}

void FillNewLevel(const LevelLayout& level, uint8_t* levelBits) {
    // One pass in address order, each byte written once: rows get the contents fill, everything
    // between and after them the guard pattern. Fresh memory is touched once, not twice.
    uint64_t written = 0;
    for (uint32_t z = 0; z < level.depth; ++z) {
        for (uint32_t row = 0; row < level.rows; ++row) {
            const uint64_t start = uint64_t(z) * level.slicePitch + uint64_t(row) * level.pitch;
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
        const uint8_t* guardRow = slice + uint64_t(level.rows) * level.pitch;
        if (!AllBytesAre(guardRow, level.pitch, PADDING_FILL)) return false;
    }
    return true;
}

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
            for (uint32_t i = 0; i < level.rowBytes; ++i) {
                hash ^= p[i];
                hash *= 0x100000001B3u;
            }
        }
    }
    return hash;
}

}  // namespace soft
