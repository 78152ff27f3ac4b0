// pixel/DxtColorFitAvx2.cpp
// The colour fit in AVX2 lanes: the screening kernels over the 16 pixels of a block, eight at a
// time, then every later stage of eight blocks at once, one block per lane (mean, covariance and
// its powers, axis, end points, indices). Every lane does the plain operations of DxtColorFit.cpp
// in their order (products rounded, then sums, no fused multiply-add) and takes each branch as a
// blend, so the blocks come out byte for byte as the plain encoder writes them.
#include "pixel/DxtColorFitAvx2.h"

#include "pixel/CodecRows.h"
#include "pixel/CpuFeatures.h"
#include "pixel/DxtColorFit.h"
#include "pixel/VectorIntrinsics.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Eight rows of eight floats transposed: row i of the result holds element i of every input row.
__attribute__((target("avx2"))) inline void Transpose8x8(__m256* r) {
    __m256 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x31);
    }
}

// The weighted points of eight fits, one fit per lane: points[k][i] holds channel k of pixel i.
__attribute__((target("avx2"))) void PointsAcrossLanes(ColorFit* const* lane,
                                                       __m256 (*points)[16]) {
    for (int k = 0; k < 3; ++k) {
        for (int h = 0; h < 16; h += 8) {
            __m256* rows = points[k] + h;
            for (int l = 0; l < 8; ++l) rows[l] = _mm256_loadu_ps(lane[l]->points[k] + h);
            Transpose8x8(rows);
        }
    }
}

// Each lane's opaque mask, for OpaqueInLanes.
__attribute__((target("avx2"))) inline __m256i MasksAcrossLanes(ColorFit* const* lane) {
    return _mm256_setr_epi32(int32_t(lane[0]->opaqueMask), int32_t(lane[1]->opaqueMask),
                             int32_t(lane[2]->opaqueMask), int32_t(lane[3]->opaqueMask),
                             int32_t(lane[4]->opaqueMask), int32_t(lane[5]->opaqueMask),
                             int32_t(lane[6]->opaqueMask), int32_t(lane[7]->opaqueMask));
}

// All ones in the lanes whose pixel i is opaque.
__attribute__((target("avx2"))) inline __m256 OpaqueInLanes(__m256i masks, int i) {
    const __m256i bit = _mm256_set1_epi32(1 << i);
    return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(masks, bit), bit));
}

// The channel bytes of eight pixels as floats.
__attribute__((target("avx2"))) inline __m256 ChannelFloats(__m256i colors, int k) {
    const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(colors, 8 * k), _mm256_set1_epi32(255));
    return _mm256_cvtepi32_ps(byte);
}

// OpaquePixels for eight pixels per step.
__attribute__((target("avx2"))) uint32_t OpaquePixelsAvx2(const uint32_t* pixels, uint32_t low,
                                                          uint32_t high) {
    uint32_t opaqueMask = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256i colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * h));
        __m256i outside = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            const __m256i c =
                _mm256_and_si256(_mm256_srli_epi32(colors, 8 * k), _mm256_set1_epi32(255));
            const __m256i below =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(ChannelByte(low, k))), c);
            const __m256i above =
                _mm256_cmpgt_epi32(c, _mm256_set1_epi32(int32_t(ChannelByte(high, k))));
            outside = _mm256_or_si256(outside, _mm256_or_si256(below, above));
        }
        opaqueMask |= uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(outside))) << (8 * h);
    }
    return opaqueMask;
}

// Weigh for eight pixels per step.
__attribute__((target("avx2"))) void WeighAvx2(const uint32_t* pixels, float (*points)[16]) {
    const __m256 recip255 = _mm256_set1_ps(RECIP_255);
    for (int h = 0; h < 2; ++h) {
        const __m256i colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * h));
        for (int k = 0; k < 3; ++k) {
            const __m256 scaled =
                _mm256_mul_ps(ChannelFloats(colors, k), _mm256_set1_ps(FIT_WEIGHTS[k]));
            _mm256_storeu_ps(points[k] + 8 * h, _mm256_mul_ps(scaled, recip255));
        }
    }
}

constexpr FitKernels AVX2_FIT_KERNELS = {OpaquePixelsAvx2, WeighAvx2};

// Up to eight colour fits between their stages, one fit per lane; lanes past the last fit
// repeat the first, their results unused.
struct FitLanes {
    __m256 weighted[3][16];
    __m256 points[3][16];  // centred
    __m256 mean[3];
    __m256 c[3][3];
    __m256i masks;   // opaque pixels
    __m256i counts;  // how many
    bool allOpaque;
};

__attribute__((target("avx2"))) void LoadFitLanes(ColorFit* const* fits, uint32_t n, FitLanes& f) {
    ColorFit* lane[8];
    for (uint32_t l = 0; l < 8; ++l) lane[l] = fits[l < n ? l : 0];
    PointsAcrossLanes(lane, f.weighted);
    f.masks = MasksAcrossLanes(lane);
    f.counts =
        _mm256_setr_epi32(int32_t(lane[0]->count), int32_t(lane[1]->count), int32_t(lane[2]->count),
                          int32_t(lane[3]->count), int32_t(lane[4]->count), int32_t(lane[5]->count),
                          int32_t(lane[6]->count), int32_t(lane[7]->count));
    f.allOpaque = true;
    for (uint32_t l = 0; l < 8; ++l) f.allOpaque = f.allOpaque && lane[l]->opaqueMask == 0xFFFF;
}

__attribute__((target("avx2"))) inline __m256 OpaqueOf(const FitLanes& f, int i) {
    return f.allOpaque ? _mm256_castsi256_ps(_mm256_set1_epi32(-1)) : OpaqueInLanes(f.masks, i);
}

// OpaqueMean and Centre in lanes: the opaque points summed in pixel order, times the reciprocal
// of their count, taken from every point.
__attribute__((target("avx2"))) void CentreInLanes(FitLanes& f) {
    const __m256 recipCount = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(f.counts));
    for (int k = 0; k < 3; ++k) {
        __m256 sum = _mm256_setzero_ps();
        for (int i = 0; i < 16; ++i) {
            sum = _mm256_blendv_ps(sum, _mm256_add_ps(sum, f.weighted[k][i]), OpaqueOf(f, i));
        }
        f.mean[k] = _mm256_mul_ps(sum, recipCount);
        for (int i = 0; i < 16; ++i) f.points[k][i] = _mm256_sub_ps(f.weighted[k][i], f.mean[k]);
    }
}

// RaiseCovariance in lanes; the lanes whose trace vanishes in some round are returned set, their
// later values unused. The matrices are symmetric bit for bit (each product of the plain loops
// has its mirror with the factors swapped), so the entries below the diagonal are copied.
__attribute__((target("avx2"))) __m256 RaiseInLanes(FitLanes& f) {
    __m256(&c)[3][3] = f.c;
    for (int a = 0; a < 3; ++a) {
        for (int b = a; b < 3; ++b) c[a][b] = _mm256_setzero_ps();
    }
    for (int i = 0; i < 16; ++i) {
        const __m256 opaque = OpaqueOf(f, i);
        for (int a = 0; a < 3; ++a) {
            for (int b = a; b < 3; ++b) {
                const __m256 product = _mm256_mul_ps(f.points[a][i], f.points[b][i]);
                c[a][b] = _mm256_blendv_ps(c[a][b], _mm256_add_ps(c[a][b], product), opaque);
            }
        }
    }
    const auto mirror = [](__m256(&m)[3][3]) {
        m[1][0] = m[0][1];
        m[2][0] = m[0][2];
        m[2][1] = m[1][2];
    };
    mirror(c);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 three = _mm256_set1_ps(3.0f);
    __m256 vanished = zero;
    for (int round = 0; round < FIT_POWER_ROUNDS; ++round) {
        for (int twice = 0; twice < 2; ++twice) {
            __m256 out[3][3];
            for (int i = 0; i < 3; ++i) {
                for (int j = i; j < 3; ++j) {
                    const __m256 p0 = _mm256_mul_ps(c[i][0], c[0][j]);
                    const __m256 p1 = _mm256_mul_ps(c[i][1], c[1][j]);
                    const __m256 p2 = _mm256_mul_ps(c[i][2], c[2][j]);
                    out[i][j] = _mm256_add_ps(_mm256_add_ps(p0, p1), p2);
                }
            }
            mirror(out);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) c[i][j] = out[i][j];
            }
        }
        const __m256 trace = _mm256_add_ps(_mm256_add_ps(c[0][0], c[1][1]), c[2][2]);
        vanished = _mm256_or_ps(vanished, _mm256_cmp_ps(trace, zero, _CMP_EQ_OQ));
        const __m256 scale = _mm256_div_ps(three, trace);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) c[a][b] = _mm256_mul_ps(c[a][b], scale);
        }
    }
    return vanished;
}

// PrincipalAxis in lanes: the column with the largest diagonal (the first of equals) over the
// root of that diagonal. Returns the axis's squared length.
__attribute__((target("avx2"))) __m256 AxisInLanes(const FitLanes& f, __m256* axis) {
    __m256 best = f.c[0][0];
    __m256 chosen[3] = {f.c[0][0], f.c[1][0], f.c[2][0]};
    for (int j = 1; j < 3; ++j) {
        const __m256 larger = _mm256_cmp_ps(f.c[j][j], best, _CMP_GT_OQ);
        best = _mm256_blendv_ps(best, f.c[j][j], larger);
        for (int k = 0; k < 3; ++k) chosen[k] = _mm256_blendv_ps(chosen[k], f.c[k][j], larger);
    }
    const __m256 root = _mm256_sqrt_ps(best);
    for (int k = 0; k < 3; ++k) axis[k] = _mm256_div_ps(chosen[k], root);
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(axis[0], axis[0]), _mm256_mul_ps(axis[1], axis[1])),
        _mm256_mul_ps(axis[2], axis[2]));
}

// EndPointsAlongAxis in lanes: the mean moved to the extreme positions of the opaque pixels.
__attribute__((target("avx2"))) void EndPointsInLanes(const FitLanes& f, const __m256* axis,
                                                      __m256 len2, __m256* e0, __m256* e1) {
    __m256 tMin = _mm256_set1_ps(99999.0f);
    __m256 tMax = _mm256_set1_ps(-99999.0f);
    for (int i = 0; i < 16; ++i) {
        __m256 products[3];
        for (int k = 0; k < 3; ++k) products[k] = _mm256_mul_ps(axis[k], f.points[k][i]);
        const __m256 dot = _mm256_add_ps(_mm256_add_ps(products[0], products[1]), products[2]);
        const __m256 t = _mm256_div_ps(dot, len2);
        const __m256 opaque = OpaqueInLanes(f.masks, i);
        const __m256 lower = _mm256_and_ps(opaque, _mm256_cmp_ps(t, tMin, _CMP_LT_OQ));
        tMin = _mm256_blendv_ps(tMin, t, lower);
        const __m256 higher = _mm256_and_ps(opaque, _mm256_cmp_ps(t, tMax, _CMP_GT_OQ));
        tMax = _mm256_blendv_ps(tMax, t, higher);
    }
    for (int k = 0; k < 3; ++k) {
        e0[k] = _mm256_add_ps(f.mean[k], _mm256_mul_ps(tMin, axis[k]));
        e1[k] = _mm256_add_ps(f.mean[k], _mm256_mul_ps(tMax, axis[k]));
    }
}

// MoveToPlane for every lane, kept where `where` is set: p moved along p-q to channel k = target.
__attribute__((target("avx2"))) void MoveToPlaneWhere(__m256 where, __m256* p, const __m256* q,
                                                      int k, __m256 target) {
    const __m256 s = _mm256_div_ps(_mm256_sub_ps(target, p[k]), _mm256_sub_ps(q[k], p[k]));
    __m256 moved[3];
    for (int i = 0; i < 3; ++i) {
        moved[i] = _mm256_add_ps(p[i], _mm256_mul_ps(s, _mm256_sub_ps(q[i], p[i])));
    }
    moved[k] = target;
    for (int i = 0; i < 3; ++i) p[i] = _mm256_blendv_ps(p[i], moved[i], where);
}

// ClipToBox in lanes: each move computed for every lane and kept where the plain code moves.
__attribute__((target("avx2"))) void ClipInLanes(__m256* e0, __m256* e1) {
    const __m256 zero = _mm256_setzero_ps();
    for (int k = 0; k < 3; ++k) {
        const __m256 below0 = _mm256_cmp_ps(e0[k], zero, _CMP_LT_OQ);
        const __m256 below1 = _mm256_cmp_ps(e1[k], zero, _CMP_LT_OQ);
        MoveToPlaneWhere(_mm256_andnot_ps(below1, below0), e0, e1, k, zero);
        MoveToPlaneWhere(_mm256_andnot_ps(below0, below1), e1, e0, k, zero);
        const __m256 weight = _mm256_set1_ps(FIT_WEIGHTS[k]);
        const __m256 above0 = _mm256_cmp_ps(e0[k], weight, _CMP_GT_OQ);
        const __m256 above1 = _mm256_cmp_ps(e1[k], weight, _CMP_GT_OQ);
        MoveToPlaneWhere(_mm256_andnot_ps(above1, above0), e0, e1, k, weight);
        MoveToPlaneWhere(_mm256_andnot_ps(above0, above1), e1, e0, k, weight);
    }
}

// QuantizeEndPoint then PackRgb565 in lanes. A conversion out of range gives INT32_MIN, as the
// scalar conversion does on this processor, and is clamped to 0 as there.
__attribute__((target("avx2"))) __m256i Rgb565InLanes(const __m256* e) {
    __m256i bytes[3];
    for (int k = 0; k < 3; ++k) {
        const __m256 ratio = _mm256_div_ps(e[k], _mm256_set1_ps(FIT_WEIGHTS[k]));
        const __m256 scaled = _mm256_mul_ps(ratio, _mm256_set1_ps(255.0f));
        const __m256i q = _mm256_cvttps_epi32(scaled);
        bytes[k] =
            _mm256_min_epi32(_mm256_max_epi32(q, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    }
    const __m256i red = _mm256_slli_epi32(_mm256_srli_epi32(bytes[2], 3), 11);
    const __m256i green = _mm256_slli_epi32(_mm256_srli_epi32(bytes[1], 2), 5);
    const __m256i blue = _mm256_srli_epi32(bytes[0], 3);
    return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

// UnpackRgb565 then ToWeighted in lanes.
__attribute__((target("avx2"))) void WeightedInLanes(__m256i value, __m256* out) {
    const int shifts[3] = {0, 5, 11};
    const int bits[3] = {5, 6, 5};
    for (int k = 0; k < 3; ++k) {
        const __m256i field = _mm256_and_si256(_mm256_srli_epi32(value, shifts[k]),
                                               _mm256_set1_epi32((1 << bits[k]) - 1));
        const __m256i widened = _mm256_or_si256(_mm256_slli_epi32(field, 8 - bits[k]),
                                                _mm256_srli_epi32(field, 2 * bits[k] - 8));
        const __m256 scaled =
            _mm256_mul_ps(_mm256_cvtepi32_ps(widened), _mm256_set1_ps(FIT_WEIGHTS[k]));
        out[k] = _mm256_mul_ps(scaled, _mm256_set1_ps(RECIP_255));
    }
}

// The written halves of up to eight fits, one per lane.
struct HalvesInLanes {
    __m256i color0, color1, indices;
    __m256 solid;  // lanes whose block is one colour instead
};

// SegmentOfEndPoints in lanes: the end points quantised and ordered, the segment between them.
__attribute__((target("avx2"))) void SegmentInLanes(const FitLanes& f, const __m256* e0,
                                                    const __m256* e1, HalvesInLanes& h, __m256* p,
                                                    __m256* pq, __m256* d2) {
    const __m256i color0 = Rgb565InLanes(e0);
    const __m256i color1 = Rgb565InLanes(e1);
    const __m256i fourColors = _mm256_cmpeq_epi32(f.counts, _mm256_set1_epi32(16));
    // Swapped where four colours have color0 <= color1 or three have color0 > color1.
    const __m256i swap = _mm256_xor_si256(fourColors, _mm256_cmpgt_epi32(color0, color1));
    h.color0 = _mm256_blendv_epi8(color0, color1, swap);
    h.color1 = _mm256_blendv_epi8(color1, color0, swap);
    __m256 q[3];
    WeightedInLanes(h.color0, p);
    WeightedInLanes(h.color1, q);
    for (int k = 0; k < 3; ++k) pq[k] = _mm256_sub_ps(q[k], p[k]);
    *d2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(pq[0], pq[0]), _mm256_mul_ps(pq[1], pq[1])),
                        _mm256_mul_ps(pq[2], pq[2]));
}

// SegmentBins and IndicesFromBins in lanes. Lanes with d2 = 0 take bin 0 for every pixel, as
// the plain fit leaves them.
__attribute__((target("avx2"))) __m256i IndicesInLanes(const FitLanes& f, const __m256* p,
                                                       const __m256* pq, __m256 d2) {
    const __m256i fourColors = _mm256_cmpeq_epi32(f.counts, _mm256_set1_epi32(16));
    const __m256 four = _mm256_castsi256_ps(fourColors);
    const __m256 parts = _mm256_blendv_ps(_mm256_set1_ps(3.0f), _mm256_set1_ps(4.0f), four);
    const __m256 last = _mm256_sub_ps(parts, _mm256_set1_ps(1.0f));
    const __m256 noLength = _mm256_cmp_ps(d2, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256i fourTable =
        _mm256_setr_epi32(int32_t(FOUR_COLOR_INDEX[0]), int32_t(FOUR_COLOR_INDEX[1]),
                          int32_t(FOUR_COLOR_INDEX[2]), int32_t(FOUR_COLOR_INDEX[3]), 0, 0, 0, 0);
    const __m256i threeTable =
        _mm256_setr_epi32(int32_t(THREE_COLOR_INDEX[0]), int32_t(THREE_COLOR_INDEX[1]),
                          int32_t(THREE_COLOR_INDEX[2]), 0, 0, 0, 0, 0);
    const __m256i transparent = _mm256_set1_epi32(int32_t(TRANSPARENT_INDEX));
    __m256i indices = _mm256_setzero_si256();
    for (int i = 0; i < 16; ++i) {
        __m256 products[3];
        for (int k = 0; k < 3; ++k) {
            products[k] = _mm256_mul_ps(pq[k], _mm256_sub_ps(f.weighted[k][i], p[k]));
        }
        const __m256 dot = _mm256_add_ps(_mm256_add_ps(products[0], products[1]), products[2]);
        const __m256 t = _mm256_div_ps(dot, d2);
        const __m256 bin = _mm256_floor_ps(_mm256_mul_ps(parts, t));
        // Where d2 is not 0, t is never NaN, so max and min pick what the comparisons pick.
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(bin, _mm256_setzero_ps()), last);
        const __m256i bins =
            _mm256_andnot_si256(_mm256_castps_si256(noLength), _mm256_cvttps_epi32(clamped));
        const __m256i index =
            _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(threeTable, bins),
                               _mm256_permutevar8x32_epi32(fourTable, bins), fourColors);
        const __m256i opaque = _mm256_castps_si256(OpaqueInLanes(f.masks, i));
        indices = _mm256_or_si256(
            indices, _mm256_slli_epi32(_mm256_blendv_epi8(transparent, index, opaque), 2 * i));
    }
    return indices;
}

// From the weighted points of up to eight screened fits to their colour halves: the stages of
// BeginColorFit after screening, RaiseCovariance, FitEndPoints, SegmentOfEndPoints and
// WriteIndexedHalf, in lanes with the plain comparisons (so NaN goes where it goes there) and
// each branch taken as a blend of both outcomes.
__attribute__((target("avx2"))) void FitHalvesInLanes(ColorFit* const* fits, uint32_t n,
                                                      HalvesInLanes& h) {
    FitLanes f;
    LoadFitLanes(fits, n, f);
    CentreInLanes(f);
    const __m256 vanished = RaiseInLanes(f);
    __m256 axis[3];
    const __m256 len2 = AxisInLanes(f, axis);
    __m256 e0[3], e1[3];
    EndPointsInLanes(f, axis, len2, e0, e1);
    ClipInLanes(e0, e1);
    __m256 p[3], pq[3], d2;
    SegmentInLanes(f, e0, e1, h, p, pq, &d2);
    h.indices = IndicesInLanes(f, p, pq, d2);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 four = _mm256_castsi256_ps(_mm256_cmpeq_epi32(f.counts, _mm256_set1_epi32(16)));
    const __m256 collapsed = _mm256_and_ps(four, _mm256_cmp_ps(d2, zero, _CMP_EQ_OQ));
    h.solid =
        _mm256_or_ps(_mm256_or_ps(vanished, _mm256_cmp_ps(len2, zero, _CMP_EQ_OQ)), collapsed);
}

// The halves of screened fits fitted in lanes and written: solid where the fit collapsed.
__attribute__((target("avx2"))) void WriteHalvesFromLanes(ColorFit* const* fits, uint32_t n,
                                                          uint32_t (*pixels)[16],
                                                          const uint32_t* which, uint8_t* colors,
                                                          uint32_t blockBytes) {
    HalvesInLanes h;
    FitHalvesInLanes(fits, n, h);
    int32_t color0[8], color1[8], indices[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(color0), h.color0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(color1), h.color1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(indices), h.indices);
    const int solidLanes = _mm256_movemask_ps(h.solid);
    for (uint32_t j = 0; j < n; ++j) {
        uint8_t* block = colors + blockBytes * which[j];
        if (solidLanes & (1 << j)) {
            EncodeSolidColorBlock(pixels[which[j]], fits[j]->opaqueMask, block);
        } else {
            StoreColorHalf(block, uint32_t(color0[j]), uint32_t(color1[j]), uint32_t(indices[j]));
        }
    }
}

// Up to eight blocks: screened one by one (keyed for DXT1; blocks with no opaque pixel or one
// colour written at once), the rest fitted in lanes.
void EncodeColorHalvesOfEight(uint32_t (*pixels)[16], uint32_t n, bool keyed, uint8_t* colors,
                              uint32_t blockBytes) {
    ColorFit fits[8];
    ColorFit* screened[8];
    uint32_t which[8];
    uint32_t m = 0;
    for (uint32_t b = 0; b < n; ++b) {
        uint32_t low = EMPTY_RANGE_LOW, high = EMPTY_RANGE_HIGH;
        if (keyed) KeyTransparentPixels(pixels[b], &low, &high);
        if (ScreenColorBlock(pixels[b], colors + blockBytes * b, low, high, fits[m],
                             AVX2_FIT_KERNELS)) {
            screened[m] = &fits[m];
            which[m++] = b;
        }
    }
    if (m != 0) WriteHalvesFromLanes(screened, m, pixels, which, colors, blockBytes);
}

}  // namespace

bool EncodeColorHalvesAvx2(uint32_t (*pixels)[16], uint32_t count, bool keyed, uint8_t* colors,
                           uint32_t blockBytes) {
    if (!HasCpuFeature(CPU_AVX2)) return false;
    NoteWideForm(CPU_AVX2);
    for (uint32_t start = 0; start < count; start += 8) {
        const uint32_t n = count - start < 8 ? count - start : 8;
        EncodeColorHalvesOfEight(pixels + start, n, keyed, colors + blockBytes * start, blockBytes);
    }
    return true;
}

#else

bool EncodeColorHalvesAvx2(uint32_t (*)[16], uint32_t, bool, uint8_t*, uint32_t) {
    return false;
}

#endif
