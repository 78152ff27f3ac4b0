// bench/FrameBench.cpp
// One frame of the demonstration on the software device: Clear, 256 textured pieces of two
// triangles each, Present to an offscreen 640 x 480 window; once with the picture intact and once
// a while into an explosion. The back buffer is either the default profile's display fallback
// (1024 x 768, scaled down when presented) or 640 x 480 like the window.
#include <benchmark/benchmark.h>

#include "bench/FrameScene.h"
#include "gfx/D3D8.h"
#include "gfx/soft/SoftRuntime.h"

namespace {

// The software runtime with its display mode at the back buffer's size.
IDirect3D8* SoftRuntime(UINT width, UINT height) {
    soft::Profile profile = soft::DefaultProfile();
    profile.useDesktopMode = false;
    profile.displayMode.Width = width;
    profile.displayMode.Height = height;
    return soft::CreateRuntime(profile);
}

void FrameIntact(benchmark::State& state, UINT width, UINT height) {
    FrameScene scene;
    if (!scene.Open(SoftRuntime(width, height), width, height)) {
        state.SkipWithError("no offscreen window or device");
        return;
    }
    scene.Update();
    for (auto _ : state) scene.Frame();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void FrameExploded(benchmark::State& state, UINT width, UINT height) {
    FrameScene scene;
    if (!scene.Open(SoftRuntime(width, height), width, height)) {
        state.SkipWithError("no offscreen window or device");
        return;
    }
    scene.Explode();
    for (int i = 0; i < 120; ++i) scene.Update();  // pieces spread and tumbling
    for (auto _ : state) scene.Frame();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameIntact(benchmark::State& state) {
    FrameIntact(state, 1024, 768);
}
BENCHMARK(BM_FrameIntact)->Unit(benchmark::kMillisecond);

void BM_FrameExploded(benchmark::State& state) {
    FrameExploded(state, 1024, 768);
}
BENCHMARK(BM_FrameExploded)->Unit(benchmark::kMillisecond);

// The case: a 640 x 480 back buffer shown one to one.
void BM_Frame640Intact(benchmark::State& state) {
    FrameIntact(state, 640, 480);
}
BENCHMARK(BM_Frame640Intact)->Unit(benchmark::kMillisecond);

void BM_Frame640Exploded(benchmark::State& state) {
    FrameExploded(state, 640, 480);
}
BENCHMARK(BM_Frame640Exploded)->Unit(benchmark::kMillisecond);

}  // namespace
