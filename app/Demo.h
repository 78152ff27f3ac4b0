// app/Demo.h
// The demonstration: its process-wide state, the pieces of the picture and the operations of
// the shell, the set-up, the simulation and the drawing. Only the demonstration keeps globals.
#pragma once

#include "gfx/D3D8.h"
#include "platform/Windows.h"

// One vertex as the device takes it: position, diffuse colour, texture coordinates (0x142).
struct PieceVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;

    // Position and texture coordinates unchanged; colour 0xFF000000 | r << 16 | g << 8 | b with
    // each channel the low 8 bits of its value times 255 truncated.
    PieceVertex& Set(float px, float py, float pz, float red, float green, float blue, float tu,
                     float tv);
};
static_assert(sizeof(PieceVertex) == 24);

constexpr DWORD PIECE_VERTEX_FORMAT = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// One square of the picture. Constructing it sets nothing; ResetPieces gives every field but
// world its value and the next Update computes world.
struct Piece {
    PieceVertex vertices[4];  // lower left, lower right, upper left, upper right: a strip
    float posX, posY;
    float velX, velY;
    float yaw, pitch, roll;
    float yawRate, pitchRate, rollRate;
    D3DMATRIX world;

    // Moves and turns by one frame's amounts and rebuilds world: turn about the centre, then
    // move to the position.
    void Update();
    // Sets world as the device's world transform and draws the two triangles.
    void Draw(IDirect3DDevice8* device);
};

// The application state, all zero when the process starts.
extern HINSTANCE g_instance;
extern HWND g_window;
extern bool g_fullscreen;
extern IDirect3D8* g_direct3d;
extern IDirect3DDevice8* g_device;
extern IDirect3DTexture8* g_texture;
extern Piece* g_pieces;
extern int g_pieceCount;
extern int g_gridSize;
extern bool g_exploding;
extern bool g_enterWasDown;

// The process entry point: returns 0 on every path.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// False when the Direct3D object, the display mode, the device or the piece array is not
// obtained; a picture that does not load still gives true.
bool InitGraphics();
// Frees the pieces and releases the texture, the device and the Direct3D object; safe after any
// partial InitGraphics.
void Cleanup();

// One line on standard error for the person who started the program, when the window cannot be
// made (with the error it left) or the picture cannot be loaded (its path and load result).
void ReportNoWindow(DWORD lastError);
void ReportNoPicture(const char* path, HRESULT result);

void ResetPieces();
void ExplodePieces();
void UpdateFrame();
void RenderFrame();
