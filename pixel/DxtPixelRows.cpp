// pixel/DxtPixelRows.cpp
// Packed pixels to ColorF and back for the DXT codec's cache: the plain loops and their AVX2
// forms, two pixels per 256-bit register. No fused multiply-add and the plain order of every
// product and sum, so both give the same bits.
#include "pixel/DxtPixelRows.h"

#include "pixel/CodecRows.h"
#include "pixel/CpuFeatures.h"
#include "pixel/VectorIntrinsics.h"

namespace {

constexpr float WRITE_BACK_THRESHOLD = 0.5f;  // write-back rounds and never dithers

uint32_t Quantize255(float c) {
    const float scaled = c * 255.0f;
    const float v = scaled + WRITE_BACK_THRESHOLD;
    return uint32_t(int32_t(v));
}

// Colour divided back by alpha: 0 without alpha, 1 where the stored colour reaches alpha.
float Unpremultiply(float c, float a) {
    return c < a ? c / a : 1.0f;
}

ColorF WidenPixel(uint32_t p, bool premultiplied) {
    ColorF v = {float((p >> 16) & 255) * RECIP_255, float((p >> 8) & 255) * RECIP_255,
                float(p & 255) * RECIP_255, float(p >> 24) * RECIP_255};
    if (premultiplied) {
        if (v.a == 0.0f) {
            v.r = v.g = v.b = 0.0f;
        } else if (v.a < 1.0f) {
            v.r = Unpremultiply(v.r, v.a);
            v.g = Unpremultiply(v.g, v.a);
            v.b = Unpremultiply(v.b, v.a);
        }
    }
    return v;
}

uint32_t RoundPixel(const ColorF& v, bool premultiplied) {
    uint32_t red, green, blue;
    if (premultiplied) {
        red = Quantize255(v.r * v.a);
        green = Quantize255(v.g * v.a);
        blue = Quantize255(v.b * v.a);
    } else {
        red = Quantize255(v.r);
        green = Quantize255(v.g);
        blue = Quantize255(v.b);
    }
    const uint32_t alpha = Quantize255(v.a);
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// Values outside [0, 1] would carry into the neighbouring channel of the packed pixel (or make
// the float-to-integer conversion undefined); NaN becomes 0.
float ClampUnit(float c) {
    if (!(c >= 0.0f)) return 0.0f;
    if (c > 1.0f) return 1.0f;
    return c;
}

void ClampPlain(const ColorF* in, uint32_t n, ColorF* out) {
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = {ClampUnit(in[i].r), ClampUnit(in[i].g), ClampUnit(in[i].b), ClampUnit(in[i].a)};
    }
}

void WidenPlain(const uint32_t* packed, uint32_t n, bool premultiplied, ColorF* out) {
    for (uint32_t i = 0; i < n; ++i) out[i] = WidenPixel(packed[i], premultiplied);
}

void RoundPlain(const ColorF* in, uint32_t n, bool premultiplied, uint32_t* out) {
    for (uint32_t i = 0; i < n; ++i) out[i] = RoundPixel(in[i], premultiplied);
}

#if defined(__x86_64__) || defined(__i386__)

// Two pixels' channels, as ColorF lays them out (r, g, b, a), from their packed bytes.
__attribute__((target("avx2"))) __m256 WidenTwo(const uint32_t* packed, bool premultiplied) {
    // Bytes 2, 1, 0, 3 of each pixel: red, green, blue, alpha.
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(packed));
    const __m128i order = _mm_setr_epi8(2, -1, -1, -1, 1, -1, -1, -1, 0, -1, -1, -1, 3, -1, -1, -1);
    const __m128i first = _mm_shuffle_epi8(pair, order);
    const __m128i second = _mm_shuffle_epi8(_mm_srli_si128(pair, 4), order);
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    const __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(RECIP_255));
    if (!premultiplied) return v;
    const __m256 a = _mm256_permute_ps(v, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    // Colour lanes: c < a ? c / a : 1 where 0 < a < 1; 0 where a is 0; c where a is 1. The
    // alpha lane keeps its value in every case.
    const __m256 divided =
        _mm256_blendv_ps(one, _mm256_div_ps(v, a), _mm256_cmp_ps(v, a, _CMP_LT_OQ));
    __m256 colour = _mm256_blendv_ps(v, divided, _mm256_cmp_ps(a, one, _CMP_LT_OQ));
    colour = _mm256_blendv_ps(colour, zero, _mm256_cmp_ps(a, zero, _CMP_EQ_OQ));
    return _mm256_blend_ps(colour, v, 0x88);
}

__attribute__((target("avx2"))) void WidenAvx2(const uint32_t* packed, uint32_t n,
                                               bool premultiplied, ColorF* out) {
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        _mm256_storeu_ps(&out[i].r, WidenTwo(packed + i, premultiplied));
    }
    for (; i < n; ++i) out[i] = WidenPixel(packed[i], premultiplied);
}

// Two pixels rounded to bytes, in their packed order (blue, green, red, alpha from low to high),
// in the low 32 bits of each 128-bit lane.
__attribute__((target("avx2"))) __m256i RoundTwo(const ColorF* in, bool premultiplied) {
    __m256 v = _mm256_loadu_ps(&in->r);
    if (premultiplied) {
        // Alpha times 1 is alpha, so one product serves all four channels.
        const __m256 a = _mm256_permute_ps(v, _MM_SHUFFLE(3, 3, 3, 3));
        v = _mm256_mul_ps(v, _mm256_blend_ps(a, _mm256_set1_ps(1.0f), 0x88));
    }
    const __m256 scaled = _mm256_mul_ps(v, _mm256_set1_ps(255.0f));
    const __m256 biased = _mm256_add_ps(scaled, _mm256_set1_ps(WRITE_BACK_THRESHOLD));
    const __m256i bytes = _mm256_cvttps_epi32(biased);
    // Channel values are 0..255: bytes 8 (blue), 4 (green), 0 (red) and 12 (alpha).
    const __m256i order =
        _mm256_setr_epi8(8, 4, 0, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, 4, 0, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(bytes, order);
}

__attribute__((target("avx2"))) void RoundAvx2(const ColorF* in, uint32_t n, bool premultiplied,
                                               uint32_t* out) {
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256i two = RoundTwo(in + i, premultiplied);
        out[i] = uint32_t(_mm256_extract_epi32(two, 0));
        out[i + 1] = uint32_t(_mm256_extract_epi32(two, 4));
    }
    for (; i < n; ++i) out[i] = RoundPixel(in[i], premultiplied);
}

// The comparisons of ClampUnit, so that -0 and NaN come out as there.
__attribute__((target("avx2"))) void ClampAvx2(const ColorF* in, uint32_t n, ColorF* out) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 v = _mm256_loadu_ps(&in[i].r);
        const __m256 atLeastZero = _mm256_cmp_ps(v, zero, _CMP_GE_OQ);
        const __m256 aboveOne = _mm256_cmp_ps(v, one, _CMP_GT_OQ);
        const __m256 clamped = _mm256_blendv_ps(_mm256_and_ps(v, atLeastZero), one, aboveOne);
        _mm256_storeu_ps(&out[i].r, clamped);
    }
    if (i < n) ClampPlain(in + i, n - i, out + i);
}

constexpr DxtPixelKernels AVX2_DXT_PIXEL_KERNELS = {WidenAvx2, RoundAvx2, ClampAvx2, CPU_AVX2};

#endif

}  // namespace

const DxtPixelKernels PLAIN_DXT_PIXEL_KERNELS = {WidenPlain, RoundPlain, ClampPlain, 0};

const DxtPixelKernels& ChooseDxtPixelKernels() {
#if defined(__x86_64__) || defined(__i386__)
    if (HasCpuFeature(CPU_AVX2)) return AVX2_DXT_PIXEL_KERNELS;
#endif
    return PLAIN_DXT_PIXEL_KERNELS;
}
