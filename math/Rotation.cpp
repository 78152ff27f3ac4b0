// math/Rotation.cpp
// Rotations from yaw, pitch and roll, built through a quaternion. Half angles and their cosines
// and sines are rounded to single precision before they are combined.
#include "math/Angles.h"
#include "math/Matrix.h"

// Multiplies out three half-angle rotations, roll about z, then pitch about x, then yaw about y,
// into one quaternion whose length is 1 up to rounding. Zero angles give (0, 0, 0, 1).
Quaternion* QuaternionFromYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll) {
    const float halfYaw = yaw * 0.5f;
    const float halfPitch = pitch * 0.5f;
    const float halfRoll = roll * 0.5f;
    const float cy = CosF(halfYaw), sy = SinF(halfYaw);
    const float cp = CosF(halfPitch), sp = SinF(halfPitch);
    const float cr = CosF(halfRoll), sr = SinF(halfRoll);

    // Each yaw-pitch product is rounded here and used twice below, so regrouping the factors could
    // change the result's low bits.
    const float cysp = cy * sp;
    const float sycp = sy * cp;
    const float cycp = cy * cp;
    const float sysp = sy * sp;
    out->x = cr * cysp + sr * sycp;
    out->y = cr * sycp - sr * cysp;
    out->z = sr * cycp - cr * sysp;
    out->w = cr * cycp + sr * sysp;
    return out;
}

// Needs q of unit length, because the diagonal terms rely on it and nothing here rescales; an
// all-zero q yields the identity.
D3DMATRIX* MatrixFromQuaternion(D3DMATRIX* out, const Quaternion* q) {
    const float x2 = 2.0f * q->x;
    const float y2 = 2.0f * q->y;
    const float z2 = 2.0f * q->z;
    const float xx = q->x * x2, xy = q->x * y2, xz = q->x * z2;
    const float yy = q->y * y2, yz = q->y * z2, zz = q->z * z2;
    const float wx = q->w * x2, wy = q->w * y2, wz = q->w * z2;

    // The signs of the w terms suit row vectors: a yaw of 90 degrees has y = w = 0.7071, so yy =
    // wy = 1, _13 = -1 and _31 = 1, turning +z into +x.
    out->_11 = 1.0f - yy - zz;
    out->_12 = xy + wz;
    out->_13 = xz - wy;
    out->_14 = 0.0f;
    out->_21 = xy - wz;
    out->_22 = 1.0f - xx - zz;
    out->_23 = yz + wx;
    out->_24 = 0.0f;
    out->_31 = xz + wy;
    out->_32 = yz - wx;
    out->_33 = 1.0f - xx - yy;
    out->_34 = 0.0f;
    out->_41 = 0.0f;
    out->_42 = 0.0f;
    out->_43 = 0.0f;
    out->_44 = 1.0f;
    return out;
}

// Goes through a local quaternion that is already of unit length up to rounding, as
// MatrixFromQuaternion needs.
D3DMATRIX* YawPitchRollMatrix(D3DMATRIX* out, float yaw, float pitch, float roll) {
    Quaternion q;
    QuaternionFromYawPitchRoll(&q, yaw, pitch, roll);
    return MatrixFromQuaternion(out, &q);
}
