// surface/PackedAverage.cpp
// The formats with averagers, the plain row loop and its vector forms: SSE2 for byte fields of
// 4-byte pixels (the A8R8G8B8 and X8R8G8B8 mip step), byte fields of 1-byte pixels and any fields
// of 2-byte pixels, and AVX2 and AVX-512 for the 4-byte pixels. Every form adds the same four
// integers and rounds them the same way, so the results are the plain loop's bit for bit.
#include "surface/PackedAverage.h"

#include <cstddef>
#include <initializer_list>

#include "pixel/CpuFeatures.h"
#include "pixel/VectorIntrinsics.h"

namespace {

// The formats averaged as integers. A one-bit field's rounded mean, (sum + 2) >> 2, is 1 exactly
// when two or more are set.
constexpr const AveragerLayout* AVERAGED_FORMATS[] = {
    &LAYOUT_A8R8G8B8, &LAYOUT_X8R8G8B8, &LAYOUT_R5G6B5, &LAYOUT_X1R5G5B5, &LAYOUT_A1R5G5B5,
    &LAYOUT_A4R4G4B4, &LAYOUT_R3G3B2,   &LAYOUT_A8,     &LAYOUT_A8R3G3B2, &LAYOUT_X4R4G4B4,
    &LAYOUT_L8,       &LAYOUT_A8L8,     &LAYOUT_A4L4,
};

// The distinct present fields of a row: a field that repeats an earlier channel's bits (the grey
// level of luminance) is averaged once.
struct AveragedFields {
    uint32_t count = 0;
    Channel fields[4];
};

AveragedFields FieldsOf(const AveragerLayout& layout) {
    AveragedFields out;
    const Channel channels[4] = {layout.r, layout.g, layout.b, layout.a};
    for (uint32_t c = 0; c < 4; ++c) {
        bool repeated = channels[c].bits == 0;
        for (uint32_t k = 0; k < out.count; ++k) {
            repeated = repeated || out.fields[k].shift == channels[c].shift;
        }
        if (!repeated) out.fields[out.count++] = channels[c];
    }
    return out;
}

uint32_t LoadPixel(const uint8_t* p, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < bytes; ++k) value |= uint32_t(p[k]) << (8 * k);
    return value;
}

void StorePixel(uint8_t* p, uint32_t bytes, uint32_t value) {
    for (uint32_t k = 0; k < bytes; ++k) p[k] = uint8_t(value >> (8 * k));
}

// Each field of the result is the mean of the four fields rounded half up.
uint32_t AveragePixels(const AveragedFields& fields, uint32_t a, uint32_t b, uint32_t c,
                       uint32_t d) {
    uint32_t result = 0;
    for (uint32_t k = 0; k < fields.count; ++k) {
        const Channel field = fields.fields[k];
        const uint32_t mask = (1u << field.bits) - 1;
        const uint32_t sum = ((a >> field.shift) & mask) + ((b >> field.shift) & mask) +
                             ((c >> field.shift) & mask) + ((d >> field.shift) & mask);
        result |= ((sum + 2) >> 2) << field.shift;
    }
    return result;
}

#if defined(__SSE2__)

// The bits of a pixel that its fields cover; the rest is written as 0.
uint32_t FieldMask(const AveragerLayout& layout) {
    const AveragedFields fields = FieldsOf(layout);
    uint32_t mask = 0;
    for (uint32_t k = 0; k < fields.count; ++k) {
        mask |= ((1u << fields.fields[k].bits) - 1) << fields.fields[k].shift;
    }
    return mask;
}

// Whether every field is a whole byte (or absent), so that bytes can be averaged one by one.
bool HasByteFields(const AveragerLayout& layout) {
    for (const Channel& field : {layout.r, layout.g, layout.b, layout.a}) {
        if (field.bits != 0 && !field.IsWholeByte()) return false;
    }
    return true;
}

// Four destination pixels of 4 bytes per step: each byte of a pixel summed with the same byte of
// its three neighbours in 16-bit lanes.
uint32_t AverageBytes4(uint32_t mask, const uint8_t* upper, const uint8_t* lower, uint32_t count,
                       uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const __m128i keep = _mm_set1_epi32(int32_t(mask));
    const uint32_t groups = count / 4;
    for (uint32_t g = 0; g < groups; ++g) {
        const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 32 * g));
        const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 32 * g + 16));
        const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 32 * g));
        const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 32 * g + 16));
        // Columns 0 to 3 and 4 to 7 of both rows, two pixels per vector of 16-bit lanes.
        const __m128i c01 = _mm_add_epi16(_mm_unpacklo_epi8(u0, zero), _mm_unpacklo_epi8(l0, zero));
        const __m128i c23 = _mm_add_epi16(_mm_unpackhi_epi8(u0, zero), _mm_unpackhi_epi8(l0, zero));
        const __m128i c45 = _mm_add_epi16(_mm_unpacklo_epi8(u1, zero), _mm_unpacklo_epi8(l1, zero));
        const __m128i c67 = _mm_add_epi16(_mm_unpackhi_epi8(u1, zero), _mm_unpackhi_epi8(l1, zero));
        // Even columns plus odd columns: destination pixels 0 and 1, then 2 and 3.
        const __m128i s01 =
            _mm_add_epi16(_mm_unpacklo_epi64(c01, c23), _mm_unpackhi_epi64(c01, c23));
        const __m128i s23 =
            _mm_add_epi16(_mm_unpacklo_epi64(c45, c67), _mm_unpackhi_epi64(c45, c67));
        const __m128i m01 = _mm_srli_epi16(_mm_add_epi16(s01, two), 2);
        const __m128i m23 = _mm_srli_epi16(_mm_add_epi16(s23, two), 2);
        const __m128i result = _mm_and_si128(_mm_packus_epi16(m01, m23), keep);  // means <= 255
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), result);
    }
    return groups * 4;
}

// Eight destination pixels of one byte per step: even and odd bytes of each row in 16-bit lanes.
uint32_t AverageBytes1(uint32_t mask, const uint8_t* upper, const uint8_t* lower, uint32_t count,
                       uint8_t* out) {
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i two = _mm_set1_epi16(2);
    const __m128i keep = _mm_set1_epi8(int8_t(mask));
    const uint32_t groups = count / 8;
    for (uint32_t g = 0; g < groups; ++g) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 16 * g));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 16 * g));
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_and_si128(u, low), _mm_srli_epi16(u, 8)),
                          _mm_add_epi16(_mm_and_si128(l, low), _mm_srli_epi16(l, 8)));
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        const __m128i packed = _mm_and_si128(_mm_packus_epi16(mean, mean), keep);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * g), packed);
    }
    return groups * 8;
}

// Four destination pixels of 2 bytes per step, any fields: each pair of source pixels is one
// 32-bit lane, its left pixel in the low half and its right pixel in the high half.
uint32_t AverageFields2(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                        uint32_t count, uint8_t* out) {
    const __m128i two = _mm_set1_epi32(2);
    const AveragedFields fields = FieldsOf(layout);
    const uint32_t groups = count / 4;
    for (uint32_t g = 0; g < groups; ++g) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 16 * g));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 16 * g));
        __m128i result = _mm_setzero_si128();
        for (uint32_t k = 0; k < fields.count; ++k) {
            const Channel field = fields.fields[k];
            const __m128i mask = _mm_set1_epi32(int32_t((1u << field.bits) - 1));
            const __m128i shift = _mm_cvtsi32_si128(field.shift);
            const __m128i shiftRight = _mm_cvtsi32_si128(field.shift + 16);
            const __m128i sum =
                _mm_add_epi32(_mm_add_epi32(_mm_and_si128(_mm_srl_epi32(u, shift), mask),
                                            _mm_and_si128(_mm_srl_epi32(u, shiftRight), mask)),
                              _mm_add_epi32(_mm_and_si128(_mm_srl_epi32(l, shift), mask),
                                            _mm_and_si128(_mm_srl_epi32(l, shiftRight), mask)));
            const __m128i mean = _mm_srli_epi32(_mm_add_epi32(sum, two), 2);
            result = _mm_or_si128(result, _mm_sll_epi32(mean, shift));
        }
        // Each lane holds 16 bits: sign-extend them so the saturating pack keeps them exactly.
        const __m128i extended = _mm_srai_epi32(_mm_slli_epi32(result, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * g),
                         _mm_packs_epi32(extended, extended));
    }
    return groups * 4;
}

// The same-channel bytes of neighbouring pixels side by side in each 128-bit lane: B0 B1 G0 G1
// R0 R1 A0 A1 of pixels 0 and 1, then of pixels 2 and 3. Multiplying by ones and adding each pair
// then gives the two pixels' sums per channel as 16-bit lanes.
#define PAIRED_CHANNELS 0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15

__attribute__((target("avx2"))) inline __m256i PairSums256(const uint8_t* p, __m256i pair,
                                                           __m256i ones) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, pair), ones);
}

__attribute__((target("avx2,avx512f,avx512bw"))) inline __m512i PairSums512(const uint8_t* p,
                                                                            __m512i pair,
                                                                            __m512i ones) {
    return _mm512_maddubs_epi16(_mm512_shuffle_epi8(_mm512_loadu_si512(p), pair), ones);
}

// Eight destination pixels of 4 bytes per step, as AverageBytes4: the pair sums of both rows
// added, rounded and narrowed (means are <= 255). Each 128-bit half of the pack holds the
// pixels of one source vector, so 64-bit steps 0, 2, 1, 3 put them back in order.
__attribute__((target("avx2"))) uint32_t AverageBytes4Avx2(uint32_t mask, const uint8_t* upper,
                                                           const uint8_t* lower, uint32_t count,
                                                           uint8_t* out) {
    const __m256i pair = _mm256_setr_epi8(PAIRED_CHANNELS, PAIRED_CHANNELS);
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i two = _mm256_set1_epi16(2);
    const __m256i keep = _mm256_set1_epi32(int32_t(mask));
    const uint32_t groups = count / 8;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t* up = upper + 64 * g;
        const uint8_t* low = lower + 64 * g;
        const __m256i s0 =
            _mm256_add_epi16(PairSums256(up, pair, ones), PairSums256(low, pair, ones));
        const __m256i s1 =
            _mm256_add_epi16(PairSums256(up + 32, pair, ones), PairSums256(low + 32, pair, ones));
        const __m256i m0 = _mm256_srli_epi16(_mm256_add_epi16(s0, two), 2);
        const __m256i m1 = _mm256_srli_epi16(_mm256_add_epi16(s1, two), 2);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(m0, m1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * g),
                            _mm256_and_si256(packed, keep));
    }
    return groups * 8;
}

// Sixteen destination pixels per step, as the AVX2 form with 512-bit vectors; the pack leaves
// each source vector's pixels in the 64-bit steps of alternate lanes.
__attribute__((target("avx2,avx512f,avx512bw"))) uint32_t AverageBytes4Avx512(
    uint32_t mask, const uint8_t* upper, const uint8_t* lower, uint32_t count, uint8_t* out) {
    const __m512i pair = _mm512_broadcast_i32x4(_mm_setr_epi8(PAIRED_CHANNELS));
    const __m512i ones = _mm512_set1_epi8(1);
    const __m512i two = _mm512_set1_epi16(2);
    const __m512i keep = _mm512_set1_epi32(int32_t(mask));
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    const uint32_t groups = count / 16;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t* up = upper + 128 * g;
        const uint8_t* low = lower + 128 * g;
        const __m512i s0 =
            _mm512_add_epi16(PairSums512(up, pair, ones), PairSums512(low, pair, ones));
        const __m512i s1 =
            _mm512_add_epi16(PairSums512(up + 64, pair, ones), PairSums512(low + 64, pair, ones));
        const __m512i m0 = _mm512_srli_epi16(_mm512_add_epi16(s0, two), 2);
        const __m512i m1 = _mm512_srli_epi16(_mm512_add_epi16(s1, two), 2);
        const __m512i packed = _mm512_permutexvar_epi64(order, _mm512_packus_epi16(m0, m1));
        _mm512_storeu_si512(out + 64 * g, _mm512_and_si512(packed, keep));
    }
    return groups * 16;
}

#undef PAIRED_CHANNELS

#endif

}  // namespace

const AveragerLayout* FindAverager(D3DFORMAT format) {
    for (const AveragerLayout* layout : AVERAGED_FORMATS) {
        if (layout->format == format) return layout;
    }
    return nullptr;
}

void AverageRowPlain(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                     uint32_t count, uint8_t* out) {
    const uint32_t bpp = layout.bytes;
    const AveragedFields fields = FieldsOf(layout);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t left = size_t(2 * i) * bpp;
        const uint32_t a = LoadPixel(upper + left, bpp);
        const uint32_t b = LoadPixel(upper + left + bpp, bpp);
        const uint32_t c = LoadPixel(lower + left, bpp);
        const uint32_t d = LoadPixel(lower + left + bpp, bpp);
        StorePixel(out + size_t(i) * bpp, bpp, AveragePixels(fields, a, b, c, d));
    }
}

#if defined(__SSE2__)

uint32_t AverageRowSse2(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                        uint32_t count, uint8_t* out) {
    if (layout.bytes == 4 && HasByteFields(layout)) {
        return AverageBytes4(FieldMask(layout), upper, lower, count, out);
    }
    if (layout.bytes == 1 && HasByteFields(layout)) {
        return AverageBytes1(FieldMask(layout), upper, lower, count, out);
    }
    if (layout.bytes == 2) return AverageFields2(layout, upper, lower, count, out);
    return 0;
}

uint32_t AverageRowAvx2(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                        uint32_t count, uint8_t* out) {
    if (layout.bytes == 4 && HasByteFields(layout) && HasCpuFeature(CPU_AVX2)) {
        NoteWideForm(CPU_AVX2);
        return AverageBytes4Avx2(FieldMask(layout), upper, lower, count, out);
    }
    return 0;
}

uint32_t AverageRowAvx512(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                          uint32_t count, uint8_t* out) {
    if (layout.bytes == 4 && HasByteFields(layout) && HasCpuFeature(CPU_AVX512BW)) {
        NoteWideForm(CPU_AVX512BW);
        return AverageBytes4Avx512(FieldMask(layout), upper, lower, count, out);
    }
    return 0;
}

#else

// Without SSE2 there are no vector forms: the plain loop does every pixel.
uint32_t AverageRowSse2(const AveragerLayout&, const uint8_t*, const uint8_t*, uint32_t, uint8_t*) {
    return 0;
}
uint32_t AverageRowAvx2(const AveragerLayout&, const uint8_t*, const uint8_t*, uint32_t, uint8_t*) {
    return 0;
}
uint32_t AverageRowAvx512(const AveragerLayout&, const uint8_t*, const uint8_t*, uint32_t,
                          uint8_t*) {
    return 0;
}

#endif

namespace {

// Runs form over the destination pixels from done to count; returns how many it wrote.
template <typename Form>
uint32_t ResumeAt(Form form, uint32_t done, const AveragerLayout& layout, const uint8_t* upper,
                  const uint8_t* lower, uint32_t count, uint8_t* out) {
    const size_t doneBytes = size_t(done) * layout.bytes;
    return form(layout, upper + 2 * doneBytes, lower + 2 * doneBytes, count - done,
                out + doneBytes);
}

}  // namespace

uint32_t AverageRowFast(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                        uint32_t count, uint8_t* out) {
    const uint32_t widest = AverageRowAvx512(layout, upper, lower, count, out);
    const uint32_t wide =
        widest + ResumeAt(AverageRowAvx2, widest, layout, upper, lower, count, out);
    return wide + ResumeAt(AverageRowSse2, wide, layout, upper, lower, count, out);
}

void AverageRow(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                uint32_t count, uint8_t* out) {
    const uint32_t done = AverageRowFast(layout, upper, lower, count, out);
    ResumeAt(
        [](const AveragerLayout& l, const uint8_t* u, const uint8_t* d, uint32_t n, uint8_t* o) {
            AverageRowPlain(l, u, d, n, o);
            return n;
        },
        done, layout, upper, lower, count, out);
}
