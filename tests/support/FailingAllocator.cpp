// tests/support/FailingAllocator.cpp
// Replacement operator new and delete on malloc; the nothrow forms (the only ones the library
// uses) can fail on request, the throwing forms never do.
#include "tests/support/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

// Test binaries run on one thread; this state belongs to the test harness, not the library.
uint64_t g_failAt = 0;
uint64_t g_count = 0;
bool g_failed = false;

void* Allocate(std::size_t bytes) {
    if (g_failAt != 0) {
        ++g_count;
        if (g_count == g_failAt) {
            g_failed = true;
            return nullptr;
        }
    }
    return std::malloc(bytes ? bytes : 1);
}

void* AllocateOrThrow(std::size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace testing_alloc {

void FailNthAllocation(uint64_t n) {
    g_failAt = n;
    g_count = 0;
    g_failed = false;
}
void Disarm() {
    FailNthAllocation(0);
}
uint64_t AllocationsSinceArmed() {
    return g_count;
}
bool FailureHappened() {
    return g_failed;
}

}  // namespace testing_alloc

void* operator new(std::size_t bytes) {
    return AllocateOrThrow(bytes);
}
void* operator new[](std::size_t bytes) {
    return AllocateOrThrow(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return Allocate(bytes);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
