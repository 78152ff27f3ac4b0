// bench/EndToEndBench.cpp
// TextureFromFileA with every option at its default on the default device, one file format at a
// time, with the peak of the library's own allocations.
#include "bench/BenchPictures.h"
#include "bench/BenchSupport.h"
#include "bench/PeakMemory.h"
#include "texture/TextureFromFile.h"

namespace {

void BM_TextureFromFile(benchmark::State& state, BenchFile file) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const std::string path = WriteTempFile(
        std::string(BenchFileName(file)) + "-" + std::to_string(w), BenchEncoded(file, w, h));
    IDirect3DDevice8* device = BenchDevice();
    ResetPeakMemory();
    const size_t before = PeakMemoryBytes();
    for (auto _ : state) {
        IDirect3DTexture8* texture = nullptr;
        if (FAILED(TextureFromFileA(device, path.c_str(), &texture))) {
            state.SkipWithError("texture creation failed");
            break;
        }
        texture->Release();
    }
    state.counters["peak_MB"] = double(PeakMemoryBytes() - before) / (1024.0 * 1024.0);
    SetMegapixels(state, double(w) * h);
}

}  // namespace

BENCHMARK_CAPTURE(BM_TextureFromFile, bmp24, BenchFile::Bmp24)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, png_rgb, BenchFile::PngRgb)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, png_rgba, BenchFile::PngRgba)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, jpeg_q90, BenchFile::Jpeg)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, tga_raw, BenchFile::TgaRaw)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, tga_rle, BenchFile::TgaRle)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, ppm_p6, BenchFile::Ppm)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_TextureFromFile, dds_dxt1, BenchFile::DdsDxt1)->Apply(PictureSizes);

BENCHMARK_MAIN();
