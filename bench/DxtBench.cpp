// bench/DxtBench.cpp
// A8R8G8B8 to DXT1 and DXT5 through SurfaceFromMemory and through CompressSurface at its refined
// qualities, beside stb_dxt (normal and high quality) and libsquish (range and cluster fit)
// compressing the same blocks, each with the PSNR of its blocks decoded by one plain decoder
// written here.
#include <cmath>
#include <cstring>

#include "bench/BenchSupport.h"
#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "surface/SurfaceCompress.h"
#include "surface/SurfaceLoad.h"

#if TESSARY_HAVE_STB
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>
#endif
#if TESSARY_HAVE_SQUISH
#include <squish.h>
#endif

namespace {

// DXT1 is measured on an opaque picture, so that its one-bit alpha keying does not turn pixels
// black and the figure compares colour fits; DXT5 keeps the picture's alpha.
std::vector<uint32_t> DxtSource(uint32_t w, uint32_t h, bool dxt5) {
    std::vector<uint32_t> p = BenchPicture(w, h);
    if (!dxt5) {
        for (uint32_t& c : p) c |= 0xFF000000u;
    }
    return p;
}

// Signed, so that differences between channels can go below zero without wrapping.
struct Rgba {
    int r, g, b, a;
};

// Repeats the high bits of each field in its low bits, so that full scale maps to full scale: a
// red of 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
Rgba Expand565(uint32_t c) {
    const int r = int(c >> 11) & 31, g = int(c >> 5) & 63, b = int(c) & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// Decodes one block (8 bytes of DXT1 colour, or 16 of DXT5) into 16 RGBA pixels.
void DecodeBlock(const uint8_t* block, bool dxt5, Rgba out[16]) {
    int alpha[16];
    for (int& a : alpha) a = 255;
    if (dxt5) {
        int a[8] = {block[0], block[1]};
        for (int i = 2; i < 8; ++i) {
            // The order of the two end points selects the table. With 200 and 60, entries 2 to 7
            // are six steps between them, from (6 * 200 + 60) / 7 = 180 down to 80. With 60 and
            // 200, entries 2 to 5 are four steps, from 88 up to 172, and entries 6 and 7 are fixed
            // at 0 and 255.
            a[i] = a[0] > a[1]
                       ? ((8 - i) * a[0] + (i - 1) * a[1]) / 7
                       : (i < 6 ? ((6 - i) * a[0] + (i - 1) * a[1]) / 5 : (i == 6 ? 0 : 255));
        }
        uint64_t bits = 0;
        // The 48 index bits are joined first because three-bit indices can cross a byte boundary:
        // pixel 5 uses bits 15 to 17. The cast is needed as the shift reaches 40.
        for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = a[(bits >> (3 * i)) & 7];
        // Steps over the alpha half, so that the colour code below reads both formats alike.
        block += 8;
    }
    const uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    Rgba c[4] = {Expand565(c0), Expand565(c1)};
    // DXT5 uses the four-colour table whatever the order of its end points; in DXT1 the raw 16-bit
    // values decide. End points with red 255 and 0 give 170 and 85 between them.
    if (c0 > c1 || dxt5) {
        c[2] = {(2 * c[0].r + c[1].r) / 3, (2 * c[0].g + c[1].g) / 3, (2 * c[0].b + c[1].b) / 3,
                255};
        c[3] = {(c[0].r + 2 * c[1].r) / 3, (c[0].g + 2 * c[1].g) / 3, (c[0].b + 2 * c[1].b) / 3,
                255};
    } else {
        c[2] = {(c[0].r + c[1].r) / 2, (c[0].g + c[1].g) / 2, (c[0].b + c[1].b) / 2, 255};
        // Index 3 of the three-colour table is transparent black; BlocksPsnr skips DXT1 alpha, so
        // such a pixel is compared as plain black.
        c[3] = {0, 0, 0, 0};
    }
    // Two bits per pixel, pixel 0 lowest. The last byte is made unsigned first, since shifting an
    // int of 128 or more left by 24 would reach the sign bit.
    const uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) {
        out[i] = c[(indices >> (2 * i)) & 3];
        if (dxt5) out[i].a = alpha[i];
    }
}

// PSNR over the channels that matter (RGB for DXT1, RGBA for DXT5) of rows of blocks.
double BlocksPsnr(const std::vector<uint32_t>& picture, uint32_t w, uint32_t h,
                  const uint8_t* blocks, size_t rowPitch, bool dxt5) {
    const uint32_t blockBytes = dxt5 ? 16 : 8;
    double squared = 0;
    size_t samples = 0;
    // Partial blocks at the edges are not compared: a height of 750 has 187 rows of blocks, which
    // leaves out the last two pixel rows. Both sides must be at least 4, or there are no samples
    // to average.
    for (uint32_t by = 0; by < h / 4; ++by) {
        for (uint32_t bx = 0; bx < w / 4; ++bx) {
            Rgba decoded[16];
            DecodeBlock(blocks + by * rowPitch + bx * blockBytes, dxt5, decoded);
            for (int i = 0; i < 16; ++i) {
                // Pixel i runs along the rows of the block: with bx = 2, by = 1 and i = 6 it lies
                // at column 10, row 5 of the picture.
                const uint32_t c = picture[size_t(by * 4 + i / 4) * w + bx * 4 + i % 4];
                const int d[4] = {decoded[i].r - int((c >> 16) & 255),
                                  decoded[i].g - int((c >> 8) & 255), decoded[i].b - int(c & 255),
                                  decoded[i].a - int(c >> 24)};
                for (int k = 0; k < (dxt5 ? 4 : 3); ++k) squared += double(d[k]) * d[k];
                samples += dxt5 ? 4 : 3;
            }
        }
    }
    const double mse = squared / double(samples);
    // An exact match would divide by zero, so it is reported as 99 dB. A mean squared error of 6.5
    // gives about 40 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The PSNR of a compressed surface's blocks against the picture, as the workload's counter.
void RecordSurfacePsnr(benchmark::State& state, IDirect3DSurface8* surface,
                       const std::vector<uint32_t>& picture, uint32_t w, uint32_t h, bool dxt5) {
    D3DLOCKED_RECT locked;
    // On failure the benchmark keeps its timing and merely lacks the counter.
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return;
    // The pitch of a locked DXT surface counts bytes per row of blocks, which is what BlocksPsnr
    // takes as rowPitch. The blocks must be read before UnlockRect, as pBits is valid only while
    // the lock is held.
    state.counters["PSNR_dB"] = BlocksPsnr(picture, w, h, static_cast<const uint8_t*>(locked.pBits),
                                           size_t(locked.Pitch), dxt5);
    surface->UnlockRect();
}

void BM_ConvertDxt(benchmark::State& state, bool dxt5) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const std::vector<uint32_t> source = DxtSource(w, h, dxt5);
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DSurface8> surface;
    if (FAILED(BenchStorageDevice()->CreateTexture(w, h, 1, 0, dxt5 ? D3DFMT_DXT5 : D3DFMT_DXT1,
                                                   D3DPOOL_SYSTEMMEM, texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, surface.Out()))) {
        state.SkipWithError("no destination surface");
        return;
    }
    const RECT whole = {0, 0, LONG(w), LONG(h)};
    for (auto _ : state) {
        if (FAILED(SurfaceFromMemory(surface.Get(), nullptr, nullptr, source.data(),
                                     D3DFMT_A8R8G8B8, w * 4, nullptr, &whole, FILTER_POINT, 0))) {
            state.SkipWithError("conversion failed");
            return;
        }
    }
    // Measured once, after the timed loop, from the blocks its last iteration left behind.
    RecordSurfacePsnr(state, surface.Get(), source, w, h, dxt5);
    SetMegapixels(state, double(w) * h);
}

// A source surface holding the picture, for CompressSurface.
bool PictureSurface(const std::vector<uint32_t>& picture, uint32_t w, uint32_t h,
                    Ref<IDirect3DTexture8>* texture, Ref<IDirect3DSurface8>* surface) {
    D3DLOCKED_RECT locked;
    if (FAILED(BenchStorageDevice()->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   texture->Out())) ||
        FAILED((*texture)->GetSurfaceLevel(0, surface->Out())) ||
        FAILED((*surface)->LockRect(&locked, nullptr, 0))) {
        return false;
    }
    // Copied row by row because the surface's pitch may be larger than w * 4.
    for (uint32_t y = 0; y < h; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                    &picture[size_t(y) * w], size_t(w) * 4);
    }
    (*surface)->UnlockRect();
    return true;
}

void BM_CompressSurface(benchmark::State& state, bool dxt5, DWORD quality) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const std::vector<uint32_t> source = DxtSource(w, h, dxt5);
    Ref<IDirect3DTexture8> sourceTexture, texture;
    Ref<IDirect3DSurface8> from, surface;
    // The source surface is filled once here, so the loop times the compression and not this copy.
    if (!PictureSurface(source, w, h, &sourceTexture, &from) ||
        FAILED(BenchStorageDevice()->CreateTexture(w, h, 1, 0, dxt5 ? D3DFMT_DXT5 : D3DFMT_DXT1,
                                                   D3DPOOL_SYSTEMMEM, texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, surface.Out()))) {
        state.SkipWithError("no surfaces");
        return;
    }
    for (auto _ : state) {
        if (FAILED(CompressSurface(surface.Get(), from.Get(), nullptr, nullptr, FILTER_POINT, 0,
                                   quality))) {
            state.SkipWithError("compression failed");
            return;
        }
    }
    RecordSurfacePsnr(state, surface.Get(), source, w, h, dxt5);
    SetMegapixels(state, double(w) * h);
}

// What a user of a block compressor runs: each 4x4 block gathered as RGBA bytes and compressed.
template <typename Compress>
void BaselineBlocks(benchmark::State& state, bool dxt5, Compress compress) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const std::vector<uint32_t> source = DxtSource(w, h, dxt5);
    const uint32_t blockBytes = dxt5 ? 16 : 8;
    // Blocks are packed without padding: a DXT1 row for a width of 2048 takes 512 * 8 = 4096
    // bytes.
    const size_t rowPitch = size_t(w / 4) * blockBytes;
    std::vector<uint8_t> out(rowPitch * (h / 4));
    for (auto _ : state) {
        for (uint32_t by = 0; by < h / 4; ++by) {
            for (uint32_t bx = 0; bx < w / 4; ++bx) {
                uint8_t rgba[64];
                for (int i = 0; i < 16; ++i) {
                    const uint32_t c = source[size_t(by * 4 + i / 4) * w + bx * 4 + i % 4];
                    // Reorders each pixel to red, green, blue, alpha: 0x80102030 becomes the bytes
                    // 10 20 30 80. This gathering is part of the timed work.
                    rgba[4 * i] = uint8_t(c >> 16);
                    rgba[4 * i + 1] = uint8_t(c >> 8);
                    rgba[4 * i + 2] = uint8_t(c);
                    rgba[4 * i + 3] = uint8_t(c >> 24);
                }
                // The callable takes the destination first and must write exactly blockBytes
                // there, or it would run into the next block.
                compress(&out[by * rowPitch + bx * blockBytes], rgba);
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["PSNR_dB"] = BlocksPsnr(source, w, h, out.data(), rowPitch, dxt5);
    SetMegapixels(state, double(w) * h);
}

#if TESSARY_HAVE_STB
void BM_BaselineStbDxt(benchmark::State& state, bool dxt5) {
    BaselineBlocks(state, dxt5, [dxt5](uint8_t* block, const uint8_t* rgba) {
        // The alpha argument decides whether stb writes 16 bytes or 8, so it has to follow the
        // same dxt5 that sized the output.
        stb_compress_dxt_block(block, rgba, dxt5 ? 1 : 0, STB_DXT_NORMAL);
    });
}

void BM_BaselineStbDxtHighQual(benchmark::State& state, bool dxt5) {
    BaselineBlocks(state, dxt5, [dxt5](uint8_t* block, const uint8_t* rgba) {
        stb_compress_dxt_block(block, rgba, dxt5 ? 1 : 0, STB_DXT_HIGHQUAL);
    });
}
#endif

#if TESSARY_HAVE_SQUISH
void BM_BaselineSquish(benchmark::State& state, bool dxt5, int fit) {
    // The block format and the colour fit share one flags word, so fit must be one of the squish
    // fit constants.
    const int flags = (dxt5 ? squish::kDxt5 : squish::kDxt1) | fit;
    BaselineBlocks(state, dxt5, [flags](uint8_t* block, const uint8_t* rgba) {
        // Here the pixels come first and the block second, the reverse of the stb call.
        squish::Compress(rgba, block, flags);
    });
}
#endif

}  // namespace

// The refined qualities and the further peers at one size: the slow fits take seconds at 4096.
void QualitySize(benchmark::internal::Benchmark* b) {
    b->Args({2048, 2048})->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_ConvertDxt, a8r8g8b8_to_dxt1, false)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_ConvertDxt, a8r8g8b8_to_dxt5, true)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_CompressSurface, a8r8g8b8_to_dxt1_high, false, DXT_QUALITY_HIGH)
    ->Apply(QualitySize);
BENCHMARK_CAPTURE(BM_CompressSurface, a8r8g8b8_to_dxt5_high, true, DXT_QUALITY_HIGH)
    ->Apply(QualitySize);
BENCHMARK_CAPTURE(BM_CompressSurface, a8r8g8b8_to_dxt1_best, false, DXT_QUALITY_BEST)
    ->Apply(QualitySize);
BENCHMARK_CAPTURE(BM_CompressSurface, a8r8g8b8_to_dxt5_best, true, DXT_QUALITY_BEST)
    ->Apply(QualitySize);
#if TESSARY_HAVE_STB
// Normal quality runs at all the PictureSizes, like BM_ConvertDxt; high quality runs at
// QualitySize, like the refined CompressSurface runs.
BENCHMARK_CAPTURE(BM_BaselineStbDxt, a8r8g8b8_to_dxt1, false)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_BaselineStbDxt, a8r8g8b8_to_dxt5, true)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_BaselineStbDxtHighQual, a8r8g8b8_to_dxt1, false)->Apply(QualitySize);
BENCHMARK_CAPTURE(BM_BaselineStbDxtHighQual, a8r8g8b8_to_dxt5, true)->Apply(QualitySize);
#endif
#if TESSARY_HAVE_SQUISH
BENCHMARK_CAPTURE(BM_BaselineSquish, range_dxt1, false, squish::kColourRangeFit)
    ->Apply(QualitySize);
BENCHMARK_CAPTURE(BM_BaselineSquish, cluster_dxt1, false, squish::kColourClusterFit)
    ->Apply(QualitySize);
BENCHMARK_CAPTURE(BM_BaselineSquish, range_dxt5, true, squish::kColourRangeFit)->Apply(QualitySize);
BENCHMARK_CAPTURE(BM_BaselineSquish, cluster_dxt5, true, squish::kColourClusterFit)
    ->Apply(QualitySize);
#endif
