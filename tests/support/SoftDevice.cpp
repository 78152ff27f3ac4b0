// tests/support/SoftDevice.cpp
// The software-device fixture and its helpers.
#include "tests/support/SoftDevice.h"

#include <cstring>

soft::Profile SoftDeviceTest::MakeProfile() {
    return soft::DefaultProfile();
}

void SoftDeviceTest::SetUp() {
    // Both counters are read before CreateRuntime, so the runtime and device made below count as
    // extra live objects until TearDown releases them.
    liveAtStart = soft::LiveObjectCount();
    misuseAtStart = soft::MisuseCount();
    // The profile's own display mode, never the desktop's, as the library's headless devices have.
    soft::Profile profile = MakeProfile();
    profile.useDesktopMode = false;
    direct3d = soft::CreateRuntime(profile);
    // A failed ASSERT leaves SetUp at once, so no device is asked of a null runtime.
    ASSERT_NE(nullptr, direct3d);
    device = softtest::CreateHeadlessDevice(direct3d, BackBufferWidth(), BackBufferHeight(),
                                            BackBufferFormat());
    ASSERT_NE(nullptr, device);
}

void SoftDeviceTest::TearDown() {
    soft::DisarmFaults();
    // GoogleTest runs TearDown even after SetUp stopped at an ASSERT, so either pointer may be
    // null here. Both releases must come before the counters are compared, or the fixture's own
    // objects would be reported as left alive.
    if (device) device->Release();
    if (direct3d) direct3d->Release();
    device = nullptr;
    direct3d = nullptr;
    EXPECT_EQ(liveAtStart, soft::LiveObjectCount()) << "runtime objects left alive";
    EXPECT_EQ(misuseAtStart, soft::MisuseCount()) << "runtime misuse detected";
}

namespace softtest {

D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, D3DFORMAT format) {
    D3DPRESENT_PARAMETERS p;
    std::memset(&p, 0, sizeof p);
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = format;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    return p;
}

IDirect3DDevice8* CreateHeadlessDevice(IDirect3D8* direct3d, UINT width, UINT height,
                                       D3DFORMAT format) {
    D3DPRESENT_PARAMETERS p = WindowedParameters(width, height, format);
    IDirect3DDevice8* device = nullptr;
    const HRESULT hr = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
    // EXPECT records the failure without returning, so the null result still reaches the caller.
    EXPECT_EQ(D3D_OK, hr);
    return SUCCEEDED(hr) ? device : nullptr;
}

ULONG RefCount(IUnknown8* object) {
    // Release returns the count after its decrement, which is the count before this AddRef.
    object->AddRef();
    return object->Release();
}

}  // namespace softtest
