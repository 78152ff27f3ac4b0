// platform/RefreshClock.h
// The display's refresh as a clock: refreshes fall at whole periods from the first frame paced,
// and a paced frame is shown at the first refresh after it is ready, one frame per refresh.
#pragma once

#include <chrono>
#include <cstdint>

class RefreshClock {
public:
    using Clock = std::chrono::steady_clock;

    // Sleeps until NextRefresh(now, refreshRate).
    void WaitForNextRefresh(uint32_t refreshRate);

    // The first refresh, at refreshRate per second (the default rate for 0), that lies after now
    // and after the refresh the previous frame was shown at; the frame ready at now is shown
    // then. A new rate starts the clock afresh at now.
    Clock::time_point NextRefresh(Clock::time_point now, uint32_t refreshRate);

private:
    Clock::time_point epoch{};
    Clock::duration period{};
    int64_t lastRefresh = 0;
};

// The rate presents are paced at when the display reports none.
constexpr uint32_t DEFAULT_REFRESH_RATE = 60;

// True unless TESSARY_NO_VSYNC is set to something other than 0: benchmarks turn pacing off.
bool IsPresentPacingWanted();
