// bench/PeakMemory.cpp
// Replacement operator new and delete that count live and peak bytes. The benchmark is one
// thread; the counters belong to the harness.
#include "bench/PeakMemory.h"

#include <cstdlib>
#include <new>

namespace {

size_t g_live = 0;
size_t g_peak = 0;
size_t g_base = 0;  // live bytes when the count was reset: the harness's own caches

// Each block carries its size in front, so delete can subtract it.
void* Allocate(size_t bytes) {
    auto* block = static_cast<size_t*>(std::malloc(bytes + 16));
    if (!block) return nullptr;
    *block = bytes;
    g_live += bytes;
    if (g_live > g_peak) g_peak = g_live;
    return reinterpret_cast<char*>(block) + 16;
}

void Free(void* p) {
    if (!p) return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(p) - 16);
    g_live -= *block;
    std::free(block);
}

}  // namespace

void ResetPeakMemory() {
    g_base = g_live;
    g_peak = g_live;
}
size_t PeakMemoryBytes() {
    return g_peak - g_base;
}

void* operator new(size_t bytes) {
    void* p = Allocate(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t bytes) {
    return operator new(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return Allocate(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return Allocate(bytes);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
