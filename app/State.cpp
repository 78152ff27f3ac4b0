// app/State.cpp
// The demonstration's process-wide state, shared by the shell, the set-up, the simulation and
// the drawing.
#include "app/Demo.h"

HINSTANCE g_instance = nullptr;
HWND g_window = nullptr;
bool g_fullscreen = false;
IDirect3D8* g_direct3d = nullptr;
IDirect3DDevice8* g_device = nullptr;
IDirect3DTexture8* g_texture = nullptr;
Piece* g_pieces = nullptr;
int g_pieceCount = 0;
int g_gridSize = 0;
bool g_exploding = false;
bool g_enterWasDown = false;
