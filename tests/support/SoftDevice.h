// tests/support/SoftDevice.h
// A GoogleTest fixture on the software runtime: each test gets a runtime and a device, and
// TearDown checks that the test left no runtime object alive and misused nothing.
//
//   class MyTest : public SoftDeviceTest {};              // default profile, 64 x 64 device
//   TEST_F(MyTest, Something) { ... device ... direct3d ... }
//
//   class DxtTest : public SoftDeviceTest {               // another profile
//       soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
//   };
//
// The device is windowed, headless (no window: Present shows nothing), with a 64 x 64 X8R8G8B8
// back buffer (override BackBufferWidth/Height/Format to change it). Whatever MakeProfile returns
// reports its fixed display mode (1024 x 768 X8R8G8B8) rather than the desktop's, so tests do not
// depend on the machine. Release every interface you get before the test ends: TearDown releases
// the device and the runtime, then expects soft::LiveObjectCount() back at its value before SetUp
// and soft::MisuseCount() unchanged. Faults left armed are disarmed.
#pragma once

#include <gtest/gtest.h>

#include "gfx/D3D8.h"
#include "gfx/soft/SoftRuntime.h"

class SoftDeviceTest : public ::testing::Test {
protected:
    virtual soft::Profile MakeProfile();
    virtual UINT BackBufferWidth() { return 64; }
    virtual UINT BackBufferHeight() { return 64; }
    virtual D3DFORMAT BackBufferFormat() { return D3DFMT_X8R8G8B8; }

    void SetUp() override;
    void TearDown() override;

    IDirect3D8* direct3d = nullptr;
    IDirect3DDevice8* device = nullptr;

private:
    uint64_t liveAtStart = 0;
    uint64_t misuseAtStart = 0;
};

namespace softtest {

// Present parameters of a headless windowed device.
D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, D3DFORMAT format);
// A headless windowed device on the runtime; null on failure (the test then fails).
IDirect3DDevice8* CreateHeadlessDevice(IDirect3D8* direct3d, UINT width, UINT height,
                                       D3DFORMAT format = D3DFMT_X8R8G8B8);
// The object's reference count, left as it was.
ULONG RefCount(IUnknown8* object);

// Runs call with the 1st, 2nd, ... call of the kind failing until a run gets through without
// reaching the armed call; check(result, failedAt) sees every run, failedAt 0 for the last.
// Returns the number of runs that failed.
template <typename Call, typename Check>
uint32_t SweepFaults(soft::Fault kind, Call call, Check check, uint32_t limit = 10000) {
    for (uint32_t n = 1; n <= limit; ++n) {
        soft::FailNthCall(kind, n);
        auto result = call();
        const bool failed = soft::FaultHappened(kind);
        soft::DisarmFaults();
        check(result, failed ? n : 0);
        if (!failed) return n - 1;
    }
    return limit;
}

}  // namespace softtest
