// tests/math/RotationTest.cpp
// Yaw, pitch and roll through a quaternion: the zero rotation, the axes each angle turns about,
// the order in which they apply, and the exact bits of the single-precision recipe.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "math/Matrix.h"

namespace {

constexpr float PI = 3.14159265f;

struct Vec3 {
    float x, y, z;
};

// The row vector (v, 1) times m, without the translation row's w.
Vec3 Transform(const Vec3& v, const D3DMATRIX& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41,
            v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43};
}

void ExpectNear(const Vec3& want, const Vec3& got) {
    EXPECT_NEAR(want.x, got.x, 1e-6f);
    EXPECT_NEAR(want.y, got.y, 1e-6f);
    EXPECT_NEAR(want.z, got.z, 1e-6f);
}

D3DMATRIX Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    D3DMATRIX m;
    IdentityMatrix(&m);
    m._11 = a, m._12 = b, m._13 = c;
    m._21 = d, m._22 = e, m._23 = f;
    m._31 = g, m._32 = h, m._33 = i;
    return m;
}

}  // namespace

TEST(Rotation, ZeroAnglesGiveTheUnitQuaternionAndTheIdentity) {
    Quaternion q;
    std::memset(&q, 0x7F, sizeof q);
    EXPECT_EQ(&q, QuaternionFromYawPitchRoll(&q, 0, 0, 0));
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(1.0f, q.w);

    D3DMATRIX m, identity;
    std::memset(&m, 0x7F, sizeof m);
    EXPECT_EQ(&m, YawPitchRollMatrix(&m, 0, 0, 0));
    IdentityMatrix(&identity);
    EXPECT_EQ(0, std::memcmp(&m, &identity, sizeof m));
}

TEST(Rotation, EachAngleTurnsAboutItsAxis) {
    const struct {
        const char* why;
        float yaw, pitch, roll;
        Vec3 in, out;
    } cases[] = {
        {"yaw turns x towards -z", PI / 2, 0, 0, {1, 0, 0}, {0, 0, -1}},
        {"yaw turns z towards +x", PI / 2, 0, 0, {0, 0, 1}, {1, 0, 0}},
        {"pitch turns y towards +z", 0, PI / 2, 0, {0, 1, 0}, {0, 0, 1}},
        {"roll turns x towards +y", 0, 0, PI / 2, {1, 0, 0}, {0, 1, 0}},
        {"half a yaw turn faces backwards", PI, 0, 0, {0, 0, 1}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        D3DMATRIX m;
        YawPitchRollMatrix(&m, c.yaw, c.pitch, c.roll);
        ExpectNear(c.out, Transform(c.in, m));
    }
}

TEST(Rotation, RollAppliesFirstThenPitchThenYaw) {
    const float yaw = 0.9f, pitch = -0.4f, roll = 2.2f;
    const D3DMATRIX rx =
        Rows(1, 0, 0, 0, std::cos(pitch), std::sin(pitch), 0, -std::sin(pitch), std::cos(pitch));
    const D3DMATRIX ry =
        Rows(std::cos(yaw), 0, -std::sin(yaw), 0, 1, 0, std::sin(yaw), 0, std::cos(yaw));
    const D3DMATRIX rz =
        Rows(std::cos(roll), std::sin(roll), 0, -std::sin(roll), std::cos(roll), 0, 0, 0, 1);
    D3DMATRIX zx, want, got;
    MultiplyMatrices(&zx, &rz, &rx);
    MultiplyMatrices(&want, &zx, &ry);
    YawPitchRollMatrix(&got, yaw, pitch, roll);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(want.m[r][c], got.m[r][c], 1e-6f) << r << c;
    }
}

TEST(Rotation, SinglePrecisionRecipeGivesTheseBits) {
    // Bits from an independent reference that rounds every step to single precision. They pin
    // the rounding of half angles, cosines, sines and every product and sum: a fused
    // multiply-add or a regrouped sum changes at least one of these words.
    Quaternion q;
    QuaternionFromYawPitchRoll(&q, 0.3f, -1.2f, 2.5f);
    const uint32_t wantQ[4] = {0xBD71AAA0u, 0x3F11970Au, 0x3F4D1121u, 0x3E358106u};
    EXPECT_EQ(wantQ[0], std::bit_cast<uint32_t>(q.x));
    EXPECT_EQ(wantQ[1], std::bit_cast<uint32_t>(q.y));
    EXPECT_EQ(wantQ[2], std::bit_cast<uint32_t>(q.z));
    EXPECT_EQ(wantQ[3], std::bit_cast<uint32_t>(q.w));

    D3DMATRIX m;
    MatrixFromQuaternion(&m, &q);
    const uint32_t wantM[16] = {
        0xBF6E21C5u, 0x3E5E10D1u, 0xBE979E9Eu, 0x00000000u,  //
        0xBEB3C086u, 0xBE94A24Au, 0x3F63E4A6u, 0x00000000u,  //
        0x3DDB4EDCu, 0x3F6E9A1Eu, 0x3EB13DACu, 0x00000000u,  //
        0x00000000u, 0x00000000u, 0x00000000u, 0x3F800000u,
    };
    uint32_t got[16];
    std::memcpy(got, &m, sizeof got);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(wantM[i], got[i]) << "element " << i;
}

TEST(Rotation, MatrixFromQuaternionDoesNotNormalise) {
    // q = (0, 0, 0, 2): the diagonal stays 1 and no term carries w alone.
    const Quaternion q = {0, 0, 0, 2};
    D3DMATRIX m, identity;
    MatrixFromQuaternion(&m, &q);
    IdentityMatrix(&identity);
    EXPECT_EQ(0, std::memcmp(&m, &identity, sizeof m));
    // q = (1, 0, 0, 0) scaled by 2: xx = 8, so _22 = 1 - 8 = -7.
    const Quaternion big = {2, 0, 0, 0};
    MatrixFromQuaternion(&m, &big);
    EXPECT_EQ(-7.0f, m._22);
    EXPECT_EQ(-7.0f, m._33);
    EXPECT_EQ(1.0f, m._11);
}
