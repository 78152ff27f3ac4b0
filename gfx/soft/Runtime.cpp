// gfx/soft/Runtime.cpp
// The runtime object: the exported entry point, runtimes from profiles, format checks and device
// creation.
#include <new>

#include "gfx/soft/Objects.h"

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return soft::CreateRuntime(soft::DefaultProfile());
}

namespace soft {

IDirect3D8* CreateRuntime(const Profile& profile) {
    return new (std::nothrow) Runtime(profile);
}

Runtime::Runtime(const Profile& p) : profile(p) {
    NoteObjectCreated();
}

Runtime::~Runtime() {
    NoteObjectDestroyed();
}

ULONG Runtime::Release() {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
}

bool Runtime::Accepts(ResourceKind kind, DWORD usage, D3DFORMAT format) const {
    UsageKind u;
    switch (usage) {
        case 0:
            u = USAGE_KIND_NONE;
            break;
        case D3DUSAGE_RENDERTARGET:
            u = USAGE_KIND_RENDERTARGET;
            break;
        case D3DUSAGE_DEPTHSTENCIL:
            u = USAGE_KIND_DEPTHSTENCIL;
            break;
        default:
            return false;
    }
    return profile.accepted[kind][u].Contains(format);
}

namespace {

bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

}  // namespace

HRESULT Runtime::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    *mode = CurrentDisplayMode();
    return D3D_OK;
}

HRESULT Runtime::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   DWORD usage, D3DRESOURCETYPE resourceType,
                                   D3DFORMAT checkFormat) {
    if (adapter != D3DADAPTER_DEFAULT || !IsDisplayFormat(adapterFormat)) {
        return D3DERR_INVALIDCALL;
    }
    if (usage & ~DWORD(D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if (deviceType != profile.caps.DeviceType) return D3DERR_NOTAVAILABLE;
    ResourceKind kind;
    switch (resourceType) {
        case D3DRTYPE_SURFACE:
        case D3DRTYPE_TEXTURE:
            kind = KIND_TEXTURE;
            break;
        case D3DRTYPE_CUBETEXTURE:
            kind = KIND_CUBE;
            break;
        case D3DRTYPE_VOLUME:
        case D3DRTYPE_VOLUMETEXTURE:
            kind = KIND_VOLUME;
            break;
        default:
            return D3DERR_INVALIDCALL;
    }
    return Accepts(kind, usage, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Runtime::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                              DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentParameters,
                              IDirect3DDevice8** device) {
    if (adapter != D3DADAPTER_DEFAULT || !presentParameters || !device) {
        return D3DERR_INVALIDCALL;
    }
    // Exactly one way of processing vertices must be asked for.
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing == 0 || (processing & (processing - 1)) != 0) return D3DERR_INVALIDCALL;
    if (deviceType != profile.caps.DeviceType) return D3DERR_NOTAVAILABLE;

    Device* created = new (std::nothrow) Device(this);
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->Initialise(focusWindow, *presentParameters);
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    *device = created;
    return D3D_OK;
}

}  // namespace soft
