// surface/PackedAverage.cpp
// The formats with averagers, the plain row loop and its vector forms: SSE2 for byte fields of
// 4-byte pixels (the A8R8G8B8 and X8R8G8B8 mip step), byte fields of 1-byte pixels and any fields
// of 2-byte pixels, and AVX2 for the 4-byte pixels. Every form adds the same four integers and
// rounds them the same way, so the results are the plain loop's bit for bit.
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

// Eight destination pixels of 4 bytes per step, as AverageBytes4 with each 128-bit half doing
// its four; the halves' results are put back in pixel order before the store.
__attribute__((target("avx2"))) uint32_t AverageBytes4Avx2(uint32_t mask, const uint8_t* upper,
                                                           const uint8_t* lower, uint32_t count,
                                                           uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i two = _mm256_set1_epi16(2);
    const __m256i keep = _mm256_set1_epi32(int32_t(mask));
    const uint32_t groups = count / 8;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t* up = upper + 64 * g;
        const uint8_t* low = lower + 64 * g;
        const __m256i u0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up));
        const __m256i u1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + 32));
        const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
        const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + 32));
        // Per half: columns 0, 1 and 2, 3 of that half's four source pixels of both rows.
        const __m256i c0 =
            _mm256_add_epi16(_mm256_unpacklo_epi8(u0, zero), _mm256_unpacklo_epi8(l0, zero));
        const __m256i c1 =
            _mm256_add_epi16(_mm256_unpackhi_epi8(u0, zero), _mm256_unpackhi_epi8(l0, zero));
        const __m256i c2 =
            _mm256_add_epi16(_mm256_unpacklo_epi8(u1, zero), _mm256_unpacklo_epi8(l1, zero));
        const __m256i c3 =
            _mm256_add_epi16(_mm256_unpackhi_epi8(u1, zero), _mm256_unpackhi_epi8(l1, zero));
        // Destination pixels 0, 1 | 2, 3 and 4, 5 | 6, 7.
        const __m256i s0 =
            _mm256_add_epi16(_mm256_unpacklo_epi64(c0, c1), _mm256_unpackhi_epi64(c0, c1));
        const __m256i s1 =
            _mm256_add_epi16(_mm256_unpacklo_epi64(c2, c3), _mm256_unpackhi_epi64(c2, c3));
        const __m256i m0 = _mm256_srli_epi16(_mm256_add_epi16(s0, two), 2);
        const __m256i m1 = _mm256_srli_epi16(_mm256_add_epi16(s1, two), 2);
        // The pack leaves pixels 0, 1, 4, 5, 2, 3, 6, 7 in 64-bit steps; means are <= 255.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(m0, m1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * g),
                            _mm256_and_si256(packed, keep));
    }
    return groups * 8;
}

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

#else

// Without SSE2 there are no vector forms: the plain loop does every pixel.
uint32_t AverageRowSse2(const AveragerLayout&, const uint8_t*, const uint8_t*, uint32_t, uint8_t*) {
    return 0;
}
uint32_t AverageRowAvx2(const AveragerLayout&, const uint8_t*, const uint8_t*, uint32_t, uint8_t*) {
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
    const uint32_t wide = AverageRowAvx2(layout, upper, lower, count, out);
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
