// tests/math/MatrixTest.cpp
// Identity, translation, perspective and the product: exact constants, the fixed grouping of the
// product's terms and identical bits whichever storage the output shares.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

#include "math/Matrix.h"

namespace {

D3DMATRIX FromRows(std::initializer_list<float> values) {
    D3DMATRIX m;
    int i = 0;
    for (float v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

bool SameBits(const D3DMATRIX& a, const D3DMATRIX& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

D3DMATRIX RandomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    D3DMATRIX m;
    for (auto& row : m.m) {
        for (float& v : row) v = value(rng);
    }
    return m;
}

}  // namespace

TEST(Matrix, IdentityAndTranslationWriteEveryElement) {
    D3DMATRIX m;
    std::memset(&m, 0x7F, sizeof m);  // NaN-like garbage must all be overwritten
    EXPECT_EQ(&m, IdentityMatrix(&m));
    EXPECT_TRUE(SameBits(FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), m));

    std::memset(&m, 0x7F, sizeof m);
    EXPECT_EQ(&m, TranslationMatrix(&m, 1.5f, -2.0f, 10.0f));
    EXPECT_TRUE(SameBits(FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2.0f, 10.0f, 1}), m));
}

TEST(Matrix, PerspectiveOfTheDemonstration) {
    // The demonstration's field of view is the float with this bit pattern (pi/6).
    const float fovY = std::bit_cast<float>(0x3F060A92u);
    D3DMATRIX m;
    std::memset(&m, 0x7F, sizeof m);
    EXPECT_EQ(&m, PerspectiveFovMatrix(&m, fovY, 1.0f, 1.0f, 100.0f));
    // cot(pi/12) = 3.7320508...; the quotient of the rounded cosine and sine is one unit in the
    // last place below the float nearest to it.
    EXPECT_EQ(0x406ED9EBu, std::bit_cast<uint32_t>(m._11));
    EXPECT_EQ(0x406ED9EBu, std::bit_cast<uint32_t>(m._22));
    EXPECT_NEAR(3.7320508, m._11, 1e-6);
    EXPECT_EQ(100.0f / 99.0f, m._33);
    EXPECT_EQ(1.0101010f, m._33);
    EXPECT_EQ(1.0f, m._34);
    EXPECT_EQ(-1.0101010f, m._43);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if ((r == 0 && c == 0) || (r == 1 && c == 1) || (r == 2 && (c == 2 || c == 3)) ||
                (r == 3 && c == 2))
                continue;
            EXPECT_EQ(0u, std::bit_cast<uint32_t>(m.m[r][c])) << r << "," << c;
        }
    }
}

TEST(Matrix, PerspectiveAspectDividesOnlyTheHorizontalScale) {
    D3DMATRIX square, wide;
    PerspectiveFovMatrix(&square, 1.0f, 1.0f, 0.5f, 50.0f);
    PerspectiveFovMatrix(&wide, 1.0f, 2.0f, 0.5f, 50.0f);
    EXPECT_EQ(square._22 / 2.0f, wide._11);
    EXPECT_EQ(square._22, wide._22);
    // -Q x zNear with zNear 0.5 is exactly half of Q.
    EXPECT_EQ(-square._33 * 0.5f, square._43);
}

TEST(Matrix, ProductGroupsFirstWithThirdAndSecondWithFourth) {
    // The row (1, 1, 1, 1) against columns whose large terms cancel only in the stated grouping,
    // (first + third) + (second + fourth); every other order loses the small terms to rounding.
    const struct {
        const char* why;
        float b1, b2, b3, b4;
    } cases[] = {
        {"left to right gives 1, neighbouring pairs give 0", 1e8f, 1, -1e8f, 1},
        {"first and third, then the second, then the fourth, gives 0", 1, 1e8f, 1, -1e8f},
    };
    const D3DMATRIX a = FromRows({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const D3DMATRIX b = FromRows({c.b1, 0, 0, 0, c.b2, 0, 0, 0, c.b3, 0, 0, 0, c.b4, 0, 0, 0});
        D3DMATRIX out;
        EXPECT_EQ(&out, MultiplyMatrices(&out, &a, &b));
        EXPECT_EQ(2.0f, out._11);
        // The same grouping whatever storage the output shares.
        D3DMATRIX outIsB = b;
        MultiplyMatrices(&outIsB, &a, &outIsB);
        EXPECT_EQ(2.0f, outIsB._11);
    }
}

TEST(Matrix, ProductRowVectorsApplyTheLeftOperandFirst) {
    // Scale x by 2, then translate by (1, 2, 3): the point (1, 0, 0) lands on (3, 2, 3).
    const D3DMATRIX scale = FromRows({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    D3DMATRIX move, both;
    TranslationMatrix(&move, 1, 2, 3);
    MultiplyMatrices(&both, &scale, &move);
    EXPECT_TRUE(SameBits(FromRows({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}), both));
}

TEST(Matrix, RotationTimesTranslationKeepsTheRotation) {
    D3DMATRIX r, t, out;
    YawPitchRollMatrix(&r, 0.7f, -0.3f, 1.9f);
    TranslationMatrix(&t, 1, 2, 3);
    MultiplyMatrices(&out, &r, &t);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(std::bit_cast<uint32_t>(r.m[row][c]), std::bit_cast<uint32_t>(out.m[row][c]));
        }
        EXPECT_EQ(0.0f, out.m[row][3]);
    }
    EXPECT_TRUE(std::memcmp(&out.m[3], &t.m[3], sizeof out.m[3]) == 0);
}

TEST(Matrix, ProductGivesTheSameBitsWhateverTheOutputShares) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 500; ++i) {
        const D3DMATRIX a = RandomMatrix(rng);
        const D3DMATRIX b = RandomMatrix(rng);
        D3DMATRIX separate;
        MultiplyMatrices(&separate, &a, &b);

        D3DMATRIX outIsA = a;
        MultiplyMatrices(&outIsA, &outIsA, &b);
        D3DMATRIX outIsB = b;
        MultiplyMatrices(&outIsB, &a, &outIsB);
        ASSERT_TRUE(SameBits(separate, outIsA)) << "output = a, case " << i;
        ASSERT_TRUE(SameBits(separate, outIsB)) << "output = b, case " << i;

        D3DMATRIX square;
        MultiplyMatrices(&square, &a, &a);
        D3DMATRIX inPlace = a;
        MultiplyMatrices(&inPlace, &inPlace, &inPlace);
        ASSERT_TRUE(SameBits(square, inPlace)) << "squared in place, case " << i;
    }
}
