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

#include "gfx/D3D8.h"
#include "gfx/Ref.h"
#include "gfx/gl/GlRuntime.h"
#include "math/Matrix.h"
#include "pixel/PixelRegion.h"
#include "platform/Windows.h"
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

struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

constexpr uint32_t GRID = 16;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The demonstration's scene as FrameBench draws it, on the OpenGL runtime.
class GlScene {
public:
    bool Open(UINT width, UINT height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        WNDCLASSEXA c = {};
        c.cbSize = sizeof c;
        c.lpfnWndProc = PlainProc;
        c.lpszClassName = "GL Frame Bench";
        RegisterClassExA(&c);
        window = CreateWindowExA(0, "GL Frame Bench", "Frame", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                                 480, nullptr, nullptr, nullptr, nullptr);
        if (!window) return false;
        *d3d.Out() = gl::CreateRuntime(D3D_SDK_VERSION);
        if (!d3d) return false;
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &p, device.Out()))) {
            return false;
        }
        D3DMATRIX m;
        PerspectiveFovMatrix(&m, std::bit_cast<float>(0x3F060A92u), 1.0f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_PROJECTION, &m);
        device->SetTransform(D3DTS_VIEW, TranslationMatrix(&m, 0.0f, 0.0f, 10.0f));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                         texture.Out()))) {
            return false;
        }
        D3DLOCKED_RECT locked;
        if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return false;
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                const uint32_t c = x << 16 | y << 8 | ((x ^ y) & 0xFF);
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
            }
        }
        texture->UnlockRect(0);
        const float s = 1.0f / GRID;
        for (uint32_t i = 0; i < GRID * GRID; ++i) {
            const float x0 = float(i % GRID) * s, y0 = float(i / GRID) * s;
            Piece& piece = pieces[i];
            piece.vertices[0] = {-s / 2, -s / 2, 0, 0xFFFFFFFF, x0, 1 - y0};
            piece.vertices[1] = {s / 2, -s / 2, 0, 0xFFFFFFFF, x0 + s, 1 - y0};
            piece.vertices[2] = {-s / 2, s / 2, 0, 0xFFFFFFFF, x0, 1 - y0 - s};
            piece.vertices[3] = {s / 2, s / 2, 0, 0xFFFFFFFF, x0 + s, 1 - y0 - s};
            piece.pos[0] = x0 + s / 2;
            piece.pos[1] = y0 + s / 2;
        }
        return true;
    }

    ~GlScene() {
        texture.Reset();
        device.Reset();
        d3d.Reset();
        if (window) DestroyWindow(window);
    }

    // As FrameBench: random spin rates and speeds from a fixed seed, then steps updates.
    void Advance(bool explode, int steps) {
        std::mt19937 random(7);
        const float pi = 3.1415927f;
        const int half = GRID / 2;
        for (uint32_t i = 0; i < GRID * GRID; ++i) {
            Piece& p = pieces[i];
            if (explode) {
                for (float& rate : p.rates) rate = pi / float(random() % 2000 + 50);
                const float speed = float((random() % 1000) / 25000.0);
                p.vel[0] = float(int(i % GRID) - half) / half * speed;
                p.vel[1] = float(int(i / GRID) - half) / half * speed;
            }
            for (int step = 0; step < steps; ++step) {
                for (int k = 0; k < 2; ++k) p.pos[k] += p.vel[k];
                for (int k = 0; k < 3; ++k) p.angles[k] += p.rates[k];
            }
            D3DMATRIX t, r;
            TranslationMatrix(&t, p.pos[0], p.pos[1], 0);
            YawPitchRollMatrix(&r, p.angles[0], p.angles[1], p.angles[2]);
            MultiplyMatrices(&p.world, &r, &t);
        }
    }

    void Frame() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetVertexShader(0x142);
        device->SetTexture(0, texture.Get());
        for (Piece& p : pieces) {
            D3DMATRIX world = p.world;
            device->SetTransform(D3DTS_WORLD, &world);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, p.vertices, sizeof(Vertex));
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

private:
    struct Piece {
        Vertex vertices[4];
        float pos[2] = {}, vel[2] = {}, angles[3] = {}, rates[3] = {};
        D3DMATRIX world;
    };
    HWND window = nullptr;
    Ref<IDirect3D8> d3d;
    Ref<IDirect3DDevice8> device;
    Ref<IDirect3DTexture8> texture;
    Piece pieces[GRID * GRID];
};

void GlFrame(benchmark::State& state, bool explode) {
    GlScene scene;
    if (!scene.Open(1024, 768)) {
        state.SkipWithError("no offscreen window or OpenGL 3.3 context");
        return;
    }
    scene.Advance(explode, explode ? 120 : 0);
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
