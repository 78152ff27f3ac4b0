// platform/RefreshClock.cpp
// Waiting for the next refresh by sleeping to an absolute time, so that late wake-ups do not add
// up and no core spins while a frame waits.
#include "platform/RefreshClock.h"

#include <cstdlib>
#include <cstring>
#include <thread>

void RefreshClock::WaitForNextRefresh(uint32_t refreshRate) {
    std::this_thread::sleep_until(NextRefresh(Clock::now(), refreshRate));
}

RefreshClock::Clock::time_point RefreshClock::NextRefresh(Clock::time_point now,
                                                          uint32_t refreshRate) {
    if (refreshRate == 0) refreshRate = DEFAULT_REFRESH_RATE;
    const Clock::duration wanted =
        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / refreshRate;
    if (wanted != period) {
        period = wanted;
        epoch = now;
        lastRefresh = 0;
    }
    int64_t next = (now - epoch) / period + 1;
    // A wake-up a little early must not show two frames at one refresh.
    if (next <= lastRefresh) next = lastRefresh + 1;
    lastRefresh = next;
    return epoch + next * period;
}

bool IsPresentPacingWanted() {
    const char* off = std::getenv("TESSARY_NO_VSYNC");
    return !off || !*off || std::strcmp(off, "0") == 0;
}
