// pixel/PackedRowsFast.cpp
// Vector forms of the packed row loops, one pixel per lane: SSE2 for any layout, and AVX2 forms
// compiled per packed format's row (chosen at run time when the processor has AVX2). Each lane does
// the plain loop's operations in its order: decoding converts the field to float and multiplies by
// the same reciprocal; encoding multiplies, adds the threshold and truncates (cvttps2dq gives
// 0x80000000 for NaN and out-of-range values, as TruncateToInt does), then shifts and combines
// the fields without masking. The results are the plain loop's bit for bit.
#include <cstring>

#include "pixel/CodecRows.h"
#include "pixel/CpuFeatures.h"

#if defined(__SSE2__)
#include <immintrin.h>

namespace {

// One field as vectors: its shift, mask and reciprocal; a lacking channel has mask 0 and adds
// the bits of its absent value when decoded, and keeps nothing when encoded.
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
    lanes.oneIfLacking = _mm_set1_ps(present ? 0.0f : field.absent);
    lanes.scale = _mm_set1_ps(float(mask));
    lanes.keep = _mm_set1_epi32(present ? -1 : 0);
    return lanes;
}

// The +0.0 of a present field OR-ed in changes nothing; a lacking field's 0 * 0 OR its absent
// value is that value.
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

// Channel vectors of four pixels stored as their four ColorF, and the reverse.
inline void StorePixels(float* o, __m128 c0, __m128 c1, __m128 c2, __m128 c3) {
    Transpose(c0, c1, c2, c3);
    _mm_storeu_ps(o, c0);
    _mm_storeu_ps(o + 4, c1);
    _mm_storeu_ps(o + 8, c2);
    _mm_storeu_ps(o + 12, c3);
}
inline void LoadPixels(const float* c, __m128& c0, __m128& c1, __m128& c2, __m128& c3) {
    c0 = _mm_loadu_ps(c), c1 = _mm_loadu_ps(c + 4), c2 = _mm_loadu_ps(c + 8);
    c3 = _mm_loadu_ps(c + 12);
    Transpose(c0, c1, c2, c3);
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
        default: {
            // Twelve bytes; unit i starts at byte 3i, so shifting the bytes down by 3i puts it
            // in lane 0, and the four lanes 0 gather into one vector.
            int32_t last;
            std::memcpy(&last, p + 8, 4);
            const __m128i bytes12 = _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_cvtsi32_si128(last));
            const __m128i u01 = _mm_unpacklo_epi32(bytes12, _mm_srli_si128(bytes12, 3));
            const __m128i u23 =
                _mm_unpacklo_epi32(_mm_srli_si128(bytes12, 6), _mm_srli_si128(bytes12, 9));
            return _mm_and_si128(_mm_unpacklo_epi64(u01, u23), _mm_set1_epi32(0xFFFFFF));
        }
    }
}

// The low bytes of four units, as StoreUnit keeps them; nothing beyond the four units is written.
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
            // Units 0 and 1, then 2 and 3, as 48-bit words in the two halves; the second half
            // then moves down to follow the first six bytes.
            const __m128i low24 = _mm_and_si128(units, _mm_set1_epi32(0xFFFFFF));
            const __m128i even = _mm_and_si128(low24, _mm_set_epi32(0, -1, 0, -1));
            const __m128i pairs = _mm_or_si128(even, _mm_slli_epi64(_mm_srli_epi64(low24, 32), 24));
            const __m128i twelve = _mm_or_si128(_mm_and_si128(pairs, _mm_set_epi32(0, 0, -1, -1)),
                                                _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), twelve);
            const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(twelve, 8));
            std::memcpy(p + 8, &last, 4);
            return;
        }
    }
}

// ---- AVX2: eight pixels per step, the row known at compile time ----
//
// Decoding loads eight units and reorders them to pixels 0 2 4 6 | 1 3 5 7, so that the 4x4
// transposes within each 128-bit half leave pixels 2j and 2j + 1 side by side in vector j.
// Encoding transposes the loaded pixels the same way and restores the order of the packed units.

__attribute__((target("avx2"))) inline __m256i EvenThenOdd(__m256i v) {
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

__attribute__((target("avx2"))) inline __m256i NaturalOrder(__m256i v) {
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Eight units in order, zero-extended; reads exactly the eight units.
template <uint32_t BYTES>
__attribute__((target("avx2"))) inline __m256i LoadUnits8(const uint8_t* p) {
    if constexpr (BYTES == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else if constexpr (BYTES == 2) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    } else if constexpr (BYTES == 1) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    } else {
        // Bytes 0-15 in the low half (units 0-3 at 0, 3, 6, 9) and bytes 8-23 in the high half
        // (units 4-7 at 4, 7, 10, 13).
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        const __m256i spread =
            _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                             4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
        return _mm256_shuffle_epi8(both, spread);
    }
}

// The low bytes of eight units in order; writes exactly the eight units.
template <uint32_t BYTES>
__attribute__((target("avx2"))) inline void StoreUnits8(uint8_t* p, __m256i units) {
    if constexpr (BYTES == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), units);
    } else if constexpr (BYTES == 2) {
        const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(units, 16), 16);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), words);
    } else if constexpr (BYTES == 1) {
        const __m256i low = _mm256_and_si256(units, _mm256_set1_epi32(0xFF));
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    } else {
        // Three bytes of each unit packed to the bottom twelve of each half, the two twelves
        // then joined into 24 bytes.
        const __m256i pack =
            _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i joined = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(units, pack), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(joined, 1));
    }
}

// Channel C (red, green, blue, alpha) of a row.
template <const PackedLayout& L, uint32_t C>
constexpr Field FIELD = C == 0   ? L.r
                        : C == 1 ? L.g
                        : C == 2 ? L.b
                                 : L.a;

template <const PackedLayout& L, uint32_t C>
__attribute__((target("avx2"))) inline __m256 DecodeLanes8(__m256i units) {
    constexpr Field F = FIELD<L, C>;
    constexpr uint32_t BYTES = L.bytes;
    if constexpr (F.bits == 0) {
        return _mm256_set1_ps(F.absent);
    } else {
        __m256i value = units;
        if constexpr (F.shift != 0) value = _mm256_srli_epi32(value, F.shift);
        // Units are zero-extended, so a field reaching the top of the unit needs no mask.
        if constexpr (F.shift + F.bits < 8 * BYTES) {
            value = _mm256_and_si256(value, _mm256_set1_epi32(int32_t((1u << F.bits) - 1)));
        }
        return _mm256_mul_ps(_mm256_cvtepi32_ps(value),
                             _mm256_set1_ps(UnsignedFieldReciprocal(F.bits)));
    }
}

template <const PackedLayout& L, uint32_t C>
__attribute__((target("avx2"))) inline __m256i EncodeLanes8(__m256 c, __m256 threshold) {
    constexpr Field F = FIELD<L, C>;
    if constexpr (F.bits == 0) {
        return _mm256_setzero_si256();
    } else {
        const __m256 scaled = _mm256_mul_ps(c, _mm256_set1_ps(float((1u << F.bits) - 1)));
        const __m256 v = _mm256_add_ps(scaled, threshold);
        const __m256i q = _mm256_cvttps_epi32(v);
        if constexpr (F.shift == 0) return q;
        return _mm256_slli_epi32(q, F.shift);
    }
}

// The 4x4 transpose within each 128-bit half.
__attribute__((target("avx2"))) inline void Transpose8(__m256& a, __m256& b, __m256& c, __m256& d) {
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
    const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_shuffle_ps(t0, t1, 0x44);
    b = _mm256_shuffle_ps(t0, t1, 0xEE);
    c = _mm256_shuffle_ps(t2, t3, 0x44);
    d = _mm256_shuffle_ps(t2, t3, 0xEE);
}

// The same per 128-bit half: pixels 2j and 2j + 1 side by side in vector j.
__attribute__((target("avx2"))) inline void StorePixels8(float* o, __m256 c0, __m256 c1, __m256 c2,
                                                         __m256 c3) {
    Transpose8(c0, c1, c2, c3);
    _mm256_storeu_ps(o, c0);
    _mm256_storeu_ps(o + 8, c1);
    _mm256_storeu_ps(o + 16, c2);
    _mm256_storeu_ps(o + 24, c3);
}
__attribute__((target("avx2"))) inline void LoadPixels8(const float* c, __m256& c0, __m256& c1,
                                                        __m256& c2, __m256& c3) {
    c0 = _mm256_loadu_ps(c), c1 = _mm256_loadu_ps(c + 8), c2 = _mm256_loadu_ps(c + 16);
    c3 = _mm256_loadu_ps(c + 24);
    Transpose8(c0, c1, c2, c3);
}

template <const PackedLayout& L>
__attribute__((target("avx2"))) uint32_t DecodeAvx2(const uint8_t* p, uint32_t count, ColorF* out) {
    const uint32_t groups = count / 8;
    float* o = reinterpret_cast<float*>(out);
    for (uint32_t i = 0; i < groups; ++i, p += 8 * L.bytes, o += 32) {
        const __m256i units = EvenThenOdd(LoadUnits8<L.bytes>(p));
        StorePixels8(o, DecodeLanes8<L, 0>(units), DecodeLanes8<L, 1>(units),
                     DecodeLanes8<L, 2>(units), DecodeLanes8<L, 3>(units));
    }
    return groups * 8;
}

// Layouts whose present fields are whole bytes of the unit decode without a transpose: one
// byte shuffle spreads the bytes of two pixels into the lanes of their channels.
constexpr bool IsByteField(Field f) {
    return f.bits == 0 || f.IsWholeByte();
}

template <const PackedLayout& L>
constexpr bool HAS_BYTE_FIELDS = IsByteField(L.r) && IsByteField(L.g) && IsByteField(L.b) &&
                                 IsByteField(L.a);

// Where pixel k of a group of eight starts in the 16 bytes loaded for its half of the group:
// units 0-3 and 4-7 of 4-byte layouts, bytes 0-15 and 8-23 of R8G8B8, the whole group else.
template <uint32_t BYTES>
constexpr int PixelOffset(int k) {
    if constexpr (BYTES == 4) return 4 * (k % 4);
    if constexpr (BYTES == 3) return k < 4 ? 3 * k : 3 * k - 8;
    return int(BYTES) * k;
}

// The shuffle for vector j of the group (pixel 2j in the low half, 2j + 1 in the high half):
// each channel lane takes its byte, zero-extended; a lacking channel's lane is 0.
struct ByteSpreads {
    int8_t masks[4][32];
};

template <const PackedLayout& L>
constexpr ByteSpreads MakeByteSpreads() {
    ByteSpreads spreads{};
    const Field fields[4] = {L.r, L.g, L.b, L.a};
    for (int j = 0; j < 4; ++j) {
        for (int half = 0; half < 2; ++half) {
            const int k = 2 * j + half;
            for (int c = 0; c < 4; ++c) {
                int8_t* lane = &spreads.masks[j][16 * half + 4 * c];
                lane[0] = fields[c].bits == 0
                              ? int8_t(-1)
                              : int8_t(PixelOffset<L.bytes>(k) + fields[c].shift / 8);
                lane[1] = lane[2] = lane[3] = -1;
            }
        }
    }
    return spreads;
}

template <const PackedLayout& L>
constexpr ByteSpreads BYTE_SPREADS = MakeByteSpreads<L>();

template <const PackedLayout& L>
__attribute__((target("avx2"))) uint32_t DecodeBytesAvx2(const uint8_t* p, uint32_t count,
                                                         ColorF* out) {
    const Field fields[4] = {L.r, L.g, L.b, L.a};
    float recip[4], ones[4];
    for (int c = 0; c < 4; ++c) {
        recip[c] = fields[c].bits == 0 ? 0.0f : RECIP_255;
        ones[c] = fields[c].bits == 0 ? fields[c].absent : 0.0f;
    }
    const __m256 scale = _mm256_setr_ps(recip[0], recip[1], recip[2], recip[3], recip[0], recip[1],
                                        recip[2], recip[3]);
    const __m256 lacking =
        _mm256_setr_ps(ones[0], ones[1], ones[2], ones[3], ones[0], ones[1], ones[2], ones[3]);
    const ByteSpreads& spreads = BYTE_SPREADS<L>;
    __m256i spread[4];
    for (int j = 0; j < 4; ++j) {
        spread[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(spreads.masks[j]));
    }
    const uint32_t groups = count / 8;
    float* o = reinterpret_cast<float*>(out);
    for (uint32_t i = 0; i < groups; ++i, p += 8 * L.bytes, o += 32) {
        __m256i first, second;
        if constexpr (L.bytes == 1) {
            first = second =
                _mm256_broadcastsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        } else if constexpr (L.bytes == 2) {
            first = second =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        } else {
            first =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            second = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (L.bytes == 3 ? 8 : 16))));
        }
        for (int j = 0; j < 4; ++j) {
            const __m256i bytes = _mm256_shuffle_epi8(j < 2 ? first : second, spread[j]);
            const __m256 value = _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), scale);
            _mm256_storeu_ps(o + 8 * j, _mm256_or_ps(value, lacking));
        }
    }
    return groups * 8;
}

template <const PackedLayout& L>
__attribute__((target("avx2"))) uint32_t EncodeAvx2(uint8_t* p, uint32_t count, const float* t,
                                                    const ColorF* in) {
    // Lanes hold pixels 0 2 4 6 | 1 3 5 7 of each group, which use t[0] t[2] t[0] t[2] and
    // t[1] t[3] t[1] t[3].
    const __m256 thresholds = _mm256_setr_ps(t[0], t[2], t[0], t[2], t[1], t[3], t[1], t[3]);
    const uint32_t groups = count / 8;
    const float* c = reinterpret_cast<const float*>(in);
    for (uint32_t i = 0; i < groups; ++i, p += 8 * L.bytes, c += 32) {
        __m256 c0, c1, c2, c3;
        LoadPixels8(c, c0, c1, c2, c3);
        const __m256i units = _mm256_or_si256(
            _mm256_or_si256(EncodeLanes8<L, 0>(c0, thresholds), EncodeLanes8<L, 1>(c1, thresholds)),
            _mm256_or_si256(EncodeLanes8<L, 2>(c2, thresholds),
                            EncodeLanes8<L, 3>(c3, thresholds)));
        StoreUnits8<L.bytes>(p, NaturalOrder(units));
    }
    return groups * 8;
}

using DecodeKernel = uint32_t (*)(const uint8_t*, uint32_t, ColorF*);
using EncodeKernel = uint32_t (*)(uint8_t*, uint32_t, const float*, const ColorF*);

// Kernels are keyed by the row itself, never by a copy of its values: the codecs pass their row
// by reference, so editing a row changes its kernels with it.
struct Avx2Kernels {
    const PackedLayout* layout;
    DecodeKernel decode;
    EncodeKernel encode;
};

template <const PackedLayout& L>
constexpr Avx2Kernels KernelsOf() {
    if constexpr (HAS_BYTE_FIELDS<L>) {
        return {&L, DecodeBytesAvx2<L>, EncodeAvx2<L>};
    } else {
        return {&L, DecodeAvx2<L>, EncodeAvx2<L>};
    }
}

// The RGB and alpha rows, then luminance.
constexpr Avx2Kernels AVX2_KERNELS[] = {
    KernelsOf<LAYOUT_R8G8B8>(),   KernelsOf<LAYOUT_A8R8G8B8>(), KernelsOf<LAYOUT_X8R8G8B8>(),
    KernelsOf<LAYOUT_R5G6B5>(),   KernelsOf<LAYOUT_X1R5G5B5>(), KernelsOf<LAYOUT_A1R5G5B5>(),
    KernelsOf<LAYOUT_A4R4G4B4>(), KernelsOf<LAYOUT_R3G3B2>(),   KernelsOf<LAYOUT_A8>(),
    KernelsOf<LAYOUT_A8R3G3B2>(), KernelsOf<LAYOUT_X4R4G4B4>(), KernelsOf<LAYOUT_L8>(),
    KernelsOf<LAYOUT_A8L8>(),     KernelsOf<LAYOUT_A4L4>(),
};

// The AVX2 kernels of a row, or null for a row without them or a processor without AVX2.
const Avx2Kernels* FindAvx2Kernels(const PackedLayout& layout) {
    if (!HasCpuFeature(CPU_AVX2)) return nullptr;
    for (const Avx2Kernels& k : AVX2_KERNELS) {
        if (k.layout == &layout) {
            NoteWideForm(CPU_AVX2);
            return &k;
        }
    }
    return nullptr;
}

}  // namespace

uint32_t DecodePackedPixelsSse2(const PackedLayout& layout, const uint8_t* p, uint32_t count,
                                ColorF* out) {
    const FieldLanes r = MakeFieldLanes(layout.r), g = MakeFieldLanes(layout.g);
    const FieldLanes b = MakeFieldLanes(layout.b), a = MakeFieldLanes(layout.a);
    const uint32_t groups = count / 4;
    float* o = reinterpret_cast<float*>(out);
    for (uint32_t i = 0; i < groups; ++i, p += 4 * layout.bytes, o += 16) {
        const __m128i units = LoadUnits(p, layout.bytes);
        StorePixels(o, DecodeLanes(units, r), DecodeLanes(units, g), DecodeLanes(units, b),
                    DecodeLanes(units, a));
    }
    return groups * 4;
}

uint32_t EncodePackedPixelsSse2(const PackedLayout& layout, uint8_t* p, uint32_t count,
                                const float* t, const ColorF* in) {
    const FieldLanes r = MakeFieldLanes(layout.r), g = MakeFieldLanes(layout.g);
    const FieldLanes b = MakeFieldLanes(layout.b), a = MakeFieldLanes(layout.a);
    const __m128 thresholds = _mm_loadu_ps(t);  // pixels 4i to 4i + 3 use t[0] to t[3]
    const uint32_t groups = count / 4;
    const float* c = reinterpret_cast<const float*>(in);
    for (uint32_t i = 0; i < groups; ++i, p += 4 * layout.bytes, c += 16) {
        __m128 c0, c1, c2, c3;
        LoadPixels(c, c0, c1, c2, c3);
        const __m128i units = _mm_or_si128(
            _mm_or_si128(EncodeLanes(c0, thresholds, r), EncodeLanes(c1, thresholds, g)),
            _mm_or_si128(EncodeLanes(c2, thresholds, b), EncodeLanes(c3, thresholds, a)));
        StoreUnits(p, layout.bytes, units);
    }
    return groups * 4;
}

// Groups of eight, then at most one SSE2 group of four; a group of eight ends on a pixel that
// uses t[0] again, as a group of four does.
uint32_t DecodePackedPixelsAvx2(const PackedLayout& layout, const uint8_t* p, uint32_t count,
                                ColorF* out) {
    const Avx2Kernels* kernels = FindAvx2Kernels(layout);
    if (!kernels) return 0;
    const uint32_t done = kernels->decode(p, count, out);
    return done + DecodePackedPixelsSse2(layout, p + size_t(done) * layout.bytes, count - done,
                                         out + done);
}

uint32_t EncodePackedPixelsAvx2(const PackedLayout& layout, uint8_t* p, uint32_t count,
                                const float* t, const ColorF* in) {
    const Avx2Kernels* kernels = FindAvx2Kernels(layout);
    if (!kernels) return 0;
    const uint32_t done = kernels->encode(p, count, t, in);
    return done + EncodePackedPixelsSse2(layout, p + size_t(done) * layout.bytes, count - done, t,
                                         in + done);
}

uint32_t DecodePackedPixelsFast(const PackedLayout& layout, const uint8_t* p, uint32_t count,
                                ColorF* out) {
    const uint32_t done = DecodePackedPixelsAvx2(layout, p, count, out);
    return done != 0 ? done : DecodePackedPixelsSse2(layout, p, count, out);
}

uint32_t EncodePackedPixelsFast(const PackedLayout& layout, uint8_t* p, uint32_t count,
                                const float* t, const ColorF* in) {
    const uint32_t done = EncodePackedPixelsAvx2(layout, p, count, t, in);
    return done != 0 ? done : EncodePackedPixelsSse2(layout, p, count, t, in);
}

#else

uint32_t DecodePackedPixelsSse2(const PackedLayout&, const uint8_t*, uint32_t, ColorF*) {
    return 0;
}
uint32_t EncodePackedPixelsSse2(const PackedLayout&, uint8_t*, uint32_t, const float*,
                                const ColorF*) {
    return 0;
}
uint32_t DecodePackedPixelsAvx2(const PackedLayout&, const uint8_t*, uint32_t, ColorF*) {
    return 0;
}
uint32_t EncodePackedPixelsAvx2(const PackedLayout&, uint8_t*, uint32_t, const float*,
                                const ColorF*) {
    return 0;
}
uint32_t DecodePackedPixelsFast(const PackedLayout&, const uint8_t*, uint32_t, ColorF*) {
    return 0;
}
uint32_t EncodePackedPixelsFast(const PackedLayout&, uint8_t*, uint32_t, const float*,
                                const ColorF*) {
    return 0;
}

#endif
