// pixel/CpuFeatures.cpp
// Detection once per process, the mask and the tallies of the wide forms.
#include "pixel/CpuFeatures.h"

#include <atomic>
#include <bit>

namespace {

uint32_t AskCpu() {
    // Set before any query, so a non-x86 build still reports this bit and nothing else.
    uint32_t features = CPU_FAST_LOOPS;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) features |= CPU_SSSE3;
    if (__builtin_cpu_supports("avx")) features |= CPU_AVX;
    if (__builtin_cpu_supports("avx2")) features |= CPU_AVX2;
    // Both must be present, since one bit stands for the pair.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        features |= CPU_AVX512BW;
#endif
    return features;
}

std::atomic<uint32_t> featureMask{CPU_ALL_FEATURES};
// One counter per feature bit, indexed by bit position: the mask 0b11111 has width 5, so CPU_AVX2
// (1 << 2) uses slot 2.
std::atomic<uint64_t> wideCalls[std::bit_width(CPU_ALL_FEATURES)];

}  // namespace

uint32_t DetectedCpuFeatures() {
    // Initialisation of a function-local static is thread-safe, so concurrent first callers share
    // one detection.
    static const uint32_t detected = AskCpu();
    return detected;
}

bool HasCpuFeature(CpuFeature feature) {
    return (DetectedCpuFeatures() & featureMask.load(std::memory_order_relaxed) & feature) != 0;
}

void SetCpuFeatureMask(uint32_t mask) {
    featureMask.store(mask, std::memory_order_relaxed);
}

uint32_t CpuFeatureMask() {
    return featureMask.load(std::memory_order_relaxed);
}

void NoteWideForm(CpuFeature feature) {
    // The feature must be a single nonzero flag: zero would give index 32, past the array.
    wideCalls[std::countr_zero(uint32_t(feature))].fetch_add(1, std::memory_order_relaxed);
}

uint64_t WideFormCalls(CpuFeature feature) {
    return wideCalls[std::countr_zero(uint32_t(feature))].load(std::memory_order_relaxed);
}
