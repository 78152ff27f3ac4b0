// gfx/common/Objects.h
// The scaffolding both runtimes build their objects on: reference counting, making an object that
// must be initialised before it is handed out, the runtime's mode and device creation, the
// base-texture methods of the three textures, and the checks UpdateTexture makes before it copies.
#pragma once

#include <cstdint>
#include <new>

#include "gfx/D3D8.h"
#include "gfx/common/Checks.h"
#include "gfx/common/Storage.h"

namespace gfxcommon {

// An object that starts with one reference and deletes itself when the last is released.
template <typename Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        const ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }

private:
    ULONG refs = 1;
};

// Makes a T from arguments, runs initialise on it and hands it over with its one reference; a
// half-made one is released, and *out is left alone.
template <typename T, typename Interface, typename Initialise, typename... Arguments>
HRESULT MakeObject(Interface** out, Initialise initialise, Arguments... arguments) {
    T* made = new (std::nothrow) T(arguments...);
    if (!made) return E_OUTOFMEMORY;
    const HRESULT hr = initialise(made);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *out = made;
    return D3D_OK;
}

// A runtime's reference count, its adapter's mode and device creation. Runtime: the derived
// runtime, which knows its caps (Caps) and the mode (CurrentDisplayMode); Device: its device, made
// from the runtime and initialised from the presentation parameters (Initialise).
template <typename Runtime, typename Device>
class RuntimeBase : public Counted<IDirect3D8> {
public:
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
        *mode = Self()->CurrentDisplayMode();
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentParameters,
                         IDirect3DDevice8** device) override {
        if (!IsValidDeviceRequest(adapter, presentParameters, device, behaviorFlags)) {
            return D3DERR_INVALIDCALL;
        }
        if (deviceType != Self()->Caps().DeviceType) return D3DERR_NOTAVAILABLE;
        return MakeObject<Device>(
            device, [&](Device* made) { return made->Initialise(focusWindow, *presentParameters); },
            Self());
    }

private:
    Runtime* Self() { return static_cast<Runtime*>(this); }
};

// Reference counting and the base-texture methods, once for the three textures. Core: the
// runtime's texture base, with its device, type and level count.
template <typename Interface, typename Core>
class TextureObject : public Counted<Interface>, public Core {
public:
    HRESULT GetDevice(IDirect3DDevice8** out) override {
        if (!out) return D3DERR_INVALIDCALL;
        this->device->AddRef();
        *out = this->device;
        return D3D_OK;
    }
    D3DRESOURCETYPE GetType() override { return this->type; }
    DWORD GetLevelCount() override { return this->levelCount; }
};

// What the description of a level says whether it is a surface or a volume. Core: the runtime's
// texture base, with its format, usage and pool; Desc: D3DSURFACE_DESC or D3DVOLUME_DESC.
template <typename Core, typename Desc>
void DescribeLevel(const Core& core, const LevelLayout& layout, D3DRESOURCETYPE type, Desc* desc) {
    desc->Format = core.format;
    desc->Type = type;
    desc->Usage = core.usage;
    desc->Pool = core.pool;
    desc->Size = uint32_t(layout.bytes);
    desc->Width = layout.width;
    desc->Height = layout.height;
}

// The description of a surface-like level and of a volume level of a texture.
template <typename Core>
void DescribeSurface(const Core& core, const LevelLayout& layout, D3DSURFACE_DESC* desc) {
    DescribeLevel(core, layout, D3DRTYPE_SURFACE, desc);
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
}

template <typename Core>
void DescribeVolume(const Core& core, const LevelLayout& layout, D3DVOLUME_DESC* desc) {
    DescribeLevel(core, layout, D3DRTYPE_VOLUME, desc);
    desc->Depth = layout.depth;
}

// Whether any level of any face of a texture is locked.
template <typename Core>
bool IsAnyLevelLocked(Core& core) {
    for (uint32_t face = 0; face < core.faceCount; ++face) {
        for (uint32_t level = 0; level < core.levelCount; ++level) {
            if (core.LevelAt(face, level).locked) return true;
        }
    }
    return false;
}

// A texture of type T made, described (from here on it holds its device, and its destructor gives
// back what it takes), initialised at its top level's size and given its level objects.
template <typename T, typename Device, typename Interface>
HRESULT MakeTexture(Device* device, D3DRESOURCETYPE type, uint32_t width, uint32_t height,
                    uint32_t depth, uint32_t levels, uint32_t faces, DWORD usage, D3DFORMAT format,
                    D3DPOOL pool, Interface** out) {
    return MakeObject<T>(out, [&](T* made) {
        DescribeTexture(made, device, type, levels, faces, usage, format, pool);
        HRESULT hr = made->Initialise(width, height, depth);
        if (SUCCEEDED(hr)) hr = made->MakeLevels();
        return hr;
    });
}

// The textures of an UpdateTexture: both of device, from system memory into the default or the
// managed pool, of one type, format, level count and size, and neither locked. Null when any of
// that fails.
template <typename Core, typename Device>
bool FindUpdateTextures(const Device* device, IDirect3DBaseTexture8* source,
                        IDirect3DBaseTexture8* destination, Core** from, Core** to) {
    Core* a = source ? dynamic_cast<Core*>(source) : nullptr;
    Core* b = destination ? dynamic_cast<Core*>(destination) : nullptr;
    if (!a || !b || a->device != device || b->device != device) return false;
    if (a->pool != D3DPOOL_SYSTEMMEM ||
        (b->pool != D3DPOOL_DEFAULT && b->pool != D3DPOOL_MANAGED)) {
        return false;
    }
    if (a->type != b->type || a->format != b->format || a->levelCount != b->levelCount) {
        return false;
    }
    const auto& top = a->LevelAt(0, 0).layout;
    const auto& other = b->LevelAt(0, 0).layout;
    if (top.width != other.width || top.height != other.height || top.depth != other.depth) {
        return false;
    }
    if (IsAnyLevelLocked(*a) || IsAnyLevelLocked(*b)) return false;
    *from = a;
    *to = b;
    return true;
}

}  // namespace gfxcommon
