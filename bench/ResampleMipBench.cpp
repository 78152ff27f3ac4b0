// bench/ResampleMipBench.cpp
// Resampling (tent, linear, point) and mip chains, beside a plain integer 2x2 mean chain and,
// when the package is installed, the stb tent resampler.
#include <algorithm>

#include "bench/BaselineLoops.h"
#include "bench/BenchSupport.h"
#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceLoad.h"

#if TESSARY_HAVE_STB
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#endif

namespace {

// Times the library's image scaling and mip generation, with hand-written and third-party loops
// beside them for comparison. Resample and BM_MipChain hold the shared bodies, and the small
// functions or captured arguments choose sizes and filters. Each benchmark gets its source from
// BenchPicture and allocates its destination before the timed loop, so only the pixel work is
// measured. Scaling rates count destination pixels, while mip rates count the top level's pixels.
void Resample(benchmark::State& state, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
              DWORD filter) {
    const auto& picture = BenchPicture(sw, sh);
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DSurface8> surface;
    if (FAILED(BenchDevice()->CreateTexture(dw, dh, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                            texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, surface.Out()))) {
        state.SkipWithError("no destination surface");
        return;
    }
    // The rectangle covers the entire source, so the scale is purely the ratio of the two sizes.
    const RECT whole = {0, 0, LONG(sw), LONG(sh)};
    for (auto _ : state) {
        if (FAILED(SurfaceFromMemory(surface.Get(), nullptr, nullptr, picture.data(),
                                     D3DFMT_A8R8G8B8, sw * 4, nullptr, &whole, filter, 0))) {
            state.SkipWithError("resample failed");
        }
    }
    // Only output counts: shrinking 4096 x 4096 to 1000 x 1000 is reported as 1 megapixel a pass,
    // though the source has about 16.8. Compare rates only between runs of equal sizes.
    SetMegapixels(state, double(dw) * dh);
}

// The axes scale differently here, 1.024 across and about 1.365 down. This is the one scaling run
// that also dithers.
void BM_TentUp(benchmark::State& s) {
    Resample(s, 1000, 750, 1024, 1024, FILTER_TRIANGLE | FILTER_DITHER);
}
void BM_LinearDown(benchmark::State& s) {
    Resample(s, 4096, 4096, 1000, 1000, FILTER_LINEAR);
}
void BM_LinearUp(benchmark::State& s) {
    Resample(s, 1000, 750, 1024, 1024, FILTER_LINEAR);
}
void BM_TentDown(benchmark::State& s) {
    Resample(s, 4096, 4096, 1000, 1000, FILTER_TRIANGLE);
}
// An exact doubling on both axes, so each source pixel can fill a 2 x 2 block.
void BM_PointUp2x(benchmark::State& s) {
    Resample(s, 2048, 2048, 4096, 4096, FILTER_POINT);
}

#if TESSARY_HAVE_STB
void BM_BaselineStbTentUp(benchmark::State& state) {
    // Four independent channels and wrapping edges, as the default filter treats them.
    const auto& picture = BenchPicture(1000, 750);
    // Sized for the 1024 x 1024 result once, outside the timing. The strides passed below are in
    // bytes: 1000 * 4 = 4000 for the source and 1024 * 4 = 4096 for the output.
    std::vector<uint32_t> out(1024 * 1024);
    for (auto _ : state) {
        stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(picture.data()), 1000,
                                   750, 4000, reinterpret_cast<unsigned char*>(out.data()), 1024,
                                   1024, 4096, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_WRAP,
                                   STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        // Nothing reads the output, so this makes the compiler treat its writes as needed.
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, 1024.0 * 1024);
}
// Registered inside the guard, since the function exists only when stb is available.
BENCHMARK(BM_BaselineStbTentUp)->Unit(benchmark::kMillisecond);
#endif

// The filter comes from the registrations at the end of the file, which run this body with and
// without dither.
void BM_MipChain(benchmark::State& state, DWORD filter) {
    const uint32_t size = 4096;
    const auto& picture = BenchPicture(size, size);
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DSurface8> top;
    // A level count of 0 asks for the full chain: 4096 down to 1 is 13 levels.
    if (FAILED(BenchDevice()->CreateTexture(size, size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                            texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, top.Out()))) {
        state.SkipWithError("no texture");
        return;
    }
    const RECT whole = {0, 0, LONG(size), LONG(size)};
    // Fills the top level once, before timing. Source and destination are the same size, so point
    // filtering amounts to a copy.
    SurfaceFromMemory(top.Get(), nullptr, nullptr, picture.data(), D3DFMT_A8R8G8B8, size * 4,
                      nullptr, &whole, FILTER_POINT, 0);
    for (auto _ : state) {
        // Each pass starts from the same untouched top level and overwrites the smaller ones, so
        // repeated passes do equal work.
        if (FAILED(GenerateMipLevels(texture.Get(), nullptr, 0, filter))) {
            state.SkipWithError("mip generation failed");
        }
    }
    // Counts the top level alone, about 16.8 megapixels, as the baseline and the floor below do,
    // so the three rates compare directly. The smaller levels would add about a third.
    SetMegapixels(state, double(size) * size);
}

// The full chain of 2x2 rounded means on packed A8R8G8B8, as a user would write it, into levels
// allocated once (the library writes into the texture's existing levels too).
void BM_BaselineMipLoop(benchmark::State& state) {
    const uint32_t size = 4096;
    const std::vector<uint32_t>& top = BenchPicture(size, size);
    std::vector<std::vector<uint32_t>> levels;
    // Makes 12 levels, 2048 down to 1, or 5592405 pixels in all. Halving 1 gives 0, which ends the
    // loop.
    for (uint32_t w = size / 2; w >= 1; w /= 2) levels.emplace_back(size_t(w) * w);
    for (auto _ : state) {
        PlainMipChain(top.data(), size, &levels);
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, double(size) * size);
}

// One pass that reads every byte of a top level once and keeps nothing: no mip chain, however
// it is computed, can take less than this.
void BM_FloorReadTopLevel(benchmark::State& state) {
    const uint32_t size = 4096;
    const std::vector<uint32_t>& top = BenchPicture(size, size);
    for (auto _ : state) {
        uint32_t folded = 0;
        for (const uint32_t pixel : top) folded |= pixel;
        // Without a use of the folded value the compiler could drop the entire read loop.
        benchmark::DoNotOptimize(folded);
    }
    SetMegapixels(state, double(size) * size);
}

}  // namespace

BENCHMARK(BM_TentUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TentDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointUp2x)->Unit(benchmark::kMillisecond);
// The second argument becomes part of the reported name, as in BM_MipChain/box, and the third is
// passed as the filter.
BENCHMARK_CAPTURE(BM_MipChain, box, FILTER_BOX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MipChain, box_dither, FILTER_BOX | FILTER_DITHER)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMipLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadTopLevel)->Unit(benchmark::kMillisecond);
