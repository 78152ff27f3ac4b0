// gfx/common/Textures.h
// The three textures and their level surfaces and volumes, once for both runtimes. Each runtime
// gives its texture base (Core: description, levels, LockLevel, UnlockLevel and the descriptions
// of a level) and its Hooks: where a call may be made to fail on purpose and what an extra Release
// of a level object does.
//
// A level surface or volume has no life of its own: while it holds references it holds one on its
// texture, which owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "gfx/D3D8.h"
#include "gfx/common/Objects.h"
#include "gfx/common/Storage.h"

namespace gfxcommon {

// What every texture is: its device, type, pool, usage, format and how many levels and faces.
template <typename Device>
struct TextureDescription {
    Device* device = nullptr;
    D3DRESOURCETYPE type = 0;
    D3DPOOL pool = 0;
    DWORD usage = 0;
    D3DFORMAT format = 0;
    uint32_t levelCount = 0;
    uint32_t faceCount = 0;
};

// Sets up the description of a new texture of device, which it holds from here on.
template <typename Core, typename Device>
void DescribeTexture(Core* core, Device* device, D3DRESOURCETYPE type, uint32_t levels,
                     uint32_t faces, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    core->device = device;
    device->AddRef();
    core->type = type;
    core->pool = pool;
    core->usage = usage;
    core->format = format;
    core->levelCount = levels;
    core->faceCount = faces;
}

// The other end of DescribeTexture: unbinds the texture from its device and lets go of it.
template <typename Core>
void LeaveDevice(Core* core) {
    core->device->ForgetTexture(core);
    core->device->Release();
}

// Locks a region of one level (null: the whole level) and reports it as a box; the one lock path
// of level surfaces, level volumes and textures. A surface level is a box of depth 1.
template <typename Core>
HRESULT LockLevelBox(Core* core, uint32_t face, uint32_t level, D3DLOCKED_BOX* locked,
                     const Region* region, DWORD flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    void* bits;
    INT rowPitch, slicePitch;
    const HRESULT hr =
        core->LockLevel(core->LevelAt(face, level), region, flags, &bits, &rowPitch, &slicePitch);
    if (FAILED(hr)) return hr;
    locked->pBits = bits;
    locked->RowPitch = rowPitch;
    locked->SlicePitch = slicePitch;
    return D3D_OK;
}

// Locks a RECT of a surface-like level (null: whole level); shared by surfaces and textures.
template <typename Core>
HRESULT LockSurfaceLevel(Core* core, uint32_t face, uint32_t level, D3DLOCKED_RECT* locked,
                         const RECT* rect, DWORD flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    Region region;
    if (rect && !RegionOfRect(*rect, &region)) return D3DERR_INVALIDCALL;
    D3DLOCKED_BOX box;
    const HRESULT hr = LockLevelBox(core, face, level, &box, rect ? &region : nullptr, flags);
    if (FAILED(hr)) return hr;
    locked->pBits = box.pBits;
    locked->Pitch = box.RowPitch;
    return D3D_OK;
}

// A first reference takes one on the texture, the last gives it back.
template <typename Interface, typename Core, typename Hooks>
class LevelObject : public Interface {
public:
    void Attach(IUnknown8* owner, Core* texture, uint32_t faceIndex, uint32_t levelIndex) {
        container = owner;
        core = texture;
        face = faceIndex;
        level = levelIndex;
    }
    ULONG AddRef() override {
        if (refs++ == 0) container->AddRef();
        return refs;
    }
    ULONG Release() override {
        if (refs == 0) {
            Hooks::NoteExtraRelease();
            return 0;
        }
        const ULONG left = --refs;
        if (left == 0) container->Release();  // may destroy this object with its texture
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice8** out) override {
        if (!out) return D3DERR_INVALIDCALL;
        core->device->AddRef();
        *out = core->device;
        return D3D_OK;
    }

protected:
    IUnknown8* container = nullptr;
    Core* core = nullptr;
    uint32_t face = 0, level = 0;
    ULONG refs = 0;
};

template <typename Core, typename Hooks>
class LevelSurface final : public LevelObject<IDirect3DSurface8, Core, Hooks> {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        DescribeSurface(*this->core, this->core->LevelAt(this->face, this->level).layout, desc);
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        HRESULT fault;
        if (Hooks::FailLock(&fault)) return fault;
        return LockSurfaceLevel(this->core, this->face, this->level, locked, rect, flags);
    }
    HRESULT UnlockRect() override { return this->core->UnlockLevel(this->face, this->level); }
};

template <typename Core, typename Hooks>
class LevelVolume final : public LevelObject<IDirect3DVolume8, Core, Hooks> {
public:
    HRESULT GetDesc(D3DVOLUME_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        DescribeVolume(*this->core, this->core->LevelAt(0, this->level).layout, desc);
        return D3D_OK;
    }
    HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override {
        HRESULT fault;
        if (Hooks::FailLock(&fault)) return fault;
        Region region;
        if (box) region = RegionOfBox(*box);
        return LockLevelBox(this->core, 0, this->level, locked, box ? &region : nullptr, flags);
    }
    HRESULT UnlockBox() override { return this->core->UnlockLevel(0, this->level); }
};

// Makes the level objects of every face of a texture.
template <typename Level, typename Texture>
HRESULT MakeLevelObjects(Texture* texture, uint32_t faces, std::unique_ptr<Level[]>* out) {
    const uint32_t count = texture->levelCount;
    out->reset(new (std::nothrow) Level[faces * count]);
    if (!*out) return E_OUTOFMEMORY;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t i = 0; i < count; ++i)
            (*out)[face * count + i].Attach(texture, texture, face, i);
    }
    return D3D_OK;
}

template <typename Core, typename Hooks>
class Texture final : public TextureObject<IDirect3DTexture8, Core> {
public:
    // Initialise first, then this; E_OUTOFMEMORY when the level objects cannot be made.
    HRESULT MakeLevels() { return MakeLevelObjects(this, 1, &surfaces); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level >= this->levelCount || !desc) return D3DERR_INVALIDCALL;
        DescribeSurface(*this, this->LevelAt(0, level).layout, desc);
        return D3D_OK;
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override {
        HRESULT fault;
        if (Hooks::FailGetLevel(&fault)) return fault;
        if (level >= this->levelCount || !surface) return D3DERR_INVALIDCALL;
        surfaces[level].AddRef();
        *surface = &surfaces[level];
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        HRESULT fault;
        if (Hooks::FailLock(&fault)) return fault;
        if (level >= this->levelCount) return D3DERR_INVALIDCALL;
        return LockSurfaceLevel<Core>(this, 0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override {
        if (level >= this->levelCount) return D3DERR_INVALIDCALL;
        return this->UnlockLevel(0, level);
    }

private:
    std::unique_ptr<LevelSurface<Core, Hooks>[]> surfaces;
};

template <typename Core, typename Hooks>
class CubeTexture final : public TextureObject<IDirect3DCubeTexture8, Core> {
public:
    HRESULT MakeLevels() { return MakeLevelObjects(this, 6, &surfaces); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level >= this->levelCount || !desc) return D3DERR_INVALIDCALL;
        DescribeSurface(*this, this->LevelAt(0, level).layout, desc);
        return D3D_OK;
    }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                              IDirect3DSurface8** surface) override {
        HRESULT fault;
        if (Hooks::FailGetLevel(&fault)) return fault;
        if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= this->levelCount || !surface) {
            return D3DERR_INVALIDCALL;
        }
        LevelSurface<Core, Hooks>& s = surfaces[face * this->levelCount + level];
        s.AddRef();
        *surface = &s;
        return D3D_OK;
    }

private:
    std::unique_ptr<LevelSurface<Core, Hooks>[]> surfaces;
};

template <typename Core, typename Hooks>
class VolumeTexture final : public TextureObject<IDirect3DVolumeTexture8, Core> {
public:
    HRESULT MakeLevels() { return MakeLevelObjects(this, 1, &volumes); }
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override {
        if (level >= this->levelCount || !desc) return D3DERR_INVALIDCALL;
        DescribeVolume(*this, this->LevelAt(0, level).layout, desc);
        return D3D_OK;
    }
    HRESULT GetVolumeLevel(UINT level, IDirect3DVolume8** volume) override {
        HRESULT fault;
        if (Hooks::FailGetLevel(&fault)) return fault;
        if (level >= this->levelCount || !volume) return D3DERR_INVALIDCALL;
        volumes[level].AddRef();
        *volume = &volumes[level];
        return D3D_OK;
    }

private:
    std::unique_ptr<LevelVolume<Core, Hooks>[]> volumes;
};

// Hooks of a runtime that fails nothing on purpose and lets extra releases pass.
struct NoHooks {
    static bool FailCreate(HRESULT*) { return false; }
    static bool FailUpdate(HRESULT*) { return false; }
    static bool FailLock(HRESULT*) { return false; }
    static bool FailGetLevel(HRESULT*) { return false; }
    static void NoteExtraRelease() {}
};

}  // namespace gfxcommon
