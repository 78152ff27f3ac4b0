// gfx/gl/Formats.cpp
// The OpenGL forms of the formats OpenGL holds without loss.
#include "gfx/gl/Formats.h"

namespace gl {

namespace {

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

}  // namespace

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

}  // namespace gl
