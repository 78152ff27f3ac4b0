// gfx/gl/Formats.h
// How OpenGL holds the formats it can take without loss: internal format, upload format and type,
// and the swizzle that gives the format's channels back. Memory holds them as every runtime does
// (gfx/common/Storage.h).
#pragma once

#include <cstdint>

#include <epoxy/gl.h>

#include "gfx/D3D8.h"
#include "gfx/common/Storage.h"

namespace gl {

// How memory holds each format: the layout every runtime shares.
using gfxcommon::FindStorageUnit;
using gfxcommon::LevelLayout;
using gfxcommon::Region;
using gfxcommon::StorageUnit;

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

}  // namespace gl
