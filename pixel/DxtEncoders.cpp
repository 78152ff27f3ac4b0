// pixel/DxtEncoders.cpp
// The DXT block encoders: a principal-axis fit of the two colour end points in a weighted
// colour space with equal bins along the segment, colour-key transparency for DXT1, explicit
// 4-bit alpha and interpolated alpha. All arithmetic is single precision in the written order.
#include "pixel/DxtEncoders.h"

#include <bit>
#include <cmath>

#include "pixel/CodecRows.h"
#include "pixel/CpuFeatures.h"
#include "pixel/VectorIntrinsics.h"

namespace {

// Components are ordered blue, green, red, as the bytes of a packed pixel from low to high.
constexpr float WEIGHTS[3] = {
    std::bit_cast<float>(0x3DA7EF9Eu),  // blue 0.082
    std::bit_cast<float>(0x3F1C01A3u),  // green 0.6094
    std::bit_cast<float>(0x3E9E00D2u),  // red 0.3086
};

constexpr uint32_t FOUR_COLOR_INDEX[4] = {0, 2, 3, 1};
constexpr uint32_t THREE_COLOR_INDEX[3] = {0, 2, 1};

constexpr uint32_t TRANSPARENT_INDEX = 3;
constexpr uint32_t OPAQUE_ALPHA = 128;  // DXT1: alpha at or above this is opaque

// No byte can be >= 255 and <= 0 at once, so no pixel is transparent.
constexpr uint32_t EMPTY_RANGE_LOW = 0x00FFFFFFu;
constexpr uint32_t EMPTY_RANGE_HIGH = 0x00000000u;

constexpr float T_MIN_START = 99999.0f;
constexpr float T_MAX_START = -99999.0f;
constexpr int POWER_ROUNDS = 9;

using Vec3 = float[3];
using Mat3 = float[3][3];

uint32_t ChannelByte(uint32_t color, int k) {
    return (color >> (8 * k)) & 255;
}

void ToWeighted(uint32_t color, float* out) {
    for (int k = 0; k < 3; ++k) {
        const float scaled = float(ChannelByte(color, k)) * WEIGHTS[k];
        out[k] = scaled * RECIP_255;
    }
}

float Dot(const float* a, const float* b) {
    const float p0 = a[0] * b[0];
    const float p1 = a[1] * b[1];
    const float p2 = a[2] * b[2];
    const float s = p0 + p1;
    return s + p2;
}

void Square(Mat3 m) {
    Mat3 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float p0 = m[i][0] * m[0][j];
            const float p1 = m[i][1] * m[1][j];
            const float p2 = m[i][2] * m[2][j];
            const float s = p0 + p1;
            out[i][j] = s + p2;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = out[i][j];
    }
}

void StoreU16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void StoreU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

void StoreColorHalf(uint8_t* block, uint32_t color0, uint32_t color1, uint32_t indices) {
    StoreU16(block, color0);
    StoreU16(block + 2, color1);
    StoreU32(block + 4, indices);
}

// Moves end point p along the segment towards q to where channel k equals target. The channel
// is set to the target exactly, so that a point clipped to a face quantises to that face's byte.
void MoveToPlane(float* p, const float* q, int k, float target) {
    const float num = target - p[k];
    const float den = q[k] - p[k];
    const float s = num / den;
    for (int i = 0; i < 3; ++i) {
        const float d = q[i] - p[i];
        const float step = s * d;
        p[i] = p[i] + step;
    }
    p[k] = target;
}

// A byte of an end point: (component / weight) * 255, truncated. The clipped end points lie in
// the box up to rounding, so the result is 0..255.
uint32_t QuantizeEndPoint(const float* e) {
    uint32_t color = 0;
    for (int k = 0; k < 3; ++k) {
        const float ratio = e[k] / WEIGHTS[k];
        const float scaled = ratio * 255.0f;
        const int32_t q = int32_t(scaled);
        const uint32_t byte = q < 0 ? 0u : (q > 255 ? 255u : uint32_t(q));
        color |= byte << (8 * k);
    }
    return color;
}

}  // namespace

uint16_t PackRgb565(uint32_t color) {
    const uint32_t red = (color >> 16) & 255;
    const uint32_t green = (color >> 8) & 255;
    const uint32_t blue = color & 255;
    return uint16_t(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

uint32_t UnpackRgb565(uint16_t value) {
    const uint32_t r5 = (value >> 11) & 31;
    const uint32_t g6 = (value >> 5) & 63;
    const uint32_t b5 = value & 31;
    const uint32_t red = (r5 << 3) | (r5 >> 2);
    const uint32_t green = (g6 << 2) | (g6 >> 4);
    const uint32_t blue = (b5 << 3) | (b5 >> 2);
    return (red << 16) | (green << 8) | blue;
}

void EncodeSolidColorBlock(const uint32_t* pixels, uint32_t opaqueMask, uint8_t* block) {
    uint32_t color = pixels[0];
    uint32_t indices = 0;
    if ((opaqueMask & 0xFFFF) != 0xFFFF) {
        for (int i = 0; i < 16; ++i) {
            if (opaqueMask & (1u << i)) {
                color = pixels[i];
            } else {
                indices |= TRANSPARENT_INDEX << (2 * i);
            }
        }
    }
    const uint32_t packed = PackRgb565(color);
    StoreColorHalf(block, packed, packed, indices);
}

namespace {

// One block's colour fit between its stages: the opaque pixels, the centred weighted points
// (channel by channel) and their mean, and the covariance matrix raised towards its principal
// axis.
struct ColorFit {
    uint32_t opaqueMask;
    uint32_t count;
    float points[3][16];
    Vec3 mean;
    Mat3 c;
};

// The per-pixel loops of the fit, plain or in vector lanes with the same operations in the same
// order on every pixel.
struct FitKernels {
    // One bit per pixel with some channel outside [low, high] (the transparent range).
    uint32_t (*opaquePixels)(const uint32_t* pixels, uint32_t low, uint32_t high);
    // Every pixel in the weighted space.
    void (*weigh)(const uint32_t* pixels, float (*points)[16]);
    // Every point less the mean.
    void (*centre)(float (*points)[16], const float* mean);
    // Each point's position along the axis, in units of the axis's squared length.
    void (*axisPositions)(const float (*points)[16], const float* axis, float len2, float* t);
    // Each pixel's bin along p-q (d2 its squared length, not 0): quarters of the segment for
    // four colours, thirds for three, clamped to the first and last bin.
    void (*segmentBins)(const uint32_t* pixels, const float* p, const float* pq, float d2,
                        bool fourColors, int32_t* bins);
};

uint32_t OpaquePixels(const uint32_t* pixels, uint32_t low, uint32_t high) {
    uint32_t opaqueMask = 0;
    for (int i = 0; i < 16; ++i) {
        bool transparent = true;
        for (int k = 0; k < 3; ++k) {
            const uint32_t c = ChannelByte(pixels[i], k);
            if (c < ChannelByte(low, k) || c > ChannelByte(high, k)) transparent = false;
        }
        if (!transparent) opaqueMask |= 1u << i;
    }
    return opaqueMask;
}

void Weigh(const uint32_t* pixels, float (*points)[16]) {
    for (int i = 0; i < 16; ++i) {
        Vec3 x;
        ToWeighted(pixels[i], x);
        for (int k = 0; k < 3; ++k) points[k][i] = x[k];
    }
}

void Centre(float (*points)[16], const float* mean) {
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 16; ++i) points[k][i] = points[k][i] - mean[k];
    }
}

void AxisPositions(const float (*points)[16], const float* axis, float len2, float* t) {
    for (int i = 0; i < 16; ++i) {
        const Vec3 point = {points[0][i], points[1][i], points[2][i]};
        t[i] = Dot(axis, point) / len2;
    }
}

void SegmentBins(const uint32_t* pixels, const float* p, const float* pq, float d2, bool fourColors,
                 int32_t* bins) {
    const float parts = fourColors ? 4.0f : 3.0f;
    const float last = parts - 1.0f;
    for (int i = 0; i < 16; ++i) {
        Vec3 x, px;
        ToWeighted(pixels[i], x);
        for (int k = 0; k < 3; ++k) px[k] = x[k] - p[k];
        const float t = Dot(pq, px) / d2;
        const float bin = std::floor(parts * t);
        bins[i] = bin < 0.0f ? 0 : (bin > last ? int32_t(last) : int32_t(bin));
    }
}

constexpr FitKernels PLAIN_KERNELS = {OpaquePixels, Weigh, Centre, AxisPositions, SegmentBins};

// The fit up to the centred points; false when the block is already written (no opaque pixel,
// or one colour).
bool BeginColorFit(const uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                   uint32_t transparentHigh, ColorFit& fit, const FitKernels& kernels) {
    const uint32_t opaqueMask = kernels.opaquePixels(pixels, transparentLow, transparentHigh);
    const uint32_t count = uint32_t(std::popcount(opaqueMask));
    if (count == 0) {
        StoreColorHalf(block, 0x0000, 0xFFFF, 0xFFFFFFFFu);
        return false;
    }

    bool allSame = true;
    for (int i = 1; i < 16; ++i) {
        if ((pixels[i] & 0x00FFFFFFu) != (pixels[0] & 0x00FFFFFFu)) allSame = false;
    }
    if (allSame) {
        EncodeSolidColorBlock(pixels, opaqueMask, block);
        return false;
    }

    // The weighted space, centred on the mean of the opaque pixels, summed in pixel order.
    fit.opaqueMask = opaqueMask;
    fit.count = count;
    float(&points)[3][16] = fit.points;
    float* mean = fit.mean;
    kernels.weigh(pixels, points);
    for (int k = 0; k < 3; ++k) {
        mean[k] = 0.0f;
        for (int i = 0; i < 16; ++i) {
            if (opaqueMask & (1u << i)) mean[k] = mean[k] + points[k][i];
        }
    }
    const float recipCount = 1.0f / float(count);
    for (int k = 0; k < 3; ++k) mean[k] = mean[k] * recipCount;
    kernels.centre(points, mean);
    return true;
}

// Covariance (not divided by the count), then a fixed number of squarings: the powers of C
// converge on its principal axis without any data-dependent iteration. False when the trace
// vanishes, which makes the block one colour.
bool RaiseCovariance(ColorFit& fit) {
    const uint32_t opaqueMask = fit.opaqueMask;
    const float(&points)[3][16] = fit.points;
    Mat3& c = fit.c;
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) c[a][b] = 0.0f;
    }
    for (int i = 0; i < 16; ++i) {
        if (!(opaqueMask & (1u << i))) continue;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                const float product = points[a][i] * points[b][i];
                c[a][b] = c[a][b] + product;
            }
        }
    }
    for (int round = 0; round < POWER_ROUNDS; ++round) {
        Square(c);
        Square(c);
        const float partial = c[0][0] + c[1][1];
        const float trace = partial + c[2][2];
        if (trace == 0.0f) return false;
        const float scale = 3.0f / trace;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) c[a][b] = c[a][b] * scale;
        }
    }
    return true;
}

// From the raised covariance to the block: the axis, the end points clipped to the box and
// quantised, the mode, and the indices.
void FinishColorFit(const uint32_t* pixels, uint8_t* block, const ColorFit& fit,
                    const FitKernels& kernels) {
    const uint32_t opaqueMask = fit.opaqueMask;
    const uint32_t count = fit.count;
    const float(&points)[3][16] = fit.points;
    const float* mean = fit.mean;
    const Mat3& c = fit.c;
    int j = 0;
    if (c[1][1] > c[j][j]) j = 1;
    if (c[2][2] > c[j][j]) j = 2;
    const float root = std::sqrt(c[j][j]);
    Vec3 axis;
    for (int k = 0; k < 3; ++k) axis[k] = c[k][j] / root;
    const float len2 = Dot(axis, axis);
    if (len2 == 0.0f) {
        EncodeSolidColorBlock(pixels, opaqueMask, block);
        return;
    }

    float positions[16];
    kernels.axisPositions(points, axis, len2, positions);
    float tMin = T_MIN_START;
    float tMax = T_MAX_START;
    for (int i = 0; i < 16; ++i) {
        if (!(opaqueMask & (1u << i))) continue;
        const float t = positions[i];
        if (t < tMin) tMin = t;
        if (t > tMax) tMax = t;
    }
    Vec3 e0, e1;
    for (int k = 0; k < 3; ++k) {
        const float step0 = tMin * axis[k];
        e0[k] = mean[k] + step0;
        const float step1 = tMax * axis[k];
        e1[k] = mean[k] + step1;
    }

    // Clip the segment to the box, channel by channel: first the face at 0, then, with the moved
    // points, the face at the weight. Only an end point outside while the other is inside moves.
    for (int k = 0; k < 3; ++k) {
        const bool below0 = e0[k] < 0.0f;
        const bool below1 = e1[k] < 0.0f;
        if (below0 && !below1) MoveToPlane(e0, e1, k, 0.0f);
        if (below1 && !below0) MoveToPlane(e1, e0, k, 0.0f);
        const bool above0 = e0[k] > WEIGHTS[k];
        const bool above1 = e1[k] > WEIGHTS[k];
        if (above0 && !above1) MoveToPlane(e0, e1, k, WEIGHTS[k]);
        if (above1 && !above0) MoveToPlane(e1, e0, k, WEIGHTS[k]);
    }

    uint32_t color0 = PackRgb565(QuantizeEndPoint(e0));
    uint32_t color1 = PackRgb565(QuantizeEndPoint(e1));
    // Four colours need colour0 > colour1, three colours (transparency) colour0 <= colour1.
    if ((count == 16 && color0 <= color1) || (count < 16 && color0 > color1)) {
        const uint32_t swap = color0;
        color0 = color1;
        color1 = swap;
    }
    Vec3 p, q, pq;
    ToWeighted(UnpackRgb565(uint16_t(color0)), p);
    ToWeighted(UnpackRgb565(uint16_t(color1)), q);
    for (int k = 0; k < 3; ++k) pq[k] = q[k] - p[k];
    const float d2 = Dot(pq, pq);
    if (d2 == 0.0f && count == 16) {
        EncodeSolidColorBlock(pixels, opaqueMask, block);
        return;
    }

    // Equal bins along p-q: quarters of the segment for four colours, thirds for three.
    const bool fourColors = count == 16;
    int32_t bins[16] = {};
    if (d2 != 0.0f) kernels.segmentBins(pixels, p, pq, d2, fourColors, bins);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = TRANSPARENT_INDEX;
        if (opaqueMask & (1u << i)) {
            index = fourColors ? FOUR_COLOR_INDEX[bins[i]] : THREE_COLOR_INDEX[bins[i]];
        }
        indices |= index << (2 * i);
    }
    StoreColorHalf(block, color0, color1, indices);
}

}  // namespace

void EncodeColorBlock(uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                      uint32_t transparentHigh) {
    ColorFit fit;
    if (!BeginColorFit(pixels, block, transparentLow, transparentHigh, fit, PLAIN_KERNELS)) return;
    if (!RaiseCovariance(fit)) {
        EncodeSolidColorBlock(pixels, fit.opaqueMask, block);
        return;
    }
    FinishColorFit(pixels, block, fit, PLAIN_KERNELS);
}

void EncodeOpaqueColorBlock(uint32_t* pixels, uint8_t* block) {
    EncodeColorBlock(pixels, block, EMPTY_RANGE_LOW, EMPTY_RANGE_HIGH);
}

namespace {

// DXT1 transparency: pixels with alpha below 128 take a key colour and the range [key, key]
// marks them; with none, the empty range.
void KeyTransparentPixels(uint32_t* pixels, uint32_t* low, uint32_t* high) {
    bool allOpaque = true;
    for (int i = 0; i < 16; ++i) {
        if ((pixels[i] >> 24) < OPAQUE_ALPHA) allOpaque = false;
    }
    if (allOpaque) {
        *low = EMPTY_RANGE_LOW;
        *high = EMPTY_RANGE_HIGH;
        return;
    }
    // The key: the smallest colour no opaque pixel has. There are at most 15 opaque pixels, so
    // it is found among the first 16 values.
    uint32_t key = 0;
    for (;;) {
        bool taken = false;
        for (int i = 0; i < 16; ++i) {
            if ((pixels[i] >> 24) >= OPAQUE_ALPHA && (pixels[i] & 0x00FFFFFFu) == key) {
                taken = true;
            }
        }
        if (!taken) break;
        ++key;
    }
    for (int i = 0; i < 16; ++i) {
        if ((pixels[i] >> 24) < OPAQUE_ALPHA) pixels[i] = key;
    }
    *low = key;
    *high = key;
}

#if defined(__x86_64__) || defined(__i386__)

// RaiseCovariance for up to eight fits at once, one fit per lane: every lane does the scalar
// operations in their order (products rounded, then sums, no fused multiply-add), and a lane
// whose trace vanishes in some round is marked not raised, its later values unused.
__attribute__((target("avx2"))) void RaiseCovariances(ColorFit* const* fits, uint32_t n,
                                                      bool* raised) {
    ColorFit* lane[8];
    for (uint32_t l = 0; l < 8; ++l) lane[l] = fits[l < n ? l : 0];
    bool allOpaque = true;
    for (uint32_t l = 0; l < 8; ++l) allOpaque = allOpaque && lane[l]->opaqueMask == 0xFFFF;

    __m256 c[3][3];
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) c[a][b] = _mm256_setzero_ps();
    }
    for (int i = 0; i < 16; ++i) {
        __m256 p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] =
                _mm256_setr_ps(lane[0]->points[k][i], lane[1]->points[k][i], lane[2]->points[k][i],
                               lane[3]->points[k][i], lane[4]->points[k][i], lane[5]->points[k][i],
                               lane[6]->points[k][i], lane[7]->points[k][i]);
        }
        // Lanes for which pixel i is not opaque keep their sums.
        __m256 opaque = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        if (!allOpaque) {
            int32_t bits[8];
            for (uint32_t l = 0; l < 8; ++l) bits[l] = (lane[l]->opaqueMask >> i) & 1 ? -1 : 0;
            opaque = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<__m256i*>(bits)));
        }
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                const __m256 product = _mm256_mul_ps(p[a], p[b]);
                c[a][b] = _mm256_blendv_ps(c[a][b], _mm256_add_ps(c[a][b], product), opaque);
            }
        }
    }

    const __m256 zero = _mm256_setzero_ps();
    const __m256 three = _mm256_set1_ps(3.0f);
    __m256 vanished = zero;
    for (int round = 0; round < POWER_ROUNDS; ++round) {
        for (int twice = 0; twice < 2; ++twice) {
            __m256 out[3][3];
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    const __m256 p0 = _mm256_mul_ps(c[i][0], c[0][j]);
                    const __m256 p1 = _mm256_mul_ps(c[i][1], c[1][j]);
                    const __m256 p2 = _mm256_mul_ps(c[i][2], c[2][j]);
                    out[i][j] = _mm256_add_ps(_mm256_add_ps(p0, p1), p2);
                }
            }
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

    float values[3][3][8];
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) _mm256_storeu_ps(values[a][b], c[a][b]);
    }
    const int vanishedLanes = _mm256_movemask_ps(vanished);
    for (uint32_t l = 0; l < n; ++l) {
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) fits[l]->c[a][b] = values[a][b][l];
        }
        raised[l] = !(vanishedLanes & (1 << l));
    }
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
                _mm256_mul_ps(ChannelFloats(colors, k), _mm256_set1_ps(WEIGHTS[k]));
            _mm256_storeu_ps(points[k] + 8 * h, _mm256_mul_ps(scaled, recip255));
        }
    }
}

// Centre for eight points per step.
__attribute__((target("avx2"))) void CentreAvx2(float (*points)[16], const float* mean) {
    for (int k = 0; k < 3; ++k) {
        const __m256 m = _mm256_set1_ps(mean[k]);
        for (int h = 0; h < 2; ++h) {
            float* at = points[k] + 8 * h;
            _mm256_storeu_ps(at, _mm256_sub_ps(_mm256_loadu_ps(at), m));
        }
    }
}

// AxisPositions for eight points per step.
__attribute__((target("avx2"))) void AxisPositionsAvx2(const float (*points)[16], const float* axis,
                                                       float len2, float* t) {
    const __m256 length2 = _mm256_set1_ps(len2);
    for (int h = 0; h < 2; ++h) {
        __m256 products[3];
        for (int k = 0; k < 3; ++k) {
            products[k] =
                _mm256_mul_ps(_mm256_set1_ps(axis[k]), _mm256_loadu_ps(points[k] + 8 * h));
        }
        const __m256 dot = _mm256_add_ps(_mm256_add_ps(products[0], products[1]), products[2]);
        _mm256_storeu_ps(t + 8 * h, _mm256_div_ps(dot, length2));
    }
}

// SegmentBins for eight pixels per step.
__attribute__((target("avx2"))) void SegmentBinsAvx2(const uint32_t* pixels, const float* p,
                                                     const float* pq, float d2, bool fourColors,
                                                     int32_t* bins) {
    const __m256 recip255 = _mm256_set1_ps(RECIP_255);
    const __m256 length2 = _mm256_set1_ps(d2);
    const float parts = fourColors ? 4.0f : 3.0f;
    const __m256 scale = _mm256_set1_ps(parts);
    const __m256 last = _mm256_set1_ps(parts - 1.0f);
    const __m256 zero = _mm256_setzero_ps();
    for (int h = 0; h < 2; ++h) {
        const __m256i colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * h));
        __m256 products[3];
        for (int k = 0; k < 3; ++k) {
            const __m256 scaled =
                _mm256_mul_ps(ChannelFloats(colors, k), _mm256_set1_ps(WEIGHTS[k]));
            const __m256 x = _mm256_mul_ps(scaled, recip255);
            const __m256 px = _mm256_sub_ps(x, _mm256_set1_ps(p[k]));
            products[k] = _mm256_mul_ps(_mm256_set1_ps(pq[k]), px);
        }
        const __m256 dot = _mm256_add_ps(_mm256_add_ps(products[0], products[1]), products[2]);
        const __m256 t = _mm256_div_ps(dot, length2);
        const __m256 bin = _mm256_floor_ps(_mm256_mul_ps(scale, t));
        // t is never NaN (d2 is not 0), so max and min pick what the comparisons pick.
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(bin, zero), last);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + 8 * h), _mm256_cvttps_epi32(clamped));
    }
}

constexpr FitKernels AVX2_KERNELS = {OpaquePixelsAvx2, WeighAvx2, CentreAvx2, AxisPositionsAvx2,
                                     SegmentBinsAvx2};

bool HasAvx2() {
    return HasCpuFeature(CPU_AVX2);
}

#else

void RaiseCovariances(ColorFit* const*, uint32_t, bool*) {}
constexpr FitKernels AVX2_KERNELS = PLAIN_KERNELS;
bool HasAvx2() {
    return false;
}

#endif

}  // namespace

void EncodeDxt1Block(uint32_t* pixels, uint8_t* block) {
    uint32_t low, high;
    KeyTransparentPixels(pixels, &low, &high);
    EncodeColorBlock(pixels, block, low, high);
}

namespace {

// The colour halves of count blocks, blockBytes apart from colours: eight fits at a time with
// their loops in AVX2 lanes. Keyed (DXT1) blocks take transparency from alpha; the others are
// opaque. False, nothing written, on a processor without AVX2.
bool EncodeColorHalvesAvx2(uint32_t (*pixels)[16], uint32_t count, bool keyed, uint8_t* colors,
                           uint32_t blockBytes) {
    if (!HasAvx2()) return false;
    NoteWideForm(CPU_AVX2);
    for (uint32_t start = 0; start < count; start += 8) {
        const uint32_t n = count - start < 8 ? count - start : 8;
        ColorFit fits[8];
        ColorFit* pending[8];
        uint32_t which[8];
        uint32_t m = 0;
        for (uint32_t b = 0; b < n; ++b) {
            uint32_t* p = pixels[start + b];
            uint32_t low = EMPTY_RANGE_LOW, high = EMPTY_RANGE_HIGH;
            if (keyed) KeyTransparentPixels(p, &low, &high);
            if (BeginColorFit(p, colors + blockBytes * (start + b), low, high, fits[m],
                              AVX2_KERNELS)) {
                pending[m] = &fits[m];
                which[m++] = b;
            }
        }
        if (m == 0) continue;
        bool raised[8];
        RaiseCovariances(pending, m, raised);
        for (uint32_t j = 0; j < m; ++j) {
            const uint32_t b = start + which[j];
            uint8_t* block = colors + blockBytes * b;
            if (raised[j]) {
                FinishColorFit(pixels[b], block, fits[j], AVX2_KERNELS);
            } else {
                EncodeSolidColorBlock(pixels[b], fits[j].opaqueMask, block);
            }
        }
    }
    return true;
}

// DXT2/DXT3 alpha: the top four bits of each pixel's alpha.
void ExplicitAlphaHalf(const uint32_t* pixels, uint8_t* block) {
    for (int r = 0; r < 4; ++r) {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) word |= (pixels[4 * r + c] >> 28) << (4 * c);
        StoreU16(block + 2 * r, word);
    }
}

void InterpolatedAlphaHalf(const uint32_t* pixels, uint8_t* block);

// Blocks of 16 bytes: each alpha half, then the colour halves together.
bool EncodeAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks,
                           void (*alphaHalf)(const uint32_t*, uint8_t*)) {
    if (!HasAvx2()) return false;
    for (uint32_t b = 0; b < count; ++b) alphaHalf(pixels[b], blocks + 16 * b);
    return EncodeColorHalvesAvx2(pixels, count, false, blocks + 8, 16);
}

}  // namespace

bool EncodeDxt1BlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    return EncodeColorHalvesAvx2(pixels, count, true, blocks, 8);
}

bool EncodeExplicitAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    return EncodeAlphaBlocksAvx2(pixels, count, blocks, ExplicitAlphaHalf);
}

bool EncodeInterpolatedAlphaBlocksAvx2(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    return EncodeAlphaBlocksAvx2(pixels, count, blocks, InterpolatedAlphaHalf);
}

void EncodeDxt1Blocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    if (EncodeDxt1BlocksAvx2(pixels, count, blocks)) return;
    for (uint32_t b = 0; b < count; ++b) EncodeDxt1Block(pixels[b], blocks + 8 * b);
}

void EncodeExplicitAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    if (EncodeExplicitAlphaBlocksAvx2(pixels, count, blocks)) return;
    for (uint32_t b = 0; b < count; ++b) EncodeExplicitAlphaBlock(pixels[b], blocks + 16 * b);
}

void EncodeInterpolatedAlphaBlocks(uint32_t (*pixels)[16], uint32_t count, uint8_t* blocks) {
    if (EncodeInterpolatedAlphaBlocksAvx2(pixels, count, blocks)) return;
    for (uint32_t b = 0; b < count; ++b) EncodeInterpolatedAlphaBlock(pixels[b], blocks + 16 * b);
}

void EncodeExplicitAlphaBlock(uint32_t* pixels, uint8_t* block) {
    ExplicitAlphaHalf(pixels, block);
    EncodeOpaqueColorBlock(pixels, block + 8);
}

namespace {

// DXT4/DXT5 alpha: two end points and a 3-bit code per pixel.
void InterpolatedAlphaHalf(const uint32_t* pixels, uint8_t* block) {
    int32_t minAlpha = 255;
    int32_t maxAlpha = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t a = int32_t(pixels[i] >> 24);
        if (a < minAlpha) minAlpha = a;
        if (a > maxAlpha) maxAlpha = a;
    }

    // With both extremes present, the six-level mode keeps 0 and 255 exact (codes 6 and 7) and
    // spreads its levels over the alphas between them.
    bool sixLevels = false;
    int32_t a0 = maxAlpha;
    int32_t a1 = minAlpha;
    if (maxAlpha == 255 && minAlpha == 0) {
        int32_t lo = 255;
        int32_t hi = 0;
        for (int i = 0; i < 16; ++i) {
            const int32_t a = int32_t(pixels[i] >> 24);
            if (a != 0 && a < lo) lo = a;
            if (a != 255 && a > hi) hi = a;
        }
        if (lo < hi) {
            sixLevels = true;
            a0 = lo;
            a1 = hi;
        } else {
            a0 = 255;
            a1 = 0;
        }
    }
    block[0] = uint8_t(a0);
    block[1] = uint8_t(a1);

    uint64_t codes = 0;
    if (a0 != a1) {
        const int32_t range = a0 - a1;  // negative in the six-level mode
        const int32_t half = range >= 0 ? range / 2 : -((1 - range) / 2);  // rounded down
        const int32_t steps = sixLevels ? 5 : 7;
        for (int i = 0; i < 16; ++i) {
            const int32_t a = int32_t(pixels[i] >> 24);
            uint32_t code;
            if (sixLevels && a == 0) {
                code = 6;
            } else if (sixLevels && a == 255) {
                code = 7;
            } else {
                const int32_t k = ((a0 - a) * steps + half) / range;
                if (k >= steps) {
                    code = 1;
                } else if (k >= 1) {
                    code = uint32_t(k + 1);
                } else {
                    code = 0;
                }
            }
            codes |= uint64_t(code) << (3 * i);
        }
    }
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(codes >> (8 * i));
}

}  // namespace

void EncodeInterpolatedAlphaBlock(uint32_t* pixels, uint8_t* block) {
    InterpolatedAlphaHalf(pixels, block);
    EncodeOpaqueColorBlock(pixels, block + 8);
}
