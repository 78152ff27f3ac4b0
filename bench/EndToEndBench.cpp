// bench/EndToEndBench.cpp
// TextureFromFileA with every option at its default on the default device (one whose textures
// reach 8192 for the largest picture), one file format at a time, with the peak of the library's
// own allocations.
#include <memory>

#include "bench/BaselineLoops.h"
#include "bench/BenchPictures.h"
#include "bench/BenchSupport.h"
#include "bench/PeakMemory.h"
#include "pixel/PixelRegion.h"
#include "texture/TextureFromFile.h"

namespace {

void BM_TextureFromFile(benchmark::State& state, BenchFile file) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const std::string path = WriteTempFile(
        std::string(BenchFileName(file)) + "-" + std::to_string(w), BenchEncoded(file, w, h));
    IDirect3DDevice8* device = w > 4096 || h > 4096 ? BenchLargeDevice() : BenchDevice();
    ResetPeakMemory();
    for (auto _ : state) {
        IDirect3DTexture8* texture = nullptr;
        if (FAILED(TextureFromFileA(device, path.c_str(), &texture))) {
            state.SkipWithError("texture creation failed");
            break;
        }
        texture->Release();
    }
    state.counters["peak_MB"] = double(PeakMemoryBytes()) / (1024.0 * 1024.0);
    SetMegapixels(state, double(w) * h);
}

// A one-level A8R8G8B8 texture, as a tool that compresses the levels itself asks for.
void BM_TextureAsArgb(benchmark::State& state, BenchFile file) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(file, w, h);
    IDirect3DDevice8* device = BenchDevice();
    for (auto _ : state) {
        IDirect3DTexture8* texture = nullptr;
        if (FAILED(TextureFromMemoryEx(device, bytes.data(), UINT(bytes.size()), USE_DEFAULT,
                                       USE_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       USE_DEFAULT, USE_DEFAULT, 0, nullptr, nullptr, &texture))) {
            state.SkipWithError("texture creation failed");
            break;
        }
        texture->Release();
    }
    SetMegapixels(state, double(w) * h);
}

// libjpeg decoding into a new 32-bit picture.
void BM_BaselineLibjpegNewPicture(benchmark::State& state, BenchFile file) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(file, w, h);
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> picture(new uint8_t[size_t(w) * h * 4]);
        DecodeJpegBgrx(bytes, picture.get());
        benchmark::DoNotOptimize(picture.get());
    }
    SetMegapixels(state, double(w) * h);
}

// What a user would otherwise do for a JPEG: libjpeg-turbo decoding into a new 32-bit picture,
// then a plain integer mip chain into new levels. Both allocations are counted as peak memory.
void BM_BaselineJpegAndMipLoop(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& bytes = BenchEncoded(BenchFile::Jpeg, w, h);
    ResetPeakMemory();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> picture(new uint8_t[size_t(w) * h * 4]);
        DecodeJpegBgrx(bytes, picture.get());
        std::vector<std::vector<uint32_t>> levels;
        for (uint32_t s = w / 2; s >= 1; s /= 2) levels.emplace_back(size_t(s) * s);
        PlainMipChain(reinterpret_cast<const uint32_t*>(picture.get()), w, &levels);
        benchmark::DoNotOptimize(levels.back().data());
    }
    state.counters["peak_MB"] = double(PeakMemoryBytes()) / (1024.0 * 1024.0);
    SetMegapixels(state, double(w) * h);
}

void At4096(benchmark::internal::Benchmark* b) {
    b->Args({4096, 4096})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_TextureFromFile, bmp24, BenchFile::Bmp24)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, png_rgb, BenchFile::PngRgb)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, png_rgba, BenchFile::PngRgba)->Apply(PictureSizes);
// At 8192 the first run mostly waits for the kernel to assemble large pages for the texture (the
// software runtime asks for them; the baseline does not): a warm-up run takes that wait. On a
// virtual machine that hands long-free memory back to its host, a run that follows other
// workloads can wait again while the host maps those pages (0.6 of the baseline or 2.3, from one
// run to the next); small pages instead give 0.8 to 1.25, so the request stays.
BENCHMARK_CAPTURE(BM_TextureFromFile, jpeg_q90, BenchFile::Jpeg)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, jpeg_q90, BenchFile::Jpeg)
    ->Args({8192, 8192})
    ->MinWarmUpTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextureAsArgb, jpeg_q90, BenchFile::Jpeg)->Apply(At4096);
BENCHMARK_CAPTURE(BM_TextureAsArgb, jpeg_progressive, BenchFile::JpegProgressive)->Apply(At4096);
BENCHMARK_CAPTURE(BM_BaselineLibjpegNewPicture, jpeg_q90, BenchFile::Jpeg)->Apply(At4096);
BENCHMARK_CAPTURE(BM_BaselineLibjpegNewPicture, jpeg_progressive, BenchFile::JpegProgressive)
    ->Apply(At4096);
BENCHMARK_CAPTURE(BM_TextureFromFile, tga_raw, BenchFile::TgaRaw)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, tga_rle, BenchFile::TgaRle)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, ppm_p6, BenchFile::Ppm)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, dds_dxt1, BenchFile::DdsDxt1)->Apply(PictureSizes);

// The chain is for square power-of-two pictures only.
BENCHMARK(BM_BaselineJpegAndMipLoop)
    ->Args({2048, 2048})
    ->Args({4096, 4096})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineJpegAndMipLoop)
    ->Args({8192, 8192})
    ->MinWarmUpTime(1.0)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
