// gfx/gl/Formats.h
// How each format is stored in memory (bytes per unit, unit width and height), the level layout
// and lock rules that follow, and how OpenGL holds the formats it can take without loss: internal
// format, upload format and type, and the swizzle that gives the format's channels back.
#pragma once

#include <cstdint>

#include <epoxy/gl.h>

#include "gfx/D3D8.h"

namespace gl {

// A storage unit: one pixel, a pair of pixels (UYVY, YUY2) or a 4x4 block (DXT).
struct StorageUnit {
    D3DFORMAT format;
    uint8_t bytes;
    uint8_t width;
    uint8_t height;
};

// The unit of a format this runtime can store, or null.
const StorageUnit* FindStorageUnit(D3DFORMAT format);

// How OpenGL holds a format. compressed: uploaded with glCompressedTex*Image, format and type
// unused. swizzle: where red, green, blue and alpha are read from (GL_RED ... GL_ONE).
struct GlFormat {
    D3DFORMAT format;
    GLenum internalFormat;
    GLenum uploadFormat;
    GLenum uploadType;
    bool compressed;
    GLint swizzle[4];
};

// The OpenGL form of a format, or null where OpenGL has no lossless direct upload for it.
const GlFormat* FindGlFormat(D3DFORMAT format);
// Every format that has an OpenGL form, for the probe at runtime creation.
const GlFormat* GlFormats(uint32_t* count);

// Bytes of padding after each row of units; a slice also ends with one padding row, so pitches
// are never the row size and slice pitches never rows times pitch.
constexpr uint32_t ROW_PADDING_BYTES = 8;

// Where one level lives in its resource's memory.
struct LevelLayout {
    uint32_t width, height, depth;  // in pixels
    uint32_t rowBytes;              // one row of units, without padding
    uint32_t rows;                  // rows of units in a slice
    uint32_t pitch;                 // bytes from one row of units to the next
    uint32_t slicePitch;            // bytes from one slice to the next
    uint64_t offset;                // from the start of the resource's memory
    uint64_t bytes;                 // slicePitch x depth
};

// False when a size does not fit 31 bits.
bool ComputeLevelLayout(const StorageUnit& unit, uint32_t width, uint32_t height, uint32_t depth,
                        uint64_t offset, LevelLayout* out);
// Levels of a full chain: halving (rounding down, never below 1) until every size is 1.
uint32_t FullChainLength(uint32_t width, uint32_t height, uint32_t depth);
// Size of a level: size halved level times, never below 1.
uint32_t LevelSize(uint32_t size, uint32_t level);

// A region of a level in pixels; right, bottom and back are exclusive.
struct Region {
    uint32_t left, top, front, right, bottom, back;
};

// Inside the level, not inverted, and for block and pair formats starting on a unit and ending on
// one or at the level's edge.
bool IsValidRegion(const StorageUnit& unit, const LevelLayout& level, const Region& region);
// Byte offset of the region's first unit in the level.
uint64_t RegionOffset(const StorageUnit& unit, const LevelLayout& level, const Region& region);

}  // namespace gl
