// pixel/DxtColorFit.cpp
// The colour half of a DXT block, plain: the fit's stages, the plain per-pixel kernels, the
// solid-colour block and DXT1's colour key. The AVX2 kernels and the eight-lane covariance are
// in DxtColorFitAvx2.cpp.
#include "pixel/DxtColorFit.h"

#include <cmath>

#include "pixel/CodecRows.h"
#include "pixel/DxtBlockBytes.h"
#include "pixel/DxtRgb565.h"

namespace {

constexpr uint32_t OPAQUE_ALPHA = 128;  // DXT1: alpha at or above this is opaque

// The end points quantised to R5G6B5 and ordered for the mode (four colours need
// color0 > color1, three colours color0 <= color1), and the segment between them in the weighted
// space: its start p, its direction pq = q - p and squared length d2.
struct ColorSegment {
    uint32_t color0, color1;
    float p[3], pq[3], d2;
};

constexpr float T_MIN_START = 99999.0f;
constexpr float T_MAX_START = -99999.0f;

using Vec3 = float[3];
using Mat3 = float[3][3];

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

bool IsOpaque(uint32_t opaqueMask, int i) {
    return (opaqueMask & (1u << i)) != 0;
}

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

// Every point less the mean.
void Centre(float (*points)[16], const float* mean) {
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 16; ++i) points[k][i] = points[k][i] - mean[k];
    }
}

// Each point's position along the axis, in units of the axis's squared length.
void AxisPositions(const float (*points)[16], const float* axis, float len2, float* t) {
    for (int i = 0; i < 16; ++i) {
        const Vec3 point = {points[0][i], points[1][i], points[2][i]};
        t[i] = Dot(axis, point) / len2;
    }
}

// Each pixel's bin along p-q (d2 its squared length, not 0): quarters of the segment for four
// colours, thirds for three, clamped to the first and last bin.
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

// The weighted mean of the opaque pixels, summed in pixel order.
void OpaqueMean(const float (*points)[16], uint32_t opaqueMask, uint32_t count, float* mean) {
    for (int k = 0; k < 3; ++k) {
        mean[k] = 0.0f;
        for (int i = 0; i < 16; ++i) {
            if (IsOpaque(opaqueMask, i)) mean[k] = mean[k] + points[k][i];
        }
    }
    const float recipCount = 1.0f / float(count);
    for (int k = 0; k < 3; ++k) mean[k] = mean[k] * recipCount;
}

// The principal axis: the column of the raised covariance with the largest diagonal, scaled by
// the root of that diagonal. Returns its squared length.
float PrincipalAxis(const Mat3& c, float* axis) {
    int j = 0;
    if (c[1][1] > c[j][j]) j = 1;
    if (c[2][2] > c[j][j]) j = 2;
    const float root = std::sqrt(c[j][j]);
    for (int k = 0; k < 3; ++k) axis[k] = c[k][j] / root;
    return Dot(axis, axis);
}

// The end points: the mean moved along the axis to the smallest and largest position of an
// opaque pixel.
void EndPointsAlongAxis(const ColorFit& fit, const float* axis, const float* positions, float* e0,
                        float* e1) {
    float tMin = T_MIN_START;
    float tMax = T_MAX_START;
    for (int i = 0; i < 16; ++i) {
        if (!IsOpaque(fit.opaqueMask, i)) continue;
        const float t = positions[i];
        if (t < tMin) tMin = t;
        if (t > tMax) tMax = t;
    }
    for (int k = 0; k < 3; ++k) {
        const float step0 = tMin * axis[k];
        e0[k] = fit.mean[k] + step0;
        const float step1 = tMax * axis[k];
        e1[k] = fit.mean[k] + step1;
    }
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

// Clips the segment to the box, channel by channel: first the face at 0, then, with the moved
// points, the face at the weight. Only an end point outside while the other is inside moves.
void ClipToBox(float* e0, float* e1) {
    for (int k = 0; k < 3; ++k) {
        const bool below0 = e0[k] < 0.0f;
        const bool below1 = e1[k] < 0.0f;
        if (below0 && !below1) MoveToPlane(e0, e1, k, 0.0f);
        if (below1 && !below0) MoveToPlane(e1, e0, k, 0.0f);
        const bool above0 = e0[k] > FIT_WEIGHTS[k];
        const bool above1 = e1[k] > FIT_WEIGHTS[k];
        if (above0 && !above1) MoveToPlane(e0, e1, k, FIT_WEIGHTS[k]);
        if (above1 && !above0) MoveToPlane(e1, e0, k, FIT_WEIGHTS[k]);
    }
}

// A byte of an end point: (component / weight) * 255, truncated. The clipped end points lie in
// the box up to rounding, so the result is 0..255.
uint32_t QuantizeEndPoint(const float* e) {
    uint32_t color = 0;
    for (int k = 0; k < 3; ++k) {
        const float ratio = e[k] / FIT_WEIGHTS[k];
        const float scaled = ratio * 255.0f;
        const int32_t q = int32_t(scaled);
        const uint32_t byte = q < 0 ? 0u : (q > 255 ? 255u : uint32_t(q));
        color |= byte << (8 * k);
    }
    return color;
}

// The two R5G6B5 end points in the order that selects the mode: four colours need
// colour0 > colour1, three colours (transparency) colour0 <= colour1.
void OrderedEndPoints(const float* e0, const float* e1, bool fourColors, uint32_t* color0,
                      uint32_t* color1) {
    uint32_t first = PackRgb565(QuantizeEndPoint(e0));
    uint32_t second = PackRgb565(QuantizeEndPoint(e1));
    if ((fourColors && first <= second) || (!fourColors && first > second)) {
        const uint32_t swap = first;
        first = second;
        second = swap;
    }
    *color0 = first;
    *color1 = second;
}

// The 2-bit indices from each opaque pixel's bin; transparent pixels take index 3.
uint32_t IndicesFromBins(uint32_t opaqueMask, bool fourColors, const int32_t* bins) {
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = TRANSPARENT_INDEX;
        if (IsOpaque(opaqueMask, i)) {
            index = fourColors ? FOUR_COLOR_INDEX[bins[i]] : THREE_COLOR_INDEX[bins[i]];
        }
        indices |= index << (2 * i);
    }
    return indices;
}

constexpr FitKernels PLAIN_FIT_KERNELS = {OpaquePixels, Weigh};

}  // namespace

void StoreColorHalf(uint8_t* block, uint32_t color0, uint32_t color1, uint32_t indices) {
    StoreU16(block, color0);
    StoreU16(block + 2, color1);
    StoreU32(block + 4, indices);
}

void ToWeighted(uint32_t color, float* out) {
    for (int k = 0; k < 3; ++k) {
        const float scaled = float(ChannelByte(color, k)) * FIT_WEIGHTS[k];
        out[k] = scaled * RECIP_255;
    }
}

void EncodeSolidColorBlock(const uint32_t* pixels, uint32_t opaqueMask, uint8_t* block) {
    uint32_t color = pixels[0];
    uint32_t indices = 0;
    if ((opaqueMask & 0xFFFF) != 0xFFFF) {
        for (int i = 0; i < 16; ++i) {
            if (IsOpaque(opaqueMask, i)) {
                color = pixels[i];
            } else {
                indices |= TRANSPARENT_INDEX << (2 * i);
            }
        }
    }
    const uint32_t packed = PackRgb565(color);
    StoreColorHalf(block, packed, packed, indices);
}

bool ScreenColorBlock(const uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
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
    fit.opaqueMask = opaqueMask;
    fit.count = count;
    kernels.weigh(pixels, fit.points);
    return true;
}

namespace {

// ScreenColorBlock, then the mean of the opaque points (summed in pixel order) taken from them:
// the fit up to the centred points.
bool BeginColorFit(const uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                   uint32_t transparentHigh, ColorFit& fit, const FitKernels& kernels) {
    if (!ScreenColorBlock(pixels, block, transparentLow, transparentHigh, fit, kernels)) {
        return false;
    }
    OpaqueMean(fit.points, fit.opaqueMask, fit.count, fit.mean);
    Centre(fit.points, fit.mean);
    return true;
}

// Covariance (not divided by the count), then FIT_POWER_ROUNDS rounds of squaring: the powers of
// C converge on its principal axis without any data-dependent iteration. False when the trace
// vanishes, which makes the block one colour.
bool RaiseCovariance(ColorFit& fit) {
    const float(&points)[3][16] = fit.points;
    Mat3& c = fit.c;
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) c[a][b] = 0.0f;
    }
    for (int i = 0; i < 16; ++i) {
        if (!IsOpaque(fit.opaqueMask, i)) continue;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                const float product = points[a][i] * points[b][i];
                c[a][b] = c[a][b] + product;
            }
        }
    }
    for (int round = 0; round < FIT_POWER_ROUNDS; ++round) {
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

// From the raised covariance to the two end points: the mean moved along the principal axis to
// the extreme opaque pixels, clipped to the box of the weighted space. False, nothing set, when
// the axis vanishes.
bool FitEndPoints(const ColorFit& fit, float* e0, float* e1) {
    Vec3 axis;
    const float len2 = PrincipalAxis(fit.c, axis);
    if (len2 == 0.0f) return false;
    float positions[16];
    AxisPositions(fit.points, axis, len2, positions);
    EndPointsAlongAxis(fit, axis, positions, e0, e1);
    ClipToBox(e0, e1);
    return true;
}

// The end points quantised to R5G6B5 and ordered for the mode, and the segment between them.
ColorSegment SegmentOfEndPoints(const float* e0, const float* e1, bool fourColors) {
    ColorSegment segment;
    OrderedEndPoints(e0, e1, fourColors, &segment.color0, &segment.color1);
    Vec3 q;
    ToWeighted(UnpackRgb565(uint16_t(segment.color0)), segment.p);
    ToWeighted(UnpackRgb565(uint16_t(segment.color1)), q);
    for (int k = 0; k < 3; ++k) segment.pq[k] = q[k] - segment.p[k];
    segment.d2 = Dot(segment.pq, segment.pq);
    return segment;
}

// The colour half from the segment, each opaque pixel's index from its bin along it. With four
// colours, end points that quantise to one colour leave a solid block.
void WriteIndexedHalf(const uint32_t* pixels, uint8_t* block, const ColorFit& fit,
                      const ColorSegment& segment) {
    const bool fourColors = fit.count == 16;
    if (segment.d2 == 0.0f && fourColors) {
        EncodeSolidColorBlock(pixels, fit.opaqueMask, block);
        return;
    }
    int32_t bins[16] = {};
    if (segment.d2 != 0.0f) {
        SegmentBins(pixels, segment.p, segment.pq, segment.d2, fourColors, bins);
    }
    StoreColorHalf(block, segment.color0, segment.color1,
                   IndicesFromBins(fit.opaqueMask, fourColors, bins));
}

// FitEndPoints, SegmentOfEndPoints and WriteIndexedHalf in turn; a vanishing axis leaves a solid
// block.
void FinishColorFit(const uint32_t* pixels, uint8_t* block, const ColorFit& fit) {
    Vec3 e0, e1;
    if (!FitEndPoints(fit, e0, e1)) {
        EncodeSolidColorBlock(pixels, fit.opaqueMask, block);
        return;
    }
    WriteIndexedHalf(pixels, block, fit, SegmentOfEndPoints(e0, e1, fit.count == 16));
}

}  // namespace

void EncodeColorBlock(uint32_t* pixels, uint8_t* block, uint32_t transparentLow,
                      uint32_t transparentHigh) {
    ColorFit fit;
    if (!BeginColorFit(pixels, block, transparentLow, transparentHigh, fit, PLAIN_FIT_KERNELS)) {
        return;
    }
    if (!RaiseCovariance(fit)) {
        EncodeSolidColorBlock(pixels, fit.opaqueMask, block);
        return;
    }
    FinishColorFit(pixels, block, fit);
}

void EncodeOpaqueColorBlock(uint32_t* pixels, uint8_t* block) {
    EncodeColorBlock(pixels, block, EMPTY_RANGE_LOW, EMPTY_RANGE_HIGH);
}

// There are at most 15 opaque pixels when any is keyed, so the key is among the first 16 values.
void KeyTransparentPixels(uint32_t* pixels, uint32_t* low, uint32_t* high) {
    // Alpha at or above 128 is the top bit set: every pixel opaque when it survives the AND.
    static_assert(OPAQUE_ALPHA == 0x80);
    uint32_t common = 0xFFFFFFFFu;
    for (int i = 0; i < 16; ++i) common &= pixels[i];
    if (common >> 31) {
        *low = EMPTY_RANGE_LOW;
        *high = EMPTY_RANGE_HIGH;
        return;
    }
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
