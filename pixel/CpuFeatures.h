// pixel/CpuFeatures.h
// What the processor offers the wide forms of the pixel and surface kernels, asked of the CPU once.
//
// A process-wide mask lets tests and benchmarks turn features off, so the plain and narrower
// forms can be run and compared on a processor that has the wide ones. It is the one piece of
// mutable global state of the library: only tests and benchmarks set it; production code reads
// it and never writes it. A tally per feature counts the calls that the wide forms served, so a
// test can tell that a fast path ran rather than quietly falling back.
#pragma once

#include <cstdint>

enum CpuFeature : uint32_t {
    CPU_SSSE3 = 1u << 0,
    CPU_AVX = 1u << 1,
    CPU_AVX2 = 1u << 2,
    CPU_AVX512BW = 1u << 3,  // AVX-512 F and BW together
};

constexpr uint32_t CPU_ALL_FEATURES = CPU_SSSE3 | CPU_AVX | CPU_AVX2 | CPU_AVX512BW;

// The features the processor has, detected on the first call.
uint32_t DetectedCpuFeatures();

// True when the processor has feature and the mask leaves it on.
bool HasCpuFeature(CpuFeature feature);

// The features left on (all by default); for tests and benchmarks only.
void SetCpuFeatureMask(uint32_t mask);
uint32_t CpuFeatureMask();

// Counts one call served by the wide form of feature; WideFormCalls reads the count.
void NoteWideForm(CpuFeature feature);
uint64_t WideFormCalls(CpuFeature feature);

// Sets a mask for its lifetime and puts the previous one back; for tests and benchmarks.
class ScopedCpuFeatureMask {
public:
    explicit ScopedCpuFeatureMask(uint32_t mask) : previous_(CpuFeatureMask()) {
        SetCpuFeatureMask(mask);
    }
    ~ScopedCpuFeatureMask() { SetCpuFeatureMask(previous_); }
    ScopedCpuFeatureMask(const ScopedCpuFeatureMask&) = delete;
    ScopedCpuFeatureMask& operator=(const ScopedCpuFeatureMask&) = delete;

private:
    uint32_t previous_;
};
