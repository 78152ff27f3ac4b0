// bench/FrameScene.h
// The demonstration's scene for the frame benchmarks of both runtimes: 256 textured pieces of two
// triangles each, drawn to an offscreen 640 x 480 window with presents unpaced; intact, or a fixed
// number of steps into an explosion from a fixed seed.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

class FrameScene {
public:
    FrameScene() = default;
    FrameScene(const FrameScene&) = delete;
    FrameScene& operator=(const FrameScene&) = delete;
    ~FrameScene();

    // Takes the runtime's reference (null fails) and makes a width x height device on the window.
    bool Open(IDirect3D8* runtime, UINT backBufferWidth, UINT backBufferHeight);
    void Explode();
    void Update();
    void Frame();

private:
    struct Vertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    struct Piece {
        Vertex vertices[4];
        float posX, posY, velX, velY;
        float yaw, pitch, roll, yawRate, pitchRate, rollRate;
        D3DMATRIX world;
    };
    static constexpr uint32_t GRID = 16;

    void Reset();

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* texture = nullptr;
    Piece pieces[GRID * GRID];
};
