// bench/FrameScene.cpp
// The frame benchmarks' scene: window, device and states as the demonstration sets them, a
// 256 x 256 test picture, the pieces and their explosion.
#include "bench/FrameScene.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>

#include "math/Matrix.h"
#include "platform/Windows.h"

namespace {

// Sets up a window, device, test texture and a grid of small textured squares, then animates and
// draws them for timing. Open makes everything and lays the squares out through Reset; Explode
// gives them speeds, Update moves them one step and builds their matrices, and Frame draws from
// those matrices. Reset leaves the matrices unset, so Update has to run at least once before the
// first Frame. The destructor releases whatever Open managed to make.
LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool FrameScene::Open(IDirect3D8* runtime, UINT backBufferWidth, UINT backBufferHeight) {
    // Stored before any step can fail, so the destructor gives the reference back however Open
    // ends.
    d3d = runtime;
    if (!d3d) return false;
    // Set before the window and device are made; the final 1 replaces a value already in the
    // environment. A runtime that needs the driver name earlier must have it set by the caller, as
    // GlFrame does.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    // Frames are measured at the speed they are made, not at the display's refresh.
    setenv("TESSARY_NO_VSYNC", "1", 1);
    WNDCLASSEXA c = {};
    c.cbSize = sizeof c;
    c.lpfnWndProc = PlainProc;
    c.lpszClassName = "Frame Bench";
    RegisterClassExA(&c);
    window = CreateWindowExA(0, "Frame Bench", "Frame", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                             nullptr, nullptr, nullptr, nullptr);
    if (!window) return false;
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = backBufferWidth;
    p.BackBufferHeight = backBufferHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                 &device))) {
        return false;
    }
    // One matrix serves all three transforms, each passed on before the next overwrites it. The
    // view moves the squares from z = 0 to z = 10.
    D3DMATRIX m;
    PerspectiveFovMatrix(&m, std::bit_cast<float>(0x3F060A92u), 1.0f, 1.0f, 100.0f);
    device->SetTransform(D3DTS_PROJECTION, &m);
    device->SetTransform(D3DTS_WORLD, IdentityMatrix(&m));
    device->SetTransform(D3DTS_VIEW, TranslationMatrix(&m, 0.0f, 0.0f, 10.0f));
    // Tumbling squares show their backs, so neither side may be culled.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Texture colour times vertex colour; Reset makes the vertices white, so the texture shows
    // unchanged.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture))) {
        return false;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return false;
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            // Red is x, green is y and blue their exclusive or: x = 3, y = 5 gives 0x030506. Rows
            // are stepped by Pitch, which may exceed 1024 bytes.
            const uint32_t c = x << 16 | y << 8 | ((x ^ y) & 0xFF);
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
        }
    }
    texture->UnlockRect(0);
    Reset();
    return true;
}

FrameScene::~FrameScene() {
    if (texture) texture->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) DestroyWindow(window);
}

// Corners are relative to the square's centre, so that rotation turns it in place; posX and posY
// carry the centre. With s = 0.0625, column 1 has x0 = 0.0625 and posX = 0.09375. The v coordinate
// runs against y: row 0 spans 1 down to 0.9375.
void FrameScene::Reset() {
    const float s = 1.0f / GRID;
    for (uint32_t row = 0; row < GRID; ++row) {
        for (uint32_t column = 0; column < GRID; ++column) {
            Piece& p = pieces[row * GRID + column];
            const float x0 = column * s, y0 = row * s;
            p.vertices[0] = {-s / 2, -s / 2, 0, 0xFFFFFFFF, x0, 1 - y0};
            p.vertices[1] = {s / 2, -s / 2, 0, 0xFFFFFFFF, x0 + s, 1 - y0};
            p.vertices[2] = {-s / 2, s / 2, 0, 0xFFFFFFFF, x0, 1 - y0 - s};
            p.vertices[3] = {s / 2, s / 2, 0, 0xFFFFFFFF, x0 + s, 1 - y0 - s};
            p.posX = x0 + s / 2;
            p.posY = y0 + s / 2;
            p.velX = p.velY = 0;
            p.yaw = p.pitch = p.roll = 0;
            p.yawRate = p.pitchRate = p.rollRate = 0;
        }
    }
}

void FrameScene::Explode() {
    // The fixed seed repeats the same explosion in each run. Four numbers are drawn per square, so
    // adding or reordering draws changes the scene being measured.
    std::mt19937 random(7);
    const float pi = 3.1415927f;
    const int half = GRID / 2;
    for (uint32_t i = 0; i < GRID * GRID; ++i) {
        Piece& p = pieces[i];
        // The divisor lies between 50 and 2049, so a half turn takes that many steps.
        p.yawRate = pi / float(random() % 2000 + 50);
        p.pitchRate = pi / float(random() % 2000 + 50);
        p.rollRate = pi / float(random() % 2000 + 50);
        const float speed = float((random() % 1000) / 25000.0);
        // Squares fly away from the middle, faster towards the edge: column 0 gets -1 times speed,
        // column 8 none, column 15 gets 0.875. The cast to int comes before the subtraction, which
        // would wrap in unsigned arithmetic.
        p.velX = float(int(i % GRID) - half) / half * speed;
        p.velY = float(int(i / GRID) - half) / half * speed;
    }
}

// A step is one call, not a span of time, so a given number of calls yields the same picture on
// any machine.
void FrameScene::Update() {
    for (Piece& p : pieces) {
        p.posX += p.velX;
        p.posY += p.velY;
        p.yaw += p.yawRate;
        p.pitch += p.pitchRate;
        p.roll += p.rollRate;
        D3DMATRIX t, r;
        TranslationMatrix(&t, p.posX, p.posY, 0);
        YawPitchRollMatrix(&r, p.yaw, p.pitch, p.roll);
        // Rotation first, then translation; the other way round, a square would swing about the
        // world's origin.
        MultiplyMatrices(&p.world, &r, &t);
    }
}

void FrameScene::Frame() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    // This vertex format code has to agree with the field order of Vertex, whose size is the
    // stride below.
    device->SetVertexShader(0x142);
    device->SetTexture(0, texture);
    for (Piece& p : pieces) {
        D3DMATRIX world = p.world;
        device->SetTransform(D3DTS_WORLD, &world);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, p.vertices, sizeof(Vertex));
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}
