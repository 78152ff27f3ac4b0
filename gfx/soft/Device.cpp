// gfx/soft/Device.cpp
// The device's own part of what gfx/common/DeviceBase.h does: its back buffer, the usages a
// texture may have, and the copy of an UpdateTexture. Drawing itself is in Draw.cpp.
#include <new>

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

bool Device::AllowsUsage(uint32_t kind, DWORD usage, D3DPOOL pool) const {
    UsageKind u;
    if (!UsageKindOf(usage, &u)) return false;
    // Targets live in adapter memory; volumes are never targets.
    return u == USAGE_KIND_NONE || (pool == D3DPOOL_DEFAULT && kind != KIND_VOLUME);
}

HRESULT Device::UpdateLevel(TextureCore& from, TextureCore& to, uint32_t face, uint32_t level) {
    // Copy the rows, not the padding.
    const Level& src = from.LevelAt(face, level);
    gfxcommon::CopyLevelRows(src.layout, src.bits, to.LevelAt(face, level).bits);
    return D3D_OK;
}

}  // namespace soft
