// gfx/common/Storage.cpp
// Level layouts, lock regions and level copies.
#include "gfx/common/Storage.h"

#include <cstring>

namespace gfxcommon {

namespace {

// Works out where the pixels of a level lie in memory, which regions of it may be locked, and how
// its rows are copied. Sizes in pixels become counts of storage units, then row, slice and level
// sizes in bytes. A chain is built by calling AppendLevelLayout for level 0 upwards with one
// running offset. RegionOffset relies on IsValidRegion having passed, since it only divides and
// multiplies.
uint32_t UnitsCovering(uint32_t pixels, uint32_t unit) {
    // Adding one for a remainder, rather than unit - 1 beforehand, cannot overflow: 10 pixels in
    // units of 4 give 2 + 1 = 3.
    return pixels / unit + (pixels % unit != 0 ? 1 : 0);
}

// A span [start, end) of one axis starts on a unit and ends on one or at the edge.
bool IsValidSpan(uint32_t start, uint32_t end, uint32_t size, uint32_t unit) {
    // start equal to end passes, so an empty span is accepted.
    if (start > end || end > size) return false;
    if (start % unit != 0) return false;
    // With units of 4 on a size of 10, [8, 10) passes because it ends at the edge, while [4, 6) is
    // refused.
    return end % unit == 0 || end == size;
}

}  // namespace

int32_t FindStorageUnitIndex(D3DFORMAT format) {
    for (uint32_t i = 0; i < STORAGE_UNIT_COUNT; ++i) {
        if (STORAGE_UNITS[i].format == format) return int32_t(i);
    }
    return -1;
}

const StorageUnit* FindStorageUnit(D3DFORMAT format) {
    const int32_t index = FindStorageUnitIndex(format);
    return index < 0 ? nullptr : &STORAGE_UNITS[index];
}

// Example: a 10x10 DXT1 level has 3 rows of 3 blocks, so rowBytes is 24, pitch 24 + 8 = 32 and
// slicePitch 32 * 4 = 128.
bool ComputeLevelLayout(const StorageUnit& unit, uint32_t width, uint32_t height, uint32_t depth,
                        uint64_t offset, LevelLayout* out) {
    const uint64_t rowBytes = uint64_t(UnitsCovering(width, unit.width)) * unit.bytes;
    const uint64_t rows = UnitsCovering(height, unit.height);
    // Rows start on 8 bytes and end with ROW_PADDING_BYTES of padding.
    const uint64_t pitch = ((rowBytes + 7) & ~uint64_t(7)) + ROW_PADDING_BYTES;
    const uint64_t slicePitch = pitch * (rows + 1);
    // A product can only wrap 64 bits when one of its factors is already too large for the check
    // below, so a wrapped value is never accepted.
    const uint64_t bytes = slicePitch * depth;
    // Pitches are handed out as INT; keep every figure inside 31 bits.
    if (pitch > 0x7FFFFFFFu || slicePitch > 0x7FFFFFFFu || bytes > 0x7FFFFFFFu) return false;
    *out = LevelLayout{width,
                       height,
                       depth,
                       uint32_t(rowBytes),
                       uint32_t(rows),
                       uint32_t(pitch),
                       uint32_t(slicePitch),
                       offset,
                       bytes};
    return true;
}

// The largest side decides: 8x2x1 goes 8, 4, 2, 1 and has 4 levels.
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

// Pitches are multiples of 8, so an offset that starts at 0 stays on 8 bytes from level to level.
// When the total passes the limit, *offset and *out have already been changed.
bool AppendLevelLayout(const StorageUnit& unit, uint32_t width, uint32_t height, uint32_t depth,
                       uint32_t level, uint64_t* offset, LevelLayout* out) {
    if (!ComputeLevelLayout(unit, LevelSize(width, level), LevelSize(height, level),
                            LevelSize(depth, level), *offset, out)) {
        return false;
    }
    *offset += out->bytes;
    return *offset <= MAX_RESOURCE_BYTES;
}

bool SettleLevelCount(uint32_t width, uint32_t height, uint32_t depth, uint32_t* levels) {
    const uint32_t full = FullChainLength(width, height, depth);
    if (*levels == 0) *levels = full;
    return *levels <= full;
}

uint32_t LevelSize(uint32_t size, uint32_t level) {
    // Shifting 32 bits by 32 or more is undefined, so such levels count as 0 and become 1 below. A
    // size of 5 gives 5, 2, 1, 1.
    const uint32_t halved = level < 32 ? size >> level : 0;
    return halved ? halved : 1;
}

bool IsValidRegion(const StorageUnit& unit, const LevelLayout& level, const Region& region) {
    // Units span width and height only, so any slice may start or end a region.
    return IsValidSpan(region.left, region.right, level.width, unit.width) &&
           IsValidSpan(region.top, region.bottom, level.height, unit.height) &&
           IsValidSpan(region.front, region.back, level.depth, 1);
}

// In the 10x10 DXT1 level, left 4 and top 8 give 2 * 32 + 1 * 8 = 72.
uint64_t RegionOffset(const StorageUnit& unit, const LevelLayout& level, const Region& region) {
    return uint64_t(region.front) * level.slicePitch +
           uint64_t(region.top / unit.height) * level.pitch +
           uint64_t(region.left / unit.width) * unit.bytes;
}

bool RegionOfRect(const RECT& rect, Region* out) {
    // Checked before the casts, which would turn -1 into 4294967295. Inverted rectangles pass here
    // and are left to IsValidRegion.
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0) return false;
    *out = Region{uint32_t(rect.left),  uint32_t(rect.top),    0,
                  uint32_t(rect.right), uint32_t(rect.bottom), 1};
    return true;
}

Region RegionOfBox(const D3DBOX& box) {
    return Region{box.Left, box.Top, box.Front, box.Right, box.Bottom, box.Back};
}

// Both pointers are to the start of the level, as layout.offset is not added, and the two levels
// must not overlap because of memcpy.
void CopyLevelRows(const LevelLayout& layout, const uint8_t* from, uint8_t* to) {
    for (uint32_t z = 0; z < layout.depth; ++z) {
        for (uint32_t row = 0; row < layout.rows; ++row) {
            const uint64_t at = uint64_t(z) * layout.slicePitch + uint64_t(row) * layout.pitch;
            std::memcpy(to + at, from + at, layout.rowBytes);
        }
    }
}

}  // namespace gfxcommon
