// bench/DecodeBench.cpp
// Decoding alone, for every file format, beside the floors a user would otherwise hit: libjpeg
// and libpng decoding the same file to 32-bit BGRX, and memcpy of the same bytes.
#include <png.h>
#include <cstddef>
#include <cstdio>

#include <cstring>
#include <memory>

#include "bench/BaselineLoops.h"
#include "bench/BenchSupport.h"
#include "codecs/image/DecodedImage.h"

namespace {

// The DecodedImage lives for one iteration, so building and destroying it is timed along with the
// decoding; the encoded bytes are prepared beforehand.
void BM_Decode(benchmark::State& state, BenchFile file) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(file, w, h);
    for (auto _ : state) {
        DecodedImage image;
        const HRESULT hr = DecodeImage(&image, bytes.data(), uint32_t(bytes.size()), nullptr);
        if (FAILED(hr)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
    }
    SetMegapixels(state, double(w) * h);
}

void BM_BaselineMemcpy(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(BenchFile::Bmp24, w, h);
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, double(w) * h);
}

void BM_BaselineLibjpegBgrx(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(BenchFile::Jpeg, w, h);
    // Allocated and zeroed once, so the loop reuses pages already in place; the gap to the
    // fresh-buffer variant below is the price of a new allocation for each image.
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (auto _ : state) {
        DecodeJpegBgrx(bytes, out.data());
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, double(w) * h);
}

// The same decode into a buffer allocated for each image, as any decoder that hands out a new
// image must: the system maps and zeroes the fresh pages as they are first written.
void BM_BaselineLibjpegBgrxFreshBuffer(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(BenchFile::Jpeg, w, h);
    for (auto _ : state) {
        // Without an initialiser, new leaves the bytes unset, where a vector would add a pass of
        // zeros to each iteration. Freeing the buffer is timed too.
        std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(w) * h * 4]);
        DecodeJpegBgrx(bytes, out.get());
        benchmark::DoNotOptimize(out.get());
    }
    SetMegapixels(state, double(w) * h);
}

// A read position within encoded bytes it does not own; the read callback moves offset on by the
// size of each request.
struct PngSource {
    const uint8_t* data;
    size_t size, offset;
};

void BM_BaselineLibpngBgrx(benchmark::State& state, BenchFile file) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(file, w, h);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (auto _ : state) {
        // Must outlive the reading, as libpng keeps only its address; a new one per iteration
        // starts again at offset 0.
        PngSource source{bytes.data(), bytes.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // A lambda without captures converts to the plain function pointer libpng takes, so the
        // source travels through the io pointer instead.
        png_set_read_fn(png, &source, [](png_structp p, png_bytep dst, png_size_t n) {
            auto* s = static_cast<PngSource*>(png_get_io_ptr(p));
            std::memcpy(dst, s->data + s->offset, n);
            s->offset += n;
        });
        png_read_info(png, info);
        // Transforms must be requested after the header is read and before png_read_update_info,
        // which works them into the row layout. PNG stores red first, so this one swaps red and
        // blue.
        png_set_bgr(png);
        // Gives RGB pixels a fourth byte of 0xFF, which the row stride of w * 4 below depends on;
        // RGBA pixels already have four bytes.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        // One pass over the rows is enough for a file that is not interlaced.
        for (uint32_t y = 0; y < h; ++y) png_read_row(png, out.data() + size_t(y) * w * 4, nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, double(w) * h);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Decode, bmp24, BenchFile::Bmp24)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Decode, png_rgb, BenchFile::PngRgb)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Decode, png_rgba, BenchFile::PngRgba)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Decode, jpeg_q90, BenchFile::Jpeg)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Decode, tga_raw, BenchFile::TgaRaw)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Decode, tga_rle, BenchFile::TgaRle)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Decode, ppm_p6, BenchFile::Ppm)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Decode, dds_dxt1, BenchFile::DdsDxt1)->Apply(PictureSizes);
BENCHMARK(BM_BaselineMemcpy)->Apply(PictureSizes);
BENCHMARK(BM_BaselineLibjpegBgrx)->Apply(PictureSizes);
BENCHMARK(BM_BaselineLibjpegBgrxFreshBuffer)->Apply(PictureSizes);
// The names repeat those of the BM_Decode runs on the same files, so the two can be read side by
// side.
BENCHMARK_CAPTURE(BM_BaselineLibpngBgrx, png_rgb, BenchFile::PngRgb)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_BaselineLibpngBgrx, png_rgba, BenchFile::PngRgba)->Apply(PictureSizes);
