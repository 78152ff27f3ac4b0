// gfx/soft/Objects.h
// The runtime's objects behind the interfaces: the runtime (IDirect3D8), the device, the three
// textures and their level surfaces and volumes. Ownership: a device holds its runtime, a texture
// holds its device, a level surface or volume with references holds its texture; a device binds
// textures without holding them, and a texture unbinds itself when it goes.
#pragma once

#include <memory>

#include "gfx/D3D8.h"
#include "gfx/common/DeviceBase.h"
#include "gfx/common/TextureLevels.h"
#include "gfx/common/Textures.h"
#include "gfx/soft/SoftRuntime.h"
#include "gfx/soft/Storage.h"

namespace soft {

// Diagnostics.cpp: the process-wide counters and fault switches.
void NoteObjectCreated();
void NoteObjectDestroyed();
void NoteMisuse();
// True when this call of the kind is the armed one; *result is then its failure.
bool TakeFault(Fault kind, HRESULT* result);
// Profile.cpp: the usage kind of a usage mask, one each; false for any other mask.
bool UsageKindOf(DWORD usage, UsageKind* kind);

class Device;

class Runtime final : public gfxcommon::RuntimeBase<Runtime, Device> {
public:
    explicit Runtime(const Profile& profile);
    ~Runtime() override;

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                              DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override;

    const Profile& GetProfile() const { return profile; }
    const D3DCAPS8& Caps() const { return profile.caps; }
    // Cube edges are held to the texture sizes.
    const uint32_t* CubeEdgeLimit() const { return nullptr; }
    // Whether the profile accepts the format for the kind and usage mask.
    bool Accepts(uint32_t kind, DWORD usage, D3DFORMAT format) const;
    // The adapter's current mode: the desktop's when the profile says so and there is one.
    D3DDISPLAYMODE CurrentDisplayMode() const;

private:
    Profile profile;
};

// One level of one face: where it lives and whether it is locked.
struct Level : gfxcommon::LevelBase {
    uint64_t contentsHash = 0;  // taken at a read-only lock
};

// What the three textures share: description, memory, levels, and the lock rules.
class TextureCore : public gfxcommon::TextureLevels<Device, Level> {
public:
    virtual ~TextureCore();

    // Lays out and fills the memory of a described texture whose top level has the given size; the
    // caller has checked every argument against the profile. E_OUTOFMEMORY when memory runs out or
    // a size does not fit.
    HRESULT Initialise(uint32_t width, uint32_t height, uint32_t depth);

    // Locks a level: the whole of it when region is null. Default-pool levels, a second lock and
    // invalid regions are refused with D3DERR_INVALIDCALL.
    HRESULT LockLevel(Level& level, const Region* region, DWORD flags, void** bits, INT* pitch,
                      INT* slicePitch);
    HRESULT UnlockLevel(Level& level);
    HRESULT UnlockLevel(uint32_t face, uint32_t mip) { return UnlockLevel(LevelAt(face, mip)); }

private:
    std::unique_ptr<uint8_t[]> memory;
};

// Where the fault switches reach the level calls; an extra Release of a level is misuse.
struct Hooks {
    static bool FailCreate(HRESULT* result) { return TakeFault(FAULT_CREATE, result); }
    static bool FailUpdate(HRESULT* result) { return TakeFault(FAULT_UPDATE, result); }
    static bool FailLock(HRESULT* result) { return TakeFault(FAULT_LOCK, result); }
    static bool FailGetLevel(HRESULT* result) { return TakeFault(FAULT_GET_LEVEL, result); }
    static void NoteExtraRelease() { NoteMisuse(); }
};

// The device's back buffer: packed pixels, rows top-down.
struct BackBuffer {
    D3DFORMAT format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitchBytes = 0;
    std::unique_ptr<uint8_t[]> pixels;
    std::unique_ptr<uint32_t[]> presentPixels;  // 0x00RRGGBB copy for 16-bit back buffers
};

class Device final : public gfxcommon::DeviceBase<Device, Runtime, TextureCore, Hooks> {
public:
    explicit Device(Runtime* owner);
    ~Device() override;

    // What the device base asks of this device (gfx/common/DeviceBase.h).
    HRESULT CreateBackBuffer(const gfxcommon::Presentation& presentation);
    bool AllowsUsage(uint32_t kind, DWORD usage, D3DPOOL pool) const;
    HRESULT UpdateLevel(TextureCore& from, TextureCore& to, uint32_t face, uint32_t level);
    HRESULT ClearTarget(DWORD count, const D3DRECT* rects, D3DCOLOR color);
    HRESULT DrawTriangles(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT vertexStride);
    HRESULT PresentTo(HWND target);

    const BackBuffer& GetBackBufferStorage() const { return backBuffer; }

private:
    BackBuffer backBuffer;
};

}  // namespace soft
