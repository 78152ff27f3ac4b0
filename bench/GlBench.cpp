// bench/GlBench.cpp
// The OpenGL runtime (llvmpipe here): a 4096 x 4096 A8R8G8B8 texture made by TextureFromMemoryEx
// from an uncompressed image against glTexImage2D of the same bytes into a new texture, and the
// demonstration's frame (Clear, 256 pieces, Present to an offscreen 640 x 480 window) beside the
// software device's BM_Frame* figures.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/FrameScene.h"
#include "gfx/D3D8.h"
#include "gfx/Ref.h"
#include "gfx/gl/GlRuntime.h"
#include "pixel/PixelRegion.h"
#include "texture/TextureFromFile.h"

namespace {

constexpr uint32_t SIDE = 4096;

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    std::memcpy(out.data() + at, &value, 4);
}

// An uncompressed 32-bit image with alpha, stored as A8R8G8B8: the library copies it as it is.
const std::vector<uint8_t>& Image32() {
    static std::vector<uint8_t> file;
    if (!file.empty()) return file;
    file.assign(128 + size_t(SIDE) * SIDE * 4, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put32(file, 4, 124);                             // header size
    Put32(file, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    Put32(file, 12, SIDE);
    Put32(file, 16, SIDE);
    Put32(file, 20, SIDE * 4);
    Put32(file, 76, 32);    // pixel format size
    Put32(file, 80, 0x41);  // RGB with alpha
    Put32(file, 88, 32);
    Put32(file, 92, 0x00FF0000);
    Put32(file, 96, 0x0000FF00);
    Put32(file, 100, 0x000000FF);
    Put32(file, 104, 0xFF000000);
    Put32(file, 108, 0x1000);  // a texture
    std::mt19937 random(5);
    for (size_t i = 128; i < file.size(); i += 4) Put32(file, i, uint32_t(random()));
    return file;
}

IDirect3DDevice8* GlDevice() {
    static IDirect3DDevice8* device = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        IDirect3DDevice8* made = nullptr;
        return SUCCEEDED(gl::CreateHeadlessDevice(64, 64, &made)) ? made : nullptr;
    }();
    return device;
}

void BM_GlTextureFromMemory(benchmark::State& state) {
    IDirect3DDevice8* device = GlDevice();
    if (!device) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    const std::vector<uint8_t>& file = Image32();
    for (auto _ : state) {
        IDirect3DTexture8* texture = nullptr;
        if (FAILED(TextureFromMemoryEx(device, file.data(), UINT(file.size()), SIDE, SIDE, 1, 0,
                                       D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, FILTER_NONE, FILTER_NONE,
                                       0, nullptr, nullptr, &texture))) {
            state.SkipWithError("TextureFromMemoryEx failed");
            return;
        }
        glFinish();
        texture->Release();
    }
    state.counters["MP/s"] = benchmark::Counter(double(SIDE) * SIDE * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlTextureFromMemory)->Arg(SIDE)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes from a plain buffer into a new texture of the same size and format.
void BM_GlBaselineTexImage(benchmark::State& state) {
    if (!GlDevice()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    const uint8_t* pixels = Image32().data() + 128;
    // Another workload may have left its own context current.
    gl::MakeContextCurrent(GlDevice());
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIDE, SIDE, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        glFinish();
        glDeleteTextures(1, &name);
    }
    state.counters["MP/s"] = benchmark::Counter(double(SIDE) * SIDE * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlBaselineTexImage)->Arg(SIDE)->Unit(benchmark::kMillisecond)->UseRealTime();

void GlFrame(benchmark::State& state, bool explode) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // before the runtime makes its context
    FrameScene scene;
    if (!scene.Open(gl::CreateRuntime(D3D_SDK_VERSION), 1024, 768)) {
        state.SkipWithError("no offscreen window or OpenGL 3.3 context");
        return;
    }
    if (explode) scene.Explode();
    for (int i = 0; i < (explode ? 120 : 1); ++i) scene.Update();  // as the software frames
    for (auto _ : state) scene.Frame();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GlFrameIntact(benchmark::State& state) {
    GlFrame(state, false);
}
BENCHMARK(BM_GlFrameIntact)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlFrameExploded(benchmark::State& state) {
    GlFrame(state, true);
}
BENCHMARK(BM_GlFrameExploded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
