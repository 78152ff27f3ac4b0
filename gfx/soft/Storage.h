// gfx/soft/Storage.h
// How the runtime stores each format (bytes per block, block width and height), the layout of a
// level with its padding, and the lock rules that follow from it. Locks and guard checks live in
// Storage.cpp; the objects that hand them out are in Resources.cpp.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace soft {

// A storage unit: one pixel, a pair of pixels (UYVY, YUY2) or a 4x4 block (DXT).
struct FormatLayout {
    D3DFORMAT format;
    uint8_t blockBytes;
    uint8_t blockWidth;
    uint8_t blockHeight;
};

// The storable formats in one fixed order; a FormatSet bit is an index into it.
constexpr FormatLayout STORABLE_FORMATS[] = {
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
constexpr uint32_t STORABLE_FORMAT_COUNT = sizeof STORABLE_FORMATS / sizeof STORABLE_FORMATS[0];
static_assert(STORABLE_FORMAT_COUNT <= 64);

// Index into STORABLE_FORMATS, or -1 for a format the runtime cannot store.
int32_t FindStorableFormat(D3DFORMAT format);

// Bytes of padding after each row of blocks; a slice also ends with one padding row, so pitches
// are never the row size and slice pitches never rows times pitch.
constexpr uint32_t ROW_PADDING_BYTES = 8;
constexpr uint8_t PADDING_FILL = 0xFD;   // the guard pattern checked at every unlock
constexpr uint8_t CONTENTS_FILL = 0xCD;  // what a level holds before anything is written

// Where one level lives inside its resource's memory.
struct LevelLayout {
    uint32_t width, height, depth;  // in pixels
    uint32_t rowBytes;              // bytes of one row of blocks, without padding
    uint32_t rows;                  // rows of blocks in a slice
    uint32_t pitch;                 // bytes from one row of blocks to the next
    uint32_t slicePitch;            // bytes from one slice to the next
    uint64_t offset;                // from the start of the resource's memory
    uint64_t bytes;                 // slicePitch x depth
};

// Lays out a level of the given size at offset. False when a size does not fit 32 bits.
bool ComputeLevelLayout(const FormatLayout& layout, uint32_t width, uint32_t height, uint32_t depth,
                        uint64_t offset, LevelLayout* out);

// Number of levels of a full chain: halving (rounding down, never below 1) until every size is 1.
uint32_t FullChainLength(uint32_t width, uint32_t height, uint32_t depth);

// A region of a level in pixels; right, bottom and back are exclusive.
struct LockRegion {
    uint32_t left, top, front, right, bottom, back;
};

// Checks a region against the level: inside it, not inverted, and for block and pair formats
// starting on a unit and ending on one or at the level's edge. Empty regions are valid.
bool IsValidLockRegion(const FormatLayout& layout, const LevelLayout& level,
                       const LockRegion& region);
// Byte offset of the region's first unit within the level.
uint64_t LockRegionOffset(const FormatLayout& layout, const LevelLayout& level,
                          const LockRegion& region);

// Fills a new level: contents with CONTENTS_FILL, padding with PADDING_FILL.
void FillNewLevel(const LevelLayout& level, uint8_t* levelBits);
// True when every padding byte of the level still holds PADDING_FILL.
bool IsPaddingIntact(const LevelLayout& level, const uint8_t* levelBits);
// Writes PADDING_FILL into every padding byte again, leaving the contents alone.
void RestorePadding(const LevelLayout& level, uint8_t* levelBits);
// A hash of the level's contents (padding excluded), to catch writes through read-only locks.
uint64_t HashLevelContents(const LevelLayout& level, const uint8_t* levelBits);

}  // namespace soft
