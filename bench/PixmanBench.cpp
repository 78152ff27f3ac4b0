// bench/PixmanBench.cpp
// pixman as a peer, when the package is installed: packing 32-bit pixels to R5G6B5 (a copy
// composite, no dither) and bilinear scaling of 32-bit pixels, both single-threaded. Beside them
// the memory floor of the packing: one pass that reads every source pixel and writes every
// destination pixel with the cheapest narrowing there is.
#include <cstdint>
#include <vector>

#include "bench/BenchSupport.h"

#if TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// No packing can take less than reading 4 bytes and writing 2 a pixel.
void BM_FloorPack16(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const std::vector<uint32_t>& picture = BenchPicture(w, h);
    std::vector<uint16_t> out(size_t(w) * h);
    for (auto _ : state) {
        const uint32_t* in = picture.data();
        uint16_t* to = out.data();
        for (size_t i = 0, n = out.size(); i < n; ++i) to[i] = uint16_t(in[i] >> 8);
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, double(w) * h);
}

#if TESSARY_HAVE_PIXMAN

pixman_image_t* Wrap(pixman_format_code_t format, uint32_t w, uint32_t h, void* bits,
                     uint32_t pitch) {
    return pixman_image_create_bits(format, int(w), int(h), static_cast<uint32_t*>(bits),
                                    int(pitch));
}

void BM_BaselinePixmanPack(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    std::vector<uint32_t> picture = BenchPicture(w, h);
    std::vector<uint16_t> out(size_t(w) * h);
    pixman_image_t* source = Wrap(PIXMAN_x8r8g8b8, w, h, picture.data(), w * 4);
    pixman_image_t* destination = Wrap(PIXMAN_r5g6b5, w, h, out.data(), w * 2);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0,
                                 int32_t(w), int32_t(h));
        benchmark::ClobberMemory();
    }
    pixman_image_unref(destination);
    pixman_image_unref(source);
    SetMegapixels(state, double(w) * h);
}

// Bilinear scaling with wrapping edges, as the linear filter treats them by default.
void PixmanBilinear(benchmark::State& state, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
    std::vector<uint32_t> picture = BenchPicture(sw, sh);
    std::vector<uint32_t> out(size_t(dw) * dh);
    pixman_image_t* source = Wrap(PIXMAN_a8r8g8b8, sw, sh, picture.data(), sw * 4);
    pixman_image_t* destination = Wrap(PIXMAN_x8r8g8b8, dw, dh, out.data(), dw * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(sw) / dw),
                                pixman_double_to_fixed(double(sh) / dh));
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0,
                                 int32_t(dw), int32_t(dh));
        benchmark::ClobberMemory();
    }
    pixman_image_unref(destination);
    pixman_image_unref(source);
    SetMegapixels(state, double(dw) * dh);
}

void BM_BaselinePixmanBilinearDown(benchmark::State& s) {
    PixmanBilinear(s, 4096, 4096, 1000, 1000);
}
void BM_BaselinePixmanBilinearUp(benchmark::State& s) {
    PixmanBilinear(s, 1000, 750, 1024, 1024);
}

#endif

}  // namespace

BENCHMARK(BM_FloorPack16)->Apply(PictureSizes);
#if TESSARY_HAVE_PIXMAN
BENCHMARK(BM_BaselinePixmanPack)->Apply(PictureSizes);
BENCHMARK(BM_BaselinePixmanBilinearDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePixmanBilinearUp)->Unit(benchmark::kMillisecond);
#endif
