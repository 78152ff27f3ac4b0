// gfx/soft/Diagnostics.cpp
// The runtime's process-wide test hooks: live objects, misuse, and the fault switches. They are
// atomic, so that devices on several threads (a batch converter's workers) can create, lock and
// release at the same time; a test that arms a fault still sees exactly its own calls counted.
#include <atomic>

#include "gfx/soft/Objects.h"
#include "platform/FrameScaling.h"

namespace soft {

namespace {

std::atomic<uint64_t> g_liveObjects{0};
std::atomic<uint64_t> g_misuse{0};
std::atomic<bool> g_lockChecks{true};
std::atomic<bool> g_fastPaths{true};

// Each field is atomic on its own; arming is a test's single-threaded set-up, and a call takes
// its number in one step, so exactly one call sees failAt.
struct FaultSwitch {
    std::atomic<uint32_t> failAt{0};  // 0: disarmed
    std::atomic<uint32_t> calls{0};
    std::atomic<bool> happened{false};
    std::atomic<HRESULT> result{E_OUTOFMEMORY};

    void Arm(uint32_t n, HRESULT code) {
        failAt = 0;  // disarmed while the others change
        calls = 0;
        happened = false;
        result = code;
        failAt = n;
    }
};
FaultSwitch g_faults[FAULT_COUNT];

}  // namespace

void NoteObjectCreated() {
    ++g_liveObjects;
}
void NoteObjectDestroyed() {
    --g_liveObjects;
}
void NoteMisuse() {
    ++g_misuse;
}

void EnableLockChecks(bool enabled) {
    g_lockChecks = enabled;
}
bool AreLockChecksEnabled() {
    return g_lockChecks;
}

void EnableFastPaths(bool enabled) {
    g_fastPaths = enabled;
    UsePlainFrameScaling(!enabled);
}
bool AreFastPathsEnabled() {
    return g_fastPaths;
}

uint64_t LiveObjectCount() {
    return g_liveObjects;
}
uint64_t MisuseCount() {
    return g_misuse;
}

void FailNthCall(Fault kind, uint32_t n, HRESULT result) {
    if (kind >= FAULT_COUNT) return;
    g_faults[kind].Arm(n, result);
}

void DisarmFaults() {
    for (FaultSwitch& s : g_faults) s.Arm(0, E_OUTOFMEMORY);
}

uint32_t CallsSinceArmed(Fault kind) {
    return kind < FAULT_COUNT ? g_faults[kind].calls.load() : 0;
}

bool FaultHappened(Fault kind) {
    return kind < FAULT_COUNT && g_faults[kind].happened;
}

bool TakeFault(Fault kind, HRESULT* result) {
    FaultSwitch& s = g_faults[kind];
    const uint32_t failAt = s.failAt;
    if (failAt == 0) return false;
    if (s.calls.fetch_add(1) + 1 != failAt) return false;
    s.happened = true;
    *result = s.result;
    return true;
}

}  // namespace soft
