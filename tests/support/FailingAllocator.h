// tests/support/FailingAllocator.h
// Drives allocation-failure paths: every test binary replaces the nothrow forms of operator new
// (the only ones the library uses) with versions that can be told to fail the Nth allocation.
#pragma once

#include <cstdint>

namespace testing_alloc {

// From now on, the nth nothrow allocation (1-based) returns null; 0 disarms.
void FailNthAllocation(uint64_t n);
void Disarm();
// Nothrow allocations made since the last FailNthAllocation or Disarm.
uint64_t AllocationsSinceArmed();
// True once the armed failure has been handed out.
bool FailureHappened();

// Runs call with the 1st, 2nd, ... allocation failing until a run completes without reaching the
// armed allocation; check(result, failedAt) sees every run, failedAt 0 for the final clean run.
// Returns the number of runs that failed an allocation.
template <typename Call, typename Check>
uint64_t SweepAllocationFailures(Call call, Check check, uint64_t limit = 100000) {
    for (uint64_t n = 1; n <= limit; ++n) {
        FailNthAllocation(n);
        auto result = call();
        const bool failed = FailureHappened();
        Disarm();
        check(result, failed ? n : 0);
        if (!failed) return n - 1;
    }
    return limit;
}

}  // namespace testing_alloc
