// gfx/gl/Device.cpp
// The device's own part of what gfx/common/DeviceBase.h does: what it draws into, the usages a
// texture may have, and the upload of an UpdateTexture. The framebuffer, the shader
// pair and drawing are in Draw.cpp.
#include <new>

#include "gfx/gl/Objects.h"

namespace gl {

Device::Device(Runtime* owner) : DeviceBase(owner) {
    NoteObjectCreated();
    // The shader reads the alpha arguments too.
    for (DWORD* stage : state.stageStates) {
        stage[5] = D3DTA_TEXTURE;  // alpha argument 1
        stage[6] = D3DTA_CURRENT;  // alpha argument 2
    }
}

Device::~Device() {
    LeaveFullscreen();
    MakeCurrent();
    if (pipeline.program) glDeleteProgram(pipeline.program);
    if (pipeline.vertexArray) glDeleteVertexArrays(1, &pipeline.vertexArray);
    if (pipeline.vertexBuffer) glDeleteBuffers(1, &pipeline.vertexBuffer);
    if (pipeline.sampler) glDeleteSamplers(1, &pipeline.sampler);
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (colourBuffer) glDeleteRenderbuffers(1, &colourBuffer);
    NoteObjectDestroyed();
}

HRESULT Device::CreateBackBuffer(const gfxcommon::Presentation& p) {
    presentPixels.reset(new (std::nothrow) uint32_t[size_t(p.width) * p.height]);
    if (!presentPixels) return E_OUTOFMEMORY;
    const HRESULT hr = CreateFramebuffer(p.format, p.width, p.height);
    if (FAILED(hr)) return hr;
    return CreatePipeline();
}

bool Device::AllowsUsage(uint32_t, DWORD usage, D3DPOOL) const {
    // Textures here are sampled only: no render targets or depth buffers.
    return usage == 0;
}

HRESULT Device::UpdateLevel(TextureCore& from, TextureCore& to, uint32_t face, uint32_t level) {
    const Level& src = from.LevelAt(face, level);
    Level& dst = to.LevelAt(face, level);
    const HRESULT hr = to.Upload(face, level, to.WholeLevel(dst), src.bits);
    if (FAILED(hr)) return hr;
    dst.uploaded = true;
    // A managed texture keeps its memory copy the same as what OpenGL holds.
    if (dst.bits) gfxcommon::CopyLevelRows(src.layout, src.bits, dst.bits);
    return D3D_OK;
}

}  // namespace gl
