// bench/ResampleMipBench.cpp
// Resampling (tent, linear, point) and mip chains, beside a plain integer 2x2 mean chain and,
// when the package is installed, the stb tent resampler.
#include <algorithm>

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
    const RECT whole = {0, 0, LONG(sw), LONG(sh)};
    for (auto _ : state) {
        if (FAILED(SurfaceFromMemory(surface.Get(), nullptr, nullptr, picture.data(),
                                     D3DFMT_A8R8G8B8, sw * 4, nullptr, &whole, filter, 0))) {
            state.SkipWithError("resample failed");
        }
    }
    SetMegapixels(state, double(dw) * dh);
}

void BM_TentUp(benchmark::State& s) {
    Resample(s, 1000, 750, 1024, 1024, FILTER_TRIANGLE | FILTER_DITHER);
}
void BM_LinearDown(benchmark::State& s) {
    Resample(s, 4096, 4096, 1000, 1000, FILTER_LINEAR);
}
void BM_TentDown(benchmark::State& s) {
    Resample(s, 4096, 4096, 1000, 1000, FILTER_TRIANGLE);
}
void BM_PointUp2x(benchmark::State& s) {
    Resample(s, 2048, 2048, 4096, 4096, FILTER_POINT);
}

#if TESSARY_HAVE_STB
void BM_BaselineStbTentUp(benchmark::State& state) {
    const auto& picture = BenchPicture(1000, 750);
    std::vector<uint32_t> out(1024 * 1024);
    for (auto _ : state) {
        stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(picture.data()), 1000,
                                   750, 4000, reinterpret_cast<unsigned char*>(out.data()), 1024,
                                   1024, 4096, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                   STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, 1024.0 * 1024);
}
BENCHMARK(BM_BaselineStbTentUp)->Unit(benchmark::kMillisecond);
#endif

void BM_MipChain(benchmark::State& state, DWORD filter) {
    const uint32_t size = 4096;
    const auto& picture = BenchPicture(size, size);
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DSurface8> top;
    if (FAILED(BenchDevice()->CreateTexture(size, size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                            texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, top.Out()))) {
        state.SkipWithError("no texture");
        return;
    }
    const RECT whole = {0, 0, LONG(size), LONG(size)};
    SurfaceFromMemory(top.Get(), nullptr, nullptr, picture.data(), D3DFMT_A8R8G8B8, size * 4,
                      nullptr, &whole, FILTER_POINT, 0);
    for (auto _ : state) {
        if (FAILED(GenerateMipLevels(texture.Get(), nullptr, 0, filter))) {
            state.SkipWithError("mip generation failed");
        }
    }
    SetMegapixels(state, double(size) * size);
}

// The full chain of 2x2 rounded means on packed A8R8G8B8, as a user would write it.
void BM_BaselineMipLoop(benchmark::State& state) {
    const uint32_t size = 4096;
    std::vector<uint32_t> level = BenchPicture(size, size), next;
    for (auto _ : state) {
        const uint32_t* src = level.data();
        std::vector<uint32_t> a(size_t(size / 2) * (size / 2)), b;
        uint32_t w = size;
        std::vector<uint32_t>* out = &a;
        while (w > 1) {
            const uint32_t half = w / 2;
            out->resize(size_t(half) * half);
            for (uint32_t y = 0; y < half; ++y) {
                for (uint32_t x = 0; x < half; ++x) {
                    const uint32_t* p = src + size_t(2 * y) * w + 2 * x;
                    uint32_t pixel = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        const uint32_t sum = ((p[0] >> shift) & 255) + ((p[1] >> shift) & 255) +
                                             ((p[w] >> shift) & 255) + ((p[w + 1] >> shift) & 255);
                        pixel |= ((sum + 2) >> 2) << shift;
                    }
                    (*out)[size_t(y) * half + x] = pixel;
                }
            }
            src = out->data();
            out = out == &a ? &b : &a;
            w = half;
        }
        benchmark::DoNotOptimize(src);
    }
    SetMegapixels(state, double(size) * size);
}

}  // namespace

BENCHMARK(BM_TentUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TentDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointUp2x)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MipChain, box, FILTER_BOX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MipChain, box_dither, FILTER_BOX | FILTER_DITHER)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMipLoop)->Unit(benchmark::kMillisecond);
