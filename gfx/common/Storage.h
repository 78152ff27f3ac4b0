// gfx/common/Storage.h
// How a runtime stores each format in memory (bytes per unit, unit width and height), the layout
// of a level with its padding, the regions a lock may cover and the copy of one level into
// another of the same layout.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace gfxcommon {

// A storage unit: one pixel, a pair of pixels (UYVY, YUY2) or a 4x4 block (DXT).
struct StorageUnit {
    D3DFORMAT format;
    uint8_t bytes;
    uint8_t width;
    uint8_t height;
};

// The storable formats in one fixed order: an index into it names a format in a bit set.
constexpr StorageUnit STORAGE_UNITS[] = {
    {D3DFMT_R8G8B8, 3, 1, 1},    {D3DFMT_A8R8G8B8, 4, 1, 1},    {D3DFMT_X8R8G8B8, 4, 1, 1},
    {D3DFMT_R5G6B5, 2, 1, 1},    {D3DFMT_X1R5G5B5, 2, 1, 1},    {D3DFMT_A1R5G5B5, 2, 1, 1},
    {D3DFMT_A4R4G4B4, 2, 1, 1},  {D3DFMT_R3G3B2, 1, 1, 1},      {D3DFMT_A8, 1, 1, 1},
    {D3DFMT_A8R3G3B2, 2, 1, 1},  {D3DFMT_X4R4G4B4, 2, 1, 1},    {D3DFMT_A8P8, 2, 1, 1},
    {D3DFMT_P8, 1, 1, 1},        {D3DFMT_L8, 1, 1, 1},          {D3DFMT_A8L8, 2, 1, 1},
    {D3DFMT_A4L4, 1, 1, 1},      {D3DFMT_V8U8, 2, 1, 1},        {D3DFMT_L6V5U5, 2, 1, 1},
    {D3DFMT_X8L8V8U8, 4, 1, 1},  {D3DFMT_Q8W8V8U8, 4, 1, 1},    {D3DFMT_V16U16, 4, 1, 1},
    {D3DFMT_W11V11U10, 4, 1, 1}, {D3DFMT_UYVY, 4, 2, 1},        {D3DFMT_YUY2, 4, 2, 1},
    {D3DFMT_DXT1, 8, 4, 4},      {D3DFMT_DXT2, 16, 4, 4},       {D3DFMT_DXT3, 16, 4, 4},
    {D3DFMT_DXT4, 16, 4, 4},     {D3DFMT_DXT5, 16, 4, 4},       {D3DFMT_A2B10G10R10, 4, 1, 1},
    {D3DFMT_G16R16, 4, 1, 1},    {D3DFMT_A2W10V10U10, 4, 1, 1},
};
constexpr uint32_t STORAGE_UNIT_COUNT = sizeof STORAGE_UNITS / sizeof STORAGE_UNITS[0];
static_assert(STORAGE_UNIT_COUNT <= 64);

// Index into STORAGE_UNITS, or -1 for a format that cannot be stored.
int32_t FindStorageUnitIndex(D3DFORMAT format);
// The unit of a storable format, or null.
const StorageUnit* FindStorageUnit(D3DFORMAT format);

// Bytes of padding after each row of units; a slice also ends with one padding row, so pitches
// are never the row size and slice pitches never rows times pitch.
constexpr uint32_t ROW_PADDING_BYTES = 8;

// Where one level lives inside its resource's memory.
struct LevelLayout {
    uint32_t width, height, depth;  // in pixels
    uint32_t rowBytes;              // bytes of one row of units, without padding
    uint32_t rows;                  // rows of units in a slice
    uint32_t pitch;                 // bytes from one row of units to the next
    uint32_t slicePitch;            // bytes from one slice to the next
    uint64_t offset;                // from the start of the resource's memory
    uint64_t bytes;                 // slicePitch x depth
};

// Lays out a level of the given size at offset. False when a size does not fit 31 bits.
bool ComputeLevelLayout(const StorageUnit& unit, uint32_t width, uint32_t height, uint32_t depth,
                        uint64_t offset, LevelLayout* out);
// Number of levels of a full chain: halving (rounding down, never below 1) until every size is 1.
uint32_t FullChainLength(uint32_t width, uint32_t height, uint32_t depth);
// Settles the level count of a new resource: 0 asks for the full chain; false for more levels
// than the full chain has.
bool SettleLevelCount(uint32_t width, uint32_t height, uint32_t depth, uint32_t* levels);
// Resources beyond this many bytes are refused rather than allocated.
constexpr uint64_t MAX_RESOURCE_BYTES = uint64_t(1) << 30;
// Lays out level `level` of a chain whose top level has the given size at *offset, and moves
// *offset past it. False when a size does not fit or the resource grows past MAX_RESOURCE_BYTES.
bool AppendLevelLayout(const StorageUnit& unit, uint32_t width, uint32_t height, uint32_t depth,
                       uint32_t level, uint64_t* offset, LevelLayout* out);
// Size of a level: size halved level times, never below 1.
uint32_t LevelSize(uint32_t size, uint32_t level);

// A region of a level in pixels; right, bottom and back are exclusive.
struct Region {
    uint32_t left, top, front, right, bottom, back;
};

// Inside the level, not inverted, and for block and pair formats starting on a unit and ending on
// one or at the level's edge. Empty regions are valid.
bool IsValidRegion(const StorageUnit& unit, const LevelLayout& level, const Region& region);
// Byte offset of the region's first unit within the level.
uint64_t RegionOffset(const StorageUnit& unit, const LevelLayout& level, const Region& region);
// The region of a surface lock's rectangle (one slice deep); false for negative sides.
bool RegionOfRect(const RECT& rect, Region* out);
// The region of a volume lock's box.
Region RegionOfBox(const D3DBOX& box);

// Copies the rows of one level into another of the same layout, leaving the padding alone.
void CopyLevelRows(const LevelLayout& layout, const uint8_t* from, uint8_t* to);

}  // namespace gfxcommon
