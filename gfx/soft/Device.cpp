// gfx/soft/Device.cpp
// The device's own part of what gfx/common/DeviceBase.h does: its back buffer, the texture
// arguments the profile takes, and the copy of an UpdateTexture. Drawing itself is in Draw.cpp.
#include <cstring>
#include <new>

#include "gfx/common/Checks.h"
#include "gfx/soft/Objects.h"

namespace soft {

Device::Device(Runtime* owner) : DeviceBase(owner) {
    NoteObjectCreated();
}

Device::~Device() {
    LeaveFullscreen();
    NoteObjectDestroyed();
}

HRESULT Device::CreateBackBuffer(const gfxcommon::Presentation& p) {
    const uint32_t bytesPerPixel = p.format == D3DFMT_X8R8G8B8 ? 4 : 2;
    const size_t pixelCount = size_t(p.width) * p.height;
    backBuffer.pixels.reset(new (std::nothrow) uint8_t[pixelCount * bytesPerPixel]());
    if (!backBuffer.pixels) return E_OUTOFMEMORY;
    if (p.format != D3DFMT_X8R8G8B8) {
        backBuffer.presentPixels.reset(new (std::nothrow) uint32_t[pixelCount]);
        if (!backBuffer.presentPixels) return E_OUTOFMEMORY;
    }
    backBuffer.format = p.format;
    backBuffer.width = p.width;
    backBuffer.height = p.height;
    backBuffer.pitchBytes = p.width * bytesPerPixel;
    return D3D_OK;
}

HRESULT Device::CheckTextureArguments(uint32_t kind, uint32_t width, uint32_t height,
                                      uint32_t depth, uint32_t* levels, DWORD usage,
                                      D3DFORMAT format, D3DPOOL pool) const {
    // Cube edges are held to the texture sizes.
    if (!gfxcommon::FitsTextureLimits(runtime->Caps(), kind, width, height, depth, nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (usage != 0 && usage != D3DUSAGE_RENDERTARGET && usage != D3DUSAGE_DEPTHSTENCIL) {
        return D3DERR_INVALIDCALL;
    }
    // Targets live in adapter memory; volumes are never targets.
    if (usage != 0 && (pool != D3DPOOL_DEFAULT || kind == KIND_VOLUME)) {
        return D3DERR_INVALIDCALL;
    }
    if (FindStorableFormat(format) < 0) return D3DERR_INVALIDCALL;
    // Scratch memory holds any storable format; everything else only what the adapter takes.
    if (pool != D3DPOOL_SCRATCH && !runtime->Accepts(ResourceKind(kind), usage, format)) {
        return D3DERR_INVALIDCALL;
    }
    return gfxcommon::SettleLevelCount(width, height, depth, levels) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::UpdateLevel(TextureCore& from, TextureCore& to, uint32_t face, uint32_t level) {
    // Copy the rows, not the padding.
    const Level& src = from.LevelAt(face, level);
    gfxcommon::CopyLevelRows(src.layout, src.bits, to.LevelAt(face, level).bits);
    return D3D_OK;
}

}  // namespace soft
