// bench/BenchSupport.h
// What every benchmark shares: the three picture sizes, pictures and encoded files made once and
// kept, the default software device, and the megapixels-per-second counter.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx/D3D8.h"

enum class BenchFile {
    Bmp24,
    PngRgb,
    PngRgba,
    Jpeg,
    JpegProgressive,
    TgaRaw,
    TgaRle,
    Ppm,
    DdsDxt1
};

const char* BenchFileName(BenchFile file);
const std::vector<uint32_t>& BenchPicture(uint32_t width, uint32_t height);
const std::vector<uint8_t>& BenchEncoded(BenchFile file, uint32_t width, uint32_t height);
// The default device of the software runtime, made once: what TextureFromFileA meets.
IDirect3DDevice8* BenchDevice();
// The default device with textures up to 8192 x 8192, made once, for pictures larger than 4096.
IDirect3DDevice8* BenchLargeDevice();
// A device of the same runtime whose profile stores every format (L8, DXT1, DXT5, ...), made
// once, for conversions into formats the default profile does not accept.
IDirect3DDevice8* BenchStorageDevice();

// 1000 x 750, 2048 x 2048 and 4096 x 4096 as (width, height) arguments.
void PictureSizes(benchmark::internal::Benchmark* b);
void SetMegapixels(benchmark::State& state, double pixelsPerIteration);
