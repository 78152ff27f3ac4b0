// pixel/CpuFeatures.h
// What the processor offers the wide forms of the pixel and surface kernels, asked of the CPU once.
//
// A process-wide mask lets tests and benchmarks turn features off, so the plain and narrower
// forms can be run and compared on a processor that has the wide ones. It is the one piece of
// mutable global state of the library: only tests and benchmarks set it; production code reads
// it and never writes it. A tally per feature counts the calls that the wide forms served, so a
// test can tell that a fast path ran rather than quietly falling back.
//
// The switches that choose plain loops, and how each stands to the mask:
// - CPU_FAST_LOOPS, a bit of the mask rather than of the processor: the fast forms that need no
//   feature (table conversions, SSE2 gathers). With it off the surface strategies run their
//   plain loops only, so a mask of 0 leaves the library nothing but its reference loops.
// - SurfaceBlitter::plainLoops: the same for one blitter, whatever the mask; tests set it to
//   compare a blit made both ways under one mask.
// - soft::EnableFastPaths: the software runtime sits below the library and cannot read the mask;
//   its switch is its own, and it also sets the platform's UsePlainFrameScaling. The tests' mask
//   setting (TESSARY_TEST_CPU_MASK) sets it from CPU_FAST_LOOPS, so a run with the mask at 0 is
//   plain in the runtime too.
#pragma once

#include <cstdint>

enum CpuFeature : uint32_t {
    CPU_SSSE3 = 1u << 0,
    CPU_AVX = 1u << 1,
    CPU_AVX2 = 1u << 2,
    CPU_AVX512BW = 1u << 3,    // AVX-512 F and BW together
    CPU_FAST_LOOPS = 1u << 4,  // always detected: the fast forms any processor runs
};

constexpr uint32_t CPU_ALL_FEATURES =
    CPU_SSSE3 | CPU_AVX | CPU_AVX2 | CPU_AVX512BW | CPU_FAST_LOOPS;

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
