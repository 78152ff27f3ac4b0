// gfx/soft/Runtime.cpp
// The runtime object: the exported entry point, runtimes from profiles and format checks (device
// creation is the runtime base's, gfx/common/Objects.h).
#include <new>

#include "gfx/common/Checks.h"
#include "gfx/soft/Objects.h"

// A wrong version and a failed allocation both come back as null, so the caller can't tell them
// apart.
IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return soft::CreateRuntime(soft::DefaultProfile());
}

namespace soft {

// Running out of memory gives null instead of an exception; CreateHeadlessDevice turns that null
// into E_OUTOFMEMORY.
IDirect3D8* CreateRuntime(const Profile& profile) {
    return new (std::nothrow) Runtime(profile);
}

Runtime::Runtime(const Profile& p) : profile(p) {
    NoteObjectCreated();
}

Runtime::~Runtime() {
    NoteObjectDestroyed();
}

// kind indexes the table unchecked, so it must be below KIND_COUNT. The usage test has to come
// first because it sets u.
bool Runtime::Accepts(uint32_t kind, DWORD usage, D3DFORMAT format) const {
    UsageKind u;
    return UsageKindOf(usage, &u) && profile.accepted[kind][u].Contains(format);
}

HRESULT Runtime::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   DWORD usage, D3DRESOURCETYPE resourceType,
                                   D3DFORMAT checkFormat) {
    if (!gfxcommon::IsValidFormatQuery(adapter, adapterFormat, usage)) return D3DERR_INVALIDCALL;
    // A malformed query has been refused by now; a well-formed one for another device type is
    // merely unavailable, whatever its resource type.
    if (deviceType != profile.caps.DeviceType) return D3DERR_NOTAVAILABLE;
    uint32_t kind;
    if (!gfxcommon::ResourceKindOf(resourceType, &kind)) return D3DERR_INVALIDCALL;
    return Accepts(kind, usage, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

}  // namespace soft
