// app/Render.cpp
// One frame: clear to black, draw the 256 pieces with their own world matrices, present. No
// result is looked at; a failing call leaves the next frame to try again.
#include "app/Demo.h"

void Piece::Draw(IDirect3DDevice8* device) {
    const D3DMATRIX transform = world;
    device->SetTransform(D3DTS_WORLD, &transform);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(PieceVertex));
}

void RenderFrame() {
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    g_device->BeginScene();
    g_device->SetVertexShader(PIECE_VERTEX_FORMAT);
    g_device->SetTexture(0, g_texture);
    for (int i = 0; i < g_pieceCount; ++i) g_pieces[i].Draw(g_device);
    g_device->EndScene();
    g_device->Present(nullptr, nullptr, nullptr, nullptr);
}
