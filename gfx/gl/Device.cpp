// gfx/gl/Device.cpp
// The device's own part of what gfx/common/DeviceBase.h does: what it draws into, the texture
// arguments the driver takes, and the upload of an UpdateTexture. The framebuffer, the shader
// pair and drawing are in Draw.cpp.
#include <cstring>
#include <new>

#include "gfx/common/Checks.h"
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

HRESULT Device::CheckTextureArguments(uint32_t kind, uint32_t width, uint32_t height,
                                      uint32_t depth, uint32_t* levels, DWORD usage,
                                      D3DFORMAT format, D3DPOOL pool) const {
    // Cube edges are held to the driver's cube limit.
    const uint32_t cubeEdges = runtime->MaxCubeSize();
    if (!gfxcommon::FitsTextureLimits(runtime->Caps(), kind, width, height, depth, &cubeEdges)) {
        return D3DERR_INVALIDCALL;
    }
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    // Textures here are sampled only: no render targets or depth buffers.
    if (usage != 0) return D3DERR_INVALIDCALL;
    if (!FindStorageUnit(format)) return D3DERR_INVALIDCALL;
    // Scratch memory holds any storable format; everything else only what the driver takes.
    if (pool != D3DPOOL_SCRATCH && !runtime->Accepts(Kind(kind), format)) return D3DERR_INVALIDCALL;
    return gfxcommon::SettleLevelCount(width, height, depth, levels) ? D3D_OK : D3DERR_INVALIDCALL;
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
