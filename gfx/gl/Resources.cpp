// gfx/gl/Resources.cpp
// The system-memory copy of each level of a texture, the OpenGL texture, locks and the uploads
// that end them; the texture and level objects themselves are gfx/common/Textures.h.
#include <cstdlib>
#include <new>

#include "gfx/common/Checks.h"
#include "gfx/gl/Objects.h"
#include "platform/Memory.h"

namespace gl {

namespace {

uint32_t Span(uint32_t from, uint32_t to) {
    return to - from;
}

// The unpack state a pitched level needs: rows pitch bytes apart, slices slicePitch apart. With
// an alignment of 8, a row length of L pixels steps align8(L x bpp) bytes; pitches are multiples
// of 8 at least 8 beyond the row, so L = (pitch - 8) / bpp + 1 steps exactly one pitch.
void SetUnpackLayout(const LevelLayout& layout, uint32_t unitBytes) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH,
                  GLint((layout.pitch - gfxcommon::ROW_PADDING_BYTES) / unitBytes + 1));
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(layout.slicePitch / layout.pitch));
}

void ResetUnpackLayout() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

}  // namespace

GLenum TextureTarget(Kind kind) {
    switch (kind) {
        case KIND_CUBE:
            return GL_TEXTURE_CUBE_MAP;
        case KIND_VOLUME:
            return GL_TEXTURE_3D;
        default:
            return GL_TEXTURE_2D;
    }
}

GLenum FaceTarget(GLenum target, uint32_t face) {
    return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
}

void TextureCore::FreeMemory::operator()(uint8_t* p) const {
    std::free(p);
}

TextureCore::~TextureCore() {
    if (!device) return;
    if (name) {
        device->MakeCurrent();
        glDeleteTextures(1, &name);
    }
    gfxcommon::LeaveDevice(this);
    NoteObjectDestroyed();
}

HRESULT TextureCore::Initialise(uint32_t width, uint32_t height, uint32_t depth) {
    NoteObjectCreated();  // the destructor counts the texture out again
    // System-memory and scratch textures live only in memory; the default pool only in OpenGL.
    const bool inGl = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
    const bool inMemory = pool != D3DPOOL_DEFAULT;
    glFormat = inGl ? FindGlFormat(format) : nullptr;
    uint32_t kind = KIND_TEXTURE;
    gfxcommon::ResourceKindOf(type, &kind);  // always a texture type, so always a kind
    target = TextureTarget(Kind(kind));

    uint64_t bytes;
    if (!LayOutLevels(width, height, depth, &bytes)) return E_OUTOFMEMORY;
    if (inMemory) {
        // Zeroed pages come from the system untouched until the library writes them; large ones
        // spare a fault per small page when it does.
        memory.reset(static_cast<uint8_t*>(std::calloc(size_t(bytes), 1)));
        if (!memory) return E_OUTOFMEMORY;
        AdviseLargePages(memory.get(), size_t(bytes));
        PlaceLevels(memory.get());
    }
    return glFormat ? AllocateGlLevels() : D3D_OK;
}

HRESULT TextureCore::AllocateGlLevels() {
    device->MakeCurrent();
    glGenTextures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levelCount - 1));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, glFormat->swizzle);
    // Storage only; contents come with the first unlock or UpdateTexture. Compressed formats take
    // plain texture images too, which give their storage without data.
    const GLenum dataFormat = glFormat->compressed ? GL_RGBA : glFormat->uploadFormat;
    const GLenum dataType = glFormat->compressed ? GL_UNSIGNED_BYTE : glFormat->uploadType;
    for (uint32_t face = 0; face < faceCount; ++face) {
        const GLenum image = FaceTarget(target, face);
        for (uint32_t level = 0; level < levelCount; ++level) {
            const LevelLayout& l = LevelAt(face, level).layout;
            if (target == GL_TEXTURE_3D) {
                glTexImage3D(image, GLint(level), GLint(glFormat->internalFormat), GLsizei(l.width),
                             GLsizei(l.height), GLsizei(l.depth), 0, dataFormat, dataType, nullptr);
            } else {
                glTexImage2D(image, GLint(level), GLint(glFormat->internalFormat), GLsizei(l.width),
                             GLsizei(l.height), 0, dataFormat, dataType, nullptr);
            }
        }
    }
    return ResultOf(TakeError(true));
}

HRESULT TextureCore::Upload(uint32_t face, uint32_t mip, const Region& region,
                            const uint8_t* levelBits) {
    const LevelLayout& layout = LevelAt(face, mip).layout;
    const uint32_t w = Span(region.left, region.right);
    const uint32_t h = Span(region.top, region.bottom);
    const uint32_t d = Span(region.front, region.back);
    if (w == 0 || h == 0 || d == 0) return D3D_OK;
    device->MakeCurrent();
    glBindTexture(target, name);
    const GLenum image = FaceTarget(target, face);
    const uint8_t* start = levelBits + gfxcommon::RegionOffset(*unit, layout, region);
    if (glFormat->compressed) {
        // Row of blocks by row of blocks: each is contiguous in memory, and the last may be
        // shorter than a block where the level ends.
        const GLsizei rowBytes = GLsizei((w + 3) / 4 * unit->bytes);
        for (uint32_t z = 0; z < d; ++z) {
            const uint8_t* slice = start + uint64_t(z) * layout.slicePitch;
            for (uint32_t y = region.top, row = 0; y < region.bottom; y += 4, ++row) {
                const uint32_t rows = region.bottom - y < 4 ? region.bottom - y : 4;
                const uint8_t* p = slice + uint64_t(row) * layout.pitch;
                if (target == GL_TEXTURE_3D) {
                    glCompressedTexSubImage3D(image, GLint(mip), GLint(region.left), GLint(y),
                                              GLint(region.front + z), GLsizei(w), GLsizei(rows), 1,
                                              glFormat->internalFormat, rowBytes, p);
                } else {
                    glCompressedTexSubImage2D(image, GLint(mip), GLint(region.left), GLint(y),
                                              GLsizei(w), GLsizei(rows), glFormat->internalFormat,
                                              rowBytes, p);
                }
            }
        }
    } else {
        SetUnpackLayout(layout, unit->bytes);
        if (target == GL_TEXTURE_3D) {
            glTexSubImage3D(image, GLint(mip), GLint(region.left), GLint(region.top),
                            GLint(region.front), GLsizei(w), GLsizei(h), GLsizei(d),
                            glFormat->uploadFormat, glFormat->uploadType, start);
        } else {
            glTexSubImage2D(image, GLint(mip), GLint(region.left), GLint(region.top), GLsizei(w),
                            GLsizei(h), glFormat->uploadFormat, glFormat->uploadType, start);
        }
        ResetUnpackLayout();
    }
    return ResultOf(TakeError(true));
}

Region TextureCore::WholeLevel(const Level& level) const {
    return Region{0, 0, 0, level.layout.width, level.layout.height, level.layout.depth};
}

HRESULT TextureCore::LockLevel(Level& level, const Region* region, DWORD flags, void** bits,
                               INT* pitch, INT* slicePitch) {
    // Default-pool levels live only in OpenGL: callers stage through system memory.
    if (!level.bits) return D3DERR_INVALIDCALL;
    return LockLevelBits(level, region, bits, pitch, slicePitch, [&](Level& locked) {
        locked.readOnly = (flags & D3DLOCK_READONLY) != 0;
        locked.region = region ? *region : WholeLevel(locked);
    });
}

HRESULT TextureCore::UnlockLevel(uint32_t face, uint32_t mip) {
    Level& level = LevelAt(face, mip);
    if (!level.locked) return D3DERR_INVALIDCALL;
    level.locked = false;
    if (level.readOnly || !glFormat) return D3D_OK;
    // Until the OpenGL level has had all of its contents, a partial lock sends the whole level.
    const Region region = level.uploaded ? level.region : WholeLevel(level);
    const HRESULT hr = Upload(face, mip, region, level.bits);
    level.uploaded = SUCCEEDED(hr);
    return hr;
}

HRESULT TextureCore::SendPendingLevels() {
    if (!glFormat || !levels[0].bits) return D3D_OK;
    for (uint32_t face = 0; face < faceCount; ++face) {
        for (uint32_t mip = 0; mip < levelCount; ++mip) {
            Level& level = LevelAt(face, mip);
            if (level.uploaded || level.locked) continue;
            const HRESULT hr = Upload(face, mip, WholeLevel(level), level.bits);
            if (FAILED(hr)) return hr;
            level.uploaded = true;
        }
    }
    return D3D_OK;
}

}  // namespace gl
