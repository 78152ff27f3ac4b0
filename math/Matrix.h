// math/Matrix.h
// The matrix and rotation operations that place and spin the scene: identity, translation,
// left-handed perspective, product, and yaw-pitch-roll rotation through a quaternion. Points are
// row vectors, so in a product a x b the transform a acts first. Single precision throughout.
#pragma once

#include "gfx/D3D8.h"

// (x, y, z) is the vector part, w the scalar part. Nothing here normalises a quaternion.
struct Quaternion {
    float x;
    float y;
    float z;
    float w;
};

// Each operation writes every element of *out and returns out, so calls nest.
D3DMATRIX* IdentityMatrix(D3DMATRIX* out);
D3DMATRIX* TranslationMatrix(D3DMATRIX* out, float x, float y, float z);
// Left-handed, from the vertical field of view in radians and the width-to-height aspect. No
// argument checks: a zero angle, aspect or depth range gives what the division gives.
D3DMATRIX* PerspectiveFovMatrix(D3DMATRIX* out, float fovY, float aspect, float zNear, float zFar);
// out = a x b; out may share storage with a, with b, or with both, with identical bits.
D3DMATRIX* MultiplyMatrices(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
Quaternion* QuaternionFromYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll);
D3DMATRIX* MatrixFromQuaternion(D3DMATRIX* out, const Quaternion* q);
// Rz(roll) x Rx(pitch) x Ry(yaw): roll about z first, then pitch about x, then yaw about y.
D3DMATRIX* YawPitchRollMatrix(D3DMATRIX* out, float yaw, float pitch, float roll);
