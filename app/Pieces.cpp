// app/Pieces.cpp
// The pieces of the picture: their intact layout, the explosion's random speeds and spins, the
// per-frame step and the switch between the two states on the release of Enter.
#include <cstdlib>

#include "app/Demo.h"
#include "math/Matrix.h"

namespace {

constexpr float PI = 3.1415927f;

// The low 8 bits of the value truncated toward zero; values no int holds give 0.
inline uint32_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
    return uint32_t(static_cast<int32_t>(scaled)) & 0xFFu;
}

}  // namespace

PieceVertex& PieceVertex::Set(float px, float py, float pz, float red, float green, float blue,
                              float tu, float tv) {
    x = px;
    y = py;
    z = pz;
    color = 0xFF000000u | ChannelByte(red) << 16 | ChannelByte(green) << 8 | ChannelByte(blue);
    u = tu;
    v = tv;
    return *this;
}

void ResetPieces() {
    const float s = static_cast<float>(1.0 / g_gridSize);
    const float half = s / 2;
    g_exploding = false;
    for (int row = 0; row < g_gridSize; ++row) {
        const float y0 = row * s;
        for (int column = 0; column < g_gridSize; ++column) {
            const float x0 = column * s;
            Piece& piece = g_pieces[row * g_gridSize + column];
            const float top = 1 - y0;  // v runs down the image: its top row is at y = 1
            piece.vertices[0].Set(-half, -half, 0, 1.0f, 1.0f, 1.0f, x0, top);
            piece.vertices[1].Set(+half, -half, 0, 1.0f, 1.0f, 1.0f, x0 + s, top);
            piece.vertices[2].Set(-half, +half, 0, 1.0f, 1.0f, 1.0f, x0, top - s);
            piece.vertices[3].Set(+half, +half, 0, 1.0f, 1.0f, 1.0f, x0 + s, top - s);
            piece.yaw = piece.pitch = piece.roll = 0;
            piece.posX = x0 + half;
            piece.posY = y0 + half;
            piece.yawRate = piece.pitchRate = piece.rollRate = 0;
            piece.velX = piece.velY = 0;
        }
    }
}

void ExplodePieces() {
    g_exploding = true;
    const int half = g_gridSize / 2;
    for (int i = 0; i < g_pieceCount; ++i) {
        Piece& piece = g_pieces[i];
        // Four draws in this order for every piece: three spin rates, then the speed.
        piece.yawRate = PI / float(rand() % 2000 + 50);
        piece.pitchRate = PI / float(rand() % 2000 + 50);
        piece.rollRate = PI / float(rand() % 2000 + 50);
        const float speed = static_cast<float>((rand() % 1000) / 25000.0);
        // Away from column and row half, not normalised: corners fly fastest.
        const float directionX = float(i % g_gridSize - half) / float(half);
        const float directionY = float(i / g_gridSize - half) / float(half);
        piece.velX = directionX * speed;
        piece.velY = directionY * speed;
    }
}

void Piece::Update() {
    posX += velX;
    posY += velY;
    yaw += yawRate;
    pitch += pitchRate;
    roll += rollRate;
    D3DMATRIX translation, rotation;
    TranslationMatrix(&translation, posX, posY, 0.0f);
    YawPitchRollMatrix(&rotation, yaw, pitch, roll);
    MultiplyMatrices(&world, &rotation, &translation);
}

void UpdateFrame() {
    for (int i = 0; i < g_pieceCount; ++i) g_pieces[i].Update();
    // Non-zero when the key is down now or went down since the last frame asked.
    const bool down = GetAsyncKeyState(VK_RETURN) != 0;
    if (!down && g_enterWasDown) {
        if (g_exploding) {
            ResetPieces();
        } else {
            ExplodePieces();
        }
    }
    g_enterWasDown = down;
}
