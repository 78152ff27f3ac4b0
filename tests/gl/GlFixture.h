// tests/gl/GlFixture.h
// Tests of the OpenGL runtime run headless on SDL2's offscreen driver (EGL; Mesa's llvmpipe where
// there is no GPU). The fixture makes a headless device, and checks after each test that every
// object is gone and that OpenGL raised no error. Helpers read a level back from OpenGL and from
// a lock, as rows of units without padding.
#pragma once

#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/D3D8.h"
#include "gfx/Ref.h"
#include "gfx/gl/Formats.h"
#include "gfx/gl/GlRuntime.h"

// Set when the binary loads, before anything starts SDL's video.
inline const bool OFFSCREEN_VIDEO = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

// Mesa's drivers keep some memory in their own globals, and are unloaded when the last context
// goes: the leak check at exit then finds that memory with nothing pointing at it. Once a
// context exists, the driver's libraries are held loaded to the end of the process, and what
// they keep stays reachable.
inline void KeepDriverLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libEGL_mesa") ||
                         std::strstr(name, "libGLX_mesa") || std::strstr(name, "libglapi") ||
                         std::strstr(name, "libgallium") || std::strstr(name, "libLLVM"))) {
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OFFSCREEN_VIDEO);
        live = gl::LiveObjectCount();
        errors = gl::UnexpectedErrorCount();
        ASSERT_EQ(D3D_OK, gl::CreateHeadlessDevice(64, 48, device.Out()))
            << "no OpenGL 3.3 core context on the offscreen driver";
        KeepDriverLibrariesLoaded();
    }
    void TearDown() override {
        gl::FailNthAllocation(0);
        device.Reset();
        EXPECT_EQ(live, gl::LiveObjectCount());
        EXPECT_EQ(errors, gl::UnexpectedErrorCount());
    }

    Ref<IDirect3DDevice8> device;
    uint64_t live = 0;
    uint64_t errors = 0;
};

// Packed bytes of one level (face of a cube texture; every slice of a volume) as OpenGL holds it.
inline std::vector<uint8_t> ReadGlLevel(IDirect3DBaseTexture8* texture, D3DFORMAT format,
                                        uint32_t face, uint32_t level) {
    const GLuint name = gl::TextureName(texture);
    const D3DRESOURCETYPE type = texture->GetType();
    const GLenum target = type == D3DRTYPE_CUBETEXTURE     ? GL_TEXTURE_CUBE_MAP
                          : type == D3DRTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D
                                                           : GL_TEXTURE_2D;
    const GLenum image =
        target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    const gl::GlFormat* f = gl::FindGlFormat(format);
    glBindTexture(target, name);
    GLint w = 0, h = 0, d = 1;
    glGetTexLevelParameteriv(image, GLint(level), GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(image, GLint(level), GL_TEXTURE_HEIGHT, &h);
    if (target == GL_TEXTURE_3D)
        glGetTexLevelParameteriv(image, GLint(level), GL_TEXTURE_DEPTH, &d);
    const gl::StorageUnit* unit = gl::FindStorageUnit(format);
    const size_t bytes = size_t((w + unit->width - 1) / unit->width) *
                         size_t((h + unit->height - 1) / unit->height) * size_t(d) * unit->bytes;
    std::vector<uint8_t> out(bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (f->compressed) {
        glGetCompressedTexImage(image, GLint(level), out.data());
    } else {
        glGetTexImage(image, GLint(level), f->uploadFormat, f->uploadType, out.data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    return out;
}

// Packed bytes of a locked surface: rows units wide, without the padding the pitch adds.
inline std::vector<uint8_t> PackedRows(const D3DLOCKED_RECT& locked, D3DFORMAT format,
                                       uint32_t width, uint32_t height) {
    const gl::StorageUnit* unit = gl::FindStorageUnit(format);
    const size_t rowBytes = size_t((width + unit->width - 1) / unit->width) * unit->bytes;
    const uint32_t rows = (height + unit->height - 1) / unit->height;
    std::vector<uint8_t> out(rowBytes * rows);
    for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(out.data() + y * rowBytes,
                    static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, rowBytes);
    }
    return out;
}
