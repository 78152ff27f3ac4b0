// gfx/soft/Diagnostics.cpp
// The runtime's process-wide test hooks: live objects, misuse, and the fault switches. Test
// binaries run on one thread, so plain counters serve.
#include "gfx/soft/Objects.h"
#include "platform/FrameScaling.h"

namespace soft {

namespace {

uint64_t g_liveObjects = 0;
uint64_t g_misuse = 0;
bool g_lockChecks = true;
bool g_fastPaths = true;

struct FaultSwitch {
    uint32_t failAt = 0;  // 0: disarmed
    uint32_t calls = 0;
    bool happened = false;
    HRESULT result = E_OUTOFMEMORY;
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
    g_faults[kind] = FaultSwitch{n, 0, false, result};
}

void DisarmFaults() {
    for (FaultSwitch& s : g_faults) s = FaultSwitch{};
}

uint32_t CallsSinceArmed(Fault kind) {
    return kind < FAULT_COUNT ? g_faults[kind].calls : 0;
}

bool FaultHappened(Fault kind) {
    return kind < FAULT_COUNT && g_faults[kind].happened;
}

bool TakeFault(Fault kind, HRESULT* result) {
    FaultSwitch& s = g_faults[kind];
    if (s.failAt == 0) return false;
    ++s.calls;
    if (s.calls != s.failAt) return false;
    s.happened = true;
    *result = s.result;
    return true;
}

}  // namespace soft
