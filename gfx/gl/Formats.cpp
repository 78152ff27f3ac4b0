// gfx/gl/Formats.cpp
// The storage units of every format, the OpenGL forms of those OpenGL holds without loss, level
// layouts and lock regions.
#include "gfx/gl/Formats.h"

namespace gl {

namespace {

constexpr StorageUnit UNITS[] = {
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

#define SWIZZLE(r, g, b, a) \
    { GL_##r, GL_##g, GL_##b, GL_##a }

// Memory order of the packed formats: A8R8G8B8 is the bytes B, G, R, A; the 16-bit formats are
// little-endian shorts with red in the high bits, which the _REV packed types of BGRA read as they
// are. Formats without alpha read alpha as one; luminance and alpha-only formats are one- and
// two-channel textures read through a swizzle.
constexpr GlFormat GL_FORMATS[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, SWIZZLE(RED, GREEN, BLUE, ONE)},
    {D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, SWIZZLE(RED, GREEN, BLUE, ONE)},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false,
     SWIZZLE(RED, GREEN, BLUE, ONE)},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false,
     SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false,
     SWIZZLE(RED, GREEN, BLUE, ONE)},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false,
     SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false,
     SWIZZLE(RED, GREEN, BLUE, ONE)},
    {D3DFMT_R3G3B2, GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false,
     SWIZZLE(RED, GREEN, BLUE, ONE)},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, SWIZZLE(ZERO, ZERO, ZERO, RED)},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, SWIZZLE(RED, RED, RED, ONE)},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, SWIZZLE(RED, RED, RED, GREEN)},
    {D3DFMT_V8U8, GL_RG8_SNORM, GL_RG, GL_BYTE, false, SWIZZLE(RED, GREEN, ONE, ONE)},
    {D3DFMT_Q8W8V8U8, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, false, SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_V16U16, GL_RG16_SNORM, GL_RG, GL_SHORT, false, SWIZZLE(RED, GREEN, ONE, ONE)},
    // Premultiplied DXT2 and DXT4 have the blocks of DXT3 and DXT5.
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_DXT2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, SWIZZLE(RED, GREEN, BLUE, ALPHA)},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, SWIZZLE(RED, GREEN, BLUE, ALPHA)},
};
#undef SWIZZLE

uint32_t UnitsCovering(uint32_t pixels, uint32_t unit) {
    return pixels / unit + (pixels % unit != 0 ? 1 : 0);
}

bool IsValidSpan(uint32_t start, uint32_t end, uint32_t size, uint32_t unit) {
    if (start > end || end > size) return false;
    if (start % unit != 0) return false;
    return end % unit == 0 || end == size;
}

}  // namespace

const StorageUnit* FindStorageUnit(D3DFORMAT format) {
    for (const StorageUnit& unit : UNITS) {
        if (unit.format == format) return &unit;
    }
    return nullptr;
}

const GlFormat* FindGlFormat(D3DFORMAT format) {
    for (const GlFormat& f : GL_FORMATS) {
        if (f.format == format) return &f;
    }
    return nullptr;
}

const GlFormat* GlFormats(uint32_t* count) {
    *count = sizeof GL_FORMATS / sizeof GL_FORMATS[0];
    return GL_FORMATS;
}

bool ComputeLevelLayout(const StorageUnit& unit, uint32_t width, uint32_t height, uint32_t depth,
                        uint64_t offset, LevelLayout* out) {
    const uint64_t rowBytes = uint64_t(UnitsCovering(width, unit.width)) * unit.bytes;
    const uint64_t rows = UnitsCovering(height, unit.height);
    const uint64_t pitch = ((rowBytes + 7) & ~uint64_t(7)) + ROW_PADDING_BYTES;
    const uint64_t slicePitch = pitch * (rows + 1);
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

uint32_t LevelSize(uint32_t size, uint32_t level) {
    const uint32_t halved = level < 32 ? size >> level : 0;
    return halved ? halved : 1;
}

bool IsValidRegion(const StorageUnit& unit, const LevelLayout& level, const Region& region) {
    return IsValidSpan(region.left, region.right, level.width, unit.width) &&
           IsValidSpan(region.top, region.bottom, level.height, unit.height) &&
           IsValidSpan(region.front, region.back, level.depth, 1);
}

uint64_t RegionOffset(const StorageUnit& unit, const LevelLayout& level, const Region& region) {
    return uint64_t(region.front) * level.slicePitch +
           uint64_t(region.top / unit.height) * level.pitch +
           uint64_t(region.left / unit.width) * unit.bytes;
}

}  // namespace gl
