// math/Matrix.cpp
// Identity, translation, perspective and the product. The product keeps one fixed grouping of
// its four terms, whatever storage the output shares, so every caller sees the same bits.
#include "math/Matrix.h"

#include "math/Angles.h"

namespace {

// One element of a x b: the first and third products, the second and fourth, then the two
// partial sums. ar is row r of a, bc column c of b.
inline float ProductElement(const float ar[4], const float bc[4]) {
    const float first = ar[0] * bc[0];
    const float third = ar[2] * bc[2];
    const float second = ar[1] * bc[1];
    const float fourth = ar[3] * bc[3];
    const float oddSum = first + third;
    const float evenSum = second + fourth;
    return oddSum + evenSum;
}

// Needs out != b. Each row of a is read whole before that row of out is written, so out == a is
// safe.
void MultiplyRowByRow(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    for (int r = 0; r < 4; ++r) {
        const float ar[4] = {a->m[r][0], a->m[r][1], a->m[r][2], a->m[r][3]};
        float row[4];
        for (int c = 0; c < 4; ++c) {
            const float bc[4] = {b->m[0][c], b->m[1][c], b->m[2][c], b->m[3][c]};
            row[c] = ProductElement(ar, bc);
        }
        for (int c = 0; c < 4; ++c) out->m[r][c] = row[c];
    }
}

// Needs out == b and out != a. Each column of b is read whole before that column of out is
// written.
void MultiplyColumnByColumn(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    for (int c = 0; c < 4; ++c) {
        const float bc[4] = {b->m[0][c], b->m[1][c], b->m[2][c], b->m[3][c]};
        float column[4];
        for (int r = 0; r < 4; ++r) {
            const float ar[4] = {a->m[r][0], a->m[r][1], a->m[r][2], a->m[r][3]};
            column[r] = ProductElement(ar, bc);
        }
        for (int r = 0; r < 4; ++r) out->m[r][c] = column[r];
    }
}

}  // namespace

D3DMATRIX* IdentityMatrix(D3DMATRIX* out) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
    }
    return out;
}

D3DMATRIX* TranslationMatrix(D3DMATRIX* out, float x, float y, float z) {
    IdentityMatrix(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DMATRIX* PerspectiveFovMatrix(D3DMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
    const float half = fovY * 0.5f;
    const float c = CosF(half);
    const float s = SinF(half);
    const float h = c / s;
    const float w = h / aspect;
    const float depthRange = zFar - zNear;
    const float q = zFar / depthRange;
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) out->m[r][col] = 0.0f;
    }
    out->_11 = w;
    out->_22 = h;
    out->_33 = q;
    out->_34 = 1.0f;
    out->_43 = -q * zNear;
    return out;
}

D3DMATRIX* MultiplyMatrices(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    if (out != b) {
        MultiplyRowByRow(out, a, b);
    } else if (out != a) {
        MultiplyColumnByColumn(out, a, b);
    } else {
        const D3DMATRIX copyOfB = *b;  // squaring in place: keep b whole while rows are written
        MultiplyRowByRow(out, a, &copyOfB);
    }
    return out;
}
