// pixel/PackedRowsFast.cpp
// SSE2 forms of the packed row loops, four pixels per step with one pixel per lane. Each lane
// does the plain loop's operations in its order: decoding converts the field to float and
// multiplies by the same reciprocal; encoding multiplies, adds the threshold and truncates
// (cvttps2dq gives 0x80000000 for NaN and out-of-range values, as TruncateToInt does), then
// shifts and combines the fields without masking. The results are the plain loop's bit for bit.
#include <cstring>

#include "pixel/CodecRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// One field as vectors: its shift, mask and reciprocal; a lacking channel has mask 0 and adds
// the bits of 1.0 when decoded, and keeps nothing when encoded.
struct FieldLanes {
    __m128i shift;
    __m128i mask;
    __m128 recip;
    __m128 oneIfLacking;
    __m128 scale;
    __m128i keep;
};

FieldLanes MakeFieldLanes(Field field) {
    const bool present = field.bits != 0;
    const uint32_t mask = present ? (1u << field.bits) - 1 : 0;
    FieldLanes lanes;
    lanes.shift = _mm_cvtsi32_si128(field.shift);
    lanes.mask = _mm_set1_epi32(int32_t(mask));
    lanes.recip = _mm_set1_ps(present ? UnsignedFieldReciprocal(field.bits) : 0.0f);
    lanes.oneIfLacking = _mm_set1_ps(present ? 0.0f : 1.0f);
    lanes.scale = _mm_set1_ps(float(mask));
    lanes.keep = _mm_set1_epi32(present ? -1 : 0);
    return lanes;
}

// The +0.0 of a present field OR-ed in changes nothing; a lacking field's 0 * 0 OR 1.0 is 1.0.
inline __m128 DecodeLanes(__m128i units, const FieldLanes& f) {
    const __m128i value = _mm_and_si128(_mm_srl_epi32(units, f.shift), f.mask);
    return _mm_or_ps(_mm_mul_ps(_mm_cvtepi32_ps(value), f.recip), f.oneIfLacking);
}

inline __m128i EncodeLanes(__m128 c, __m128 threshold, const FieldLanes& f) {
    const __m128 scaled = _mm_mul_ps(c, f.scale);
    const __m128 v = _mm_add_ps(scaled, threshold);
    return _mm_and_si128(_mm_sll_epi32(_mm_cvttps_epi32(v), f.shift), f.keep);
}

// Four pixels of four channels to four channels of four pixels, and back (its own inverse).
inline void Transpose(__m128& a, __m128& b, __m128& c, __m128& d) {
    const __m128 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpacklo_ps(c, d);
    const __m128 t2 = _mm_unpackhi_ps(a, b), t3 = _mm_unpackhi_ps(c, d);
    a = _mm_movelh_ps(t0, t1);
    b = _mm_movehl_ps(t1, t0);
    c = _mm_movelh_ps(t2, t3);
    d = _mm_movehl_ps(t3, t2);
}

// Four little-endian units of the given size, each zero-extended into a lane; nothing beyond
// the four units is read.
inline __m128i LoadUnits(const uint8_t* p, uint32_t bytes) {
    switch (bytes) {
        case 4:
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        case 2:
            return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                      _mm_setzero_si128());
        case 1: {
            int32_t four;
            std::memcpy(&four, p, 4);
            const __m128i zero = _mm_setzero_si128();
            return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        }
        default:
            return _mm_setr_epi32(int32_t(LoadUnit<3>(p)), int32_t(LoadUnit<3>(p + 3)),
                                  int32_t(LoadUnit<3>(p + 6)), int32_t(LoadUnit<3>(p + 9)));
    }
}

// The low bytes of four units, as StoreUnit keeps them.
inline void StoreUnits(uint8_t* p, uint32_t bytes, __m128i units) {
    switch (bytes) {
        case 4:
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), units);
            return;
        case 2: {
            // Sign-extending the low halves makes the saturating pack keep them exactly.
            const __m128i low = _mm_srai_epi32(_mm_slli_epi32(units, 16), 16);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(low, low));
            return;
        }
        case 1: {
            const __m128i low = _mm_and_si128(units, _mm_set1_epi32(0xFF));
            const __m128i words = _mm_packs_epi32(low, low);
            const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(p, &four, 4);
            return;
        }
        default: {
            uint32_t lanes[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), units);
            for (int i = 0; i < 4; ++i) StoreUnit<3>(p + 3 * i, lanes[i]);
            return;
        }
    }
}

}  // namespace

uint32_t DecodePackedPixelsFast(const PackedLayout& layout, const uint8_t* p, uint32_t count,
                                ColorF* out) {
    const FieldLanes r = MakeFieldLanes(layout.r), g = MakeFieldLanes(layout.g);
    const FieldLanes b = MakeFieldLanes(layout.b), a = MakeFieldLanes(layout.a);
    const uint32_t groups = count / 4;
    float* o = reinterpret_cast<float*>(out);
    for (uint32_t i = 0; i < groups; ++i, p += 4 * layout.bytes, o += 16) {
        const __m128i units = LoadUnits(p, layout.bytes);
        __m128 c0 = DecodeLanes(units, r), c1 = DecodeLanes(units, g);
        __m128 c2 = DecodeLanes(units, b), c3 = DecodeLanes(units, a);
        Transpose(c0, c1, c2, c3);
        _mm_storeu_ps(o, c0);
        _mm_storeu_ps(o + 4, c1);
        _mm_storeu_ps(o + 8, c2);
        _mm_storeu_ps(o + 12, c3);
    }
    return groups * 4;
}

uint32_t EncodePackedPixelsFast(const PackedLayout& layout, uint8_t* p, uint32_t count,
                                const float* t, const ColorF* in) {
    const FieldLanes r = MakeFieldLanes(layout.r), g = MakeFieldLanes(layout.g);
    const FieldLanes b = MakeFieldLanes(layout.b), a = MakeFieldLanes(layout.a);
    const __m128 thresholds = _mm_loadu_ps(t);  // pixels 4i to 4i + 3 use t[0] to t[3]
    const uint32_t groups = count / 4;
    const float* c = reinterpret_cast<const float*>(in);
    for (uint32_t i = 0; i < groups; ++i, p += 4 * layout.bytes, c += 16) {
        __m128 c0 = _mm_loadu_ps(c), c1 = _mm_loadu_ps(c + 4);
        __m128 c2 = _mm_loadu_ps(c + 8), c3 = _mm_loadu_ps(c + 12);
        Transpose(c0, c1, c2, c3);
        const __m128i units = _mm_or_si128(
            _mm_or_si128(EncodeLanes(c0, thresholds, r), EncodeLanes(c1, thresholds, g)),
            _mm_or_si128(EncodeLanes(c2, thresholds, b), EncodeLanes(c3, thresholds, a)));
        StoreUnits(p, layout.bytes, units);
    }
    return groups * 4;
}

#else

uint32_t DecodePackedPixelsFast(const PackedLayout&, const uint8_t*, uint32_t, ColorF*) {
    return 0;
}
uint32_t EncodePackedPixelsFast(const PackedLayout&, uint8_t*, uint32_t, const float*,
                                const ColorF*) {
    return 0;
}

#endif
