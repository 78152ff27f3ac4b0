// tests/gfx/PresentPacingTest.cpp
// Presents keep to the display's refresh (a pretended rate, or 60 a second where the display
// reports none, as the offscreen driver does), sleeping between refreshes rather than spinning;
// TESSARY_NO_VSYNC=1 lets them run as fast as they are made. The exact schedule is checked in
// simulated time by the refresh clock's own tests; here, in real time on a machine that may be
// busy, a frame can miss its refresh but never come early.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>

#include "gfx/Ref.h"
#include "tests/gfx/OffscreenWindow.h"
#include "tests/support/SoftDevice.h"

namespace {

double Seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class PresentPacing : public OffscreenWindowTest {
protected:
    void SetUp() override {
        OffscreenWindowTest::SetUp();
        *d3d.Out() = Direct3DCreate8(120);
        ASSERT_TRUE(d3d);
        D3DPRESENT_PARAMETERS p = softtest::WindowedParameters(128, 96, D3DFMT_X8R8G8B8);
        ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.Out()));
    }
    void TearDown() override {
        unsetenv("TESSARY_NO_VSYNC");
        device.Reset();
        d3d.Reset();
        OffscreenWindowTest::TearDown();
    }

    // Wall and process CPU seconds that `frames` cleared and presented frames take, counted from
    // the end of one present so that the first does not wait for a refresh of its own.
    void Run(int frames, double* wall, double* cpu) {
        ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
        const double wallStart = Seconds(CLOCK_MONOTONIC);
        const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | i, 1, 0));
            ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
        }
        *wall = Seconds(CLOCK_MONOTONIC) - wallStart;
        *cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    }

    Ref<IDirect3D8> d3d;
    Ref<IDirect3DDevice8> device;
};

}  // namespace

TEST_F(PresentPacing, OneFramePerRefreshWithoutSpinning) {
    const struct { uint32_t pretended, rate; } cases[] = {{75, 75}, {0, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "refresh " << c.rate);
        platform_test::SetFakeRefreshRate(c.pretended);
        double wall = 0, cpu = 0;
        Run(int(c.rate), &wall, &cpu);  // a second of frames
        EXPECT_LE(c.rate / wall, 1.02 * c.rate) << "frames per second";
        EXPECT_GE(c.rate / wall, 0.5 * c.rate) << "frames per second";
        EXPECT_LT(cpu, 0.25 * wall) << "the waits sleep";
    }
}

TEST_F(PresentPacing, TurnedOffFramesRunAsFastAsTheyAreMade) {
    platform_test::SetFakeRefreshRate(10);
    setenv("TESSARY_NO_VSYNC", "1", 1);
    double wall = 0, cpu = 0;
    Run(20, &wall, &cpu);
    EXPECT_LT(wall, 0.5) << "20 frames paced at 10 a second would take two seconds";
}
