// pixel/LuminanceRows.cpp
// The L8 row encoders. The AVX2 lanes hold doubles, so every sum, product and rounding is the
// plain loop's; the final conversion truncates with the same out-of-range result (INT32_MIN).
#include "pixel/LuminanceRows.h"

#include "pixel/CpuFeatures.h"
#include "pixel/VectorIntrinsics.h"

void EncodeL8RowPlain(const ColorF* in, uint32_t count, const float* thresholds, uint8_t* out) {
    for (uint32_t x = 0; x < count; ++x) {
        out[x] = uint8_t(QuantizeLuminance(in[x], 255.0, thresholds[x & 3]));
    }
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

__attribute__((target("avx2"))) uint32_t EncodeL8Lanes(const ColorF* in, uint32_t count,
                                                       const float* thresholds, uint8_t* out) {
    const __m256d red = _mm256_set1_pd(double(LUMA_RED));
    const __m256d green = _mm256_set1_pd(double(LUMA_GREEN));
    const __m256d blue = _mm256_set1_pd(double(LUMA_BLUE));
    const __m256d scale = _mm256_set1_pd(255.0);
    const __m256d threshold = _mm256_cvtps_pd(_mm_loadu_ps(thresholds));
    // The low byte of each 32-bit level, as the plain loop's uint8_t conversion keeps it.
    const __m128i lowBytes =
        _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const uint32_t groups = count / 4;
    for (uint32_t g = 0; g < groups; ++g) {
        const float* pixel = reinterpret_cast<const float*>(in + 4 * g);
        __m128 c0 = _mm_loadu_ps(pixel);
        __m128 c1 = _mm_loadu_ps(pixel + 4);
        __m128 c2 = _mm_loadu_ps(pixel + 8);
        __m128 c3 = _mm_loadu_ps(pixel + 12);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);  // red, green, blue, alpha of the four pixels
        const __m256d r = _mm256_mul_pd(_mm256_cvtps_pd(c0), red);
        const __m256d b = _mm256_mul_pd(_mm256_cvtps_pd(c2), blue);
        const __m256d gr = _mm256_mul_pd(_mm256_cvtps_pd(c1), green);
        const __m256d lum = _mm256_add_pd(_mm256_add_pd(r, b), gr);
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(lum, scale), threshold);
        const __m128i levels = _mm_cvttps_epi32(_mm256_cvtpd_ps(v));
        const int32_t bytes = _mm_cvtsi128_si32(_mm_shuffle_epi8(levels, lowBytes));
        for (int k = 0; k < 4; ++k) out[4 * g + k] = uint8_t(uint32_t(bytes) >> (8 * k));
    }
    return groups * 4;
}

}  // namespace

uint32_t EncodeL8RowAvx2(const ColorF* in, uint32_t count, const float* thresholds, uint8_t* out) {
    if (!HasCpuFeature(CPU_AVX2)) return 0;
    NoteWideForm(CPU_AVX2);
    return EncodeL8Lanes(in, count, thresholds, out);
}

#else

uint32_t EncodeL8RowAvx2(const ColorF*, uint32_t, const float*, uint8_t*) {
    return 0;
}

#endif

void EncodeL8Row(const ColorF* in, uint32_t count, const float* thresholds, uint8_t* out) {
    const uint32_t done = EncodeL8RowAvx2(in, count, thresholds, out);
    EncodeL8RowPlain(in + done, count - done, thresholds, out + done);  // done is a multiple of 4
}
