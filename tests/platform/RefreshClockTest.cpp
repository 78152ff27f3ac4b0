// tests/platform/RefreshClockTest.cpp
// The refresh schedule in simulated time: one frame per refresh while frames are ready in time,
// every other refresh when a frame takes longer than one, never two frames at one refresh.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/RefreshClock.h"

namespace {

using Clock = RefreshClock::Clock;
using std::chrono::microseconds;

// Frames that each take renderTime to make, one after another; returns how many the clock shows
// in the simulated second that follows the first one shown.
int FramesInASecond(uint32_t rate, microseconds renderTime) {
    RefreshClock clock;
    const Clock::time_point first = clock.NextRefresh(Clock::time_point{} + renderTime, rate);
    Clock::time_point shown = first;
    int frames = 0;
    for (;;) {
        shown = clock.NextRefresh(shown + renderTime, rate);
        if (shown - first > std::chrono::seconds(1)) return frames;
        ++frames;
    }
}

}  // namespace

TEST(RefreshClock, ShowsOneFramePerRefreshInSimulatedTime) {
    const struct {
        uint32_t rate;
        microseconds render;
        int frames;
    } cases[] = {
        {75, microseconds(1000), 75},   // quick frames: every refresh
        {60, microseconds(16000), 60},  // just under a period of 16667
        {0, microseconds(2000), 60},    // no rate reported: 60 a second
        {60, microseconds(20000), 30},  // over one period: every other refresh
        {144, microseconds(100), 144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rate " << c.rate << ", render " << c.render.count());
        EXPECT_EQ(c.frames, FramesInASecond(c.rate, c.render));
    }
}

TEST(RefreshClock, AnEarlyWakeUpDoesNotShowTwoFramesAtOneRefresh) {
    RefreshClock clock;
    const Clock::time_point start{};
    const Clock::time_point first = clock.NextRefresh(start + microseconds(10), 100);
    // Ready again a moment before the refresh it was just shown at, as after an early wake-up.
    const Clock::time_point second = clock.NextRefresh(first - microseconds(50), 100);
    EXPECT_EQ(std::chrono::milliseconds(10), second - first);
}

TEST(RefreshClock, ANewRateStartsTheScheduleAfresh) {
    RefreshClock clock;
    const Clock::time_point start{};
    clock.NextRefresh(start, 60);
    const Clock::time_point now = start + microseconds(123456);
    EXPECT_EQ(now + microseconds(10000), clock.NextRefresh(now, 100));
}
