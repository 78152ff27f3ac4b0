// bench/ConvertBench.cpp
// Same-size conversion through SurfaceFromMemory into a system-memory surface, beside plain
// integer loops doing the same work.
#include <cstring>

#include "bench/BenchSupport.h"
#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "surface/SurfaceLoad.h"

namespace {

// The picture in a source format, with its pitch.
struct SourcePixels {
    std::vector<uint8_t> bytes;
    uint32_t pitch;
    PALETTEENTRY palette[256];
};

// Rewrites the shared 32-bit picture in another format, choosing the layout by bytes per pixel:
// three for R8G8B8, one for P8 and four for everything else. A 16-bit source format would need a
// case of its own, since here it would be stored as four bytes.
SourcePixels MakeSource(D3DFORMAT format, uint32_t w, uint32_t h) {
    const auto& p = BenchPicture(w, h);
    SourcePixels s;
    for (int i = 0; i < 256; ++i) {
        // Blue wraps around at 256: index 40 gives red 40, green 215 and blue 24, which is 280
        // modulo 256.
        s.palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 255};
    }
    const uint32_t bpp = format == D3DFMT_R8G8B8 ? 3 : (format == D3DFMT_P8 ? 1 : 4);
    s.pitch = w * bpp;
    s.bytes.resize(size_t(s.pitch) * h);
    for (size_t i = 0; i < p.size(); ++i) {
        const uint32_t c = p[i];
        uint8_t* d = &s.bytes[i * bpp];
        if (bpp == 4) std::memcpy(d, &c, 4);
        // Blue goes first, as in a little-endian 32-bit pixel: 0xFF102030 becomes the bytes 30 20
        // 10 in hexadecimal.
        if (bpp == 3) d[0] = uint8_t(c), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c >> 16);
        // The index mixes red with the five high bits of blue and the three low bits of green:
        // 0xFF102030 gives 0x10 ^ 0x06 = 0x16.
        if (bpp == 1) d[0] = uint8_t((c >> 16) ^ (c >> 3));
    }
    return s;
}

// The source bytes and the destination surface are made before the loop, so the timing covers the
// SurfaceFromMemory calls alone.
void BM_Convert(benchmark::State& state, D3DFORMAT from, D3DFORMAT to, DWORD filter) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const SourcePixels source = MakeSource(from, w, h);
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DSurface8> surface;
    if (FAILED(BenchStorageDevice()->CreateTexture(w, h, 1, 0, to, D3DPOOL_SYSTEMMEM,
                                                   texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, surface.Out()))) {
        state.SkipWithError("no destination surface");
        return;
    }
    const RECT whole = {0, 0, LONG(w), LONG(h)};
    for (auto _ : state) {
        if (FAILED(SurfaceFromMemory(surface.Get(), nullptr, nullptr, source.bytes.data(), from,
                                     source.pitch, source.palette, &whole, filter, 0))) {
            state.SkipWithError("conversion failed");
            return;
        }
    }
    SetMegapixels(state, double(w) * h);
}

// Holds each value from 0 to 15 once; the loop repeats it every four pixels in both directions.
constexpr uint8_t DITHER_MATRIX[4][4] = {
    {15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};

// The plain integer loops a user would write: 8-bit channels to fewer bits with an ordered dither.
uint32_t DitherDown(uint32_t c, uint32_t bits, uint32_t d) {
    const uint32_t levels = (1u << bits) - 1;
    // Scales to the new range, adds (2d + 1) / 32 and rounds down, all in integers. With c = 128
    // and 5 bits the exact level is 15.56, so d = 6 gives 15 and d = 7 gives 16. The added part
    // stays below 1, so 255 gives 31 and cannot spill into the neighbouring field.
    return (c * levels * 32 + (2 * d + 1) * 255) / (255 * 32);
}

void BM_BaselineLoop(benchmark::State& state, int kind) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const auto& p = BenchPicture(w, h);
    const SourcePixels rgb = MakeSource(D3DFMT_R8G8B8, w, h);
    std::vector<uint32_t> out32(size_t(w) * h);
    std::vector<uint16_t> out16(size_t(w) * h);
    for (auto _ : state) {
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                const uint32_t c = p[i];
                const uint32_t d = DITHER_MATRIX[y & 3][x & 3];
                // Kind 0 widens R8G8B8 to 32 bits, 1 dithers to R5G6B5, and any other value
                // dithers to A4R4G4B4.
                if (kind == 0) {
                    const uint8_t* s = &rgb.bytes[i * 3];
                    out32[i] = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
                } else if (kind == 1) {
                    out16[i] =
                        uint16_t(DitherDown((c >> 16) & 255, 5, d) << 11 |
                                 DitherDown((c >> 8) & 255, 6, d) << 5 | DitherDown(c & 255, 5, d));
                } else {
                    out16[i] = uint16_t(
                        DitherDown(c >> 24, 4, d) << 12 | DitherDown((c >> 16) & 255, 4, d) << 8 |
                        DitherDown((c >> 8) & 255, 4, d) << 4 | DitherDown(c & 255, 4, d));
                }
            }
        }
        benchmark::ClobberMemory();
    }
    SetMegapixels(state, double(w) * h);
}

}  // namespace

constexpr DWORD PLAIN = FILTER_POINT;
constexpr DWORD DITHERED = FILTER_POINT | FILTER_DITHER;

BENCHMARK_CAPTURE(BM_Convert, r8g8b8_to_x8r8g8b8, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, PLAIN)
    ->Apply(PictureSizes);
// Both formats have eight bits a channel, so no precision is lost; beside the plain run this shows
// what asking for the dither costs.
BENCHMARK_CAPTURE(BM_Convert, r8g8b8_to_x8r8g8b8_dither, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, DITHERED)
    ->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Convert, x8r8g8b8_to_r5g6b5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, PLAIN)
    ->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Convert, x8r8g8b8_to_r5g6b5_dither, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, DITHERED)
    ->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Convert, a8r8g8b8_to_a4r4g4b4_dither, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4,
                  DITHERED)
    ->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Convert, p8_to_x8r8g8b8, D3DFMT_P8, D3DFMT_X8R8G8B8, PLAIN)
    ->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Convert, x8r8g8b8_to_l8, D3DFMT_X8R8G8B8, D3DFMT_L8, PLAIN)
    ->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_Convert, a8r8g8b8_to_a8l8_dither, D3DFMT_A8R8G8B8, D3DFMT_A8L8, DITHERED)
    ->Apply(PictureSizes);
// The names repeat those of the BM_Convert runs doing the same conversion, so the figures can be
// paired.
BENCHMARK_CAPTURE(BM_BaselineLoop, r8g8b8_to_x8r8g8b8, 0)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_BaselineLoop, x8r8g8b8_to_r5g6b5_dither, 1)->Apply(PictureSizes);
BENCHMARK_CAPTURE(BM_BaselineLoop, a8r8g8b8_to_a4r4g4b4_dither, 2)->Apply(PictureSizes);
