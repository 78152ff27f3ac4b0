// surface/LinearRowsFast.cpp
// The vector form of the bilinear surface filter. A source pixel becomes four floats as the
// codec's decoder makes them (each byte times the reciprocal of 255, 1.0 for a missing channel;
// checked against the codec itself), two destination pixels per 256-bit vector or four per
// 512-bit one. Across a row:
// h = w0 * p[i0] + w1 * p[i1]; down: out = wy0 * h0 + wy1 * h1, each lane rounding where the
// plain loop does.
#include "surface/LinearRowsFast.h"

#include <cstring>
#include <memory>
#include <new>

#include "pixel/CodecRows.h"
#include "pixel/CpuFeatures.h"
#include "pixel/PackedLayouts.h"

#include "pixel/VectorIntrinsics.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

const PackedLayout* SourceLayout(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return &LAYOUT_A8R8G8B8;
        case D3DFMT_X8R8G8B8:
            return &LAYOUT_X8R8G8B8;
        default:
            return nullptr;
    }
}

// How one source pixel becomes floats: the byte of red, green, blue and alpha, and for each the
// factor and the bits OR-ed in after it (1.0 with factor 0 for a missing channel).
struct PixelDecode {
    uint8_t byteOf[4];
    float factor[4];
    float missing[4];
};

// The decode as described, or false when the codec's own decoder does anything else.
bool DescribeDecode(const PixelCodec& source, const PackedLayout& layout, PixelDecode* decode) {
    const Field fields[4] = {layout.r, layout.g, layout.b, layout.a};
    for (uint32_t c = 0; c < 4; ++c) {
        const bool present = fields[c].bits != 0;
        decode->byteOf[c] = present ? uint8_t(fields[c].shift / 8) : 0;
        decode->factor[c] = present ? RECIP_255 : 0.0f;
        decode->missing[c] = present ? 0.0f : 1.0f;
    }
    uint8_t bytes[256 * 4];
    for (uint32_t v = 0; v < 256; ++v) std::memset(&bytes[v * 4], int(v), 4);
    PixelRegion region = {};
    region.pixels = bytes;
    region.format = source.format;
    region.rowPitch = sizeof bytes;
    region.bounds = {0, 0, 256, 1, 0, 1};
    region.box = region.bounds;
    std::unique_ptr<PixelCodec> decoder(CreatePixelCodec(region));
    std::unique_ptr<ColorF[]> row(new (std::nothrow) ColorF[256]);
    if (!decoder || !row) return false;
    decoder->DecodeRow(0, 0, row.get());
    for (uint32_t v = 0; v < 256; ++v) {
        const float got[4] = {row[v].r, row[v].g, row[v].b, row[v].a};
        for (uint32_t c = 0; c < 4; ++c) {
            const float expected = decode->missing[c] != 0.0f ? 1.0f : float(v) * RECIP_255;
            if (std::memcmp(&got[c], &expected, sizeof expected) != 0) return false;
        }
    }
    return true;
}

// The float rows of one call: the columns' taps in vector form and two filtered source rows.
struct LinearRows {
    std::unique_ptr<int32_t[]> index0, index1;  // byte offsets of each column's pixels
    std::unique_ptr<float[]> weight0, weight1;  // each column's weight, four times
    std::unique_ptr<float[]> filtered[2];       // four floats per destination column
    int64_t filteredRow[2] = {-1, -1};
    std::unique_ptr<ColorF[]> out;

    bool Allocate(uint32_t width) {
        const size_t padded = (size_t(width) + 3) & ~size_t(3);  // the last vector may be part full
        index0.reset(new (std::nothrow) int32_t[padded]());
        index1.reset(new (std::nothrow) int32_t[padded]());
        weight0.reset(new (std::nothrow) float[padded * 4]());
        weight1.reset(new (std::nothrow) float[padded * 4]());
        filtered[0].reset(new (std::nothrow) float[padded * 4]);
        filtered[1].reset(new (std::nothrow) float[padded * 4]);
        out.reset(new (std::nothrow) ColorF[padded]);
        return index0 && index1 && weight0 && weight1 && filtered[0] && filtered[1] && out;
    }
};

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The pixels at two byte offsets of a row as eight floats: red, green, blue, alpha of each.
__attribute__((target("avx2"))) inline __m256 TwoPixels(const uint8_t* row, const int32_t* offsets,
                                                        __m128i toChannels, __m256 factor,
                                                        __m256 missing) {
    const __m128i two = _mm_insert_epi32(_mm_cvtsi32_si128(int32_t(Load32(row + offsets[0]))),
                                         int32_t(Load32(row + offsets[1])), 1);
    const __m256 values =
        _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_shuffle_epi8(two, toChannels)));
    return _mm256_or_ps(_mm256_mul_ps(values, factor), missing);
}

// Source row r across every destination column into h: two columns per step.
__attribute__((target("avx2"))) void FilterAcross(const uint8_t* row, const uint8_t* next,
                                                  const LinearRows& rows, const PixelDecode& decode,
                                                  uint32_t width, float* h) {
    alignas(16) int8_t order[16];
    for (uint32_t i = 0; i < 16; ++i) order[i] = -128;
    for (uint32_t pixel = 0; pixel < 2; ++pixel) {
        for (uint32_t c = 0; c < 4; ++c)
            order[pixel * 4 + c] = int8_t(pixel * 4 + decode.byteOf[c]);
    }
    const __m128i toChannels = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const __m128 factor4 = _mm_loadu_ps(decode.factor), missing4 = _mm_loadu_ps(decode.missing);
    const __m256 factor = _mm256_set_m128(factor4, factor4);
    const __m256 missing = _mm256_set_m128(missing4, missing4);
    for (uint32_t i = 0; i < width; i += 2) {
        // The columns are read in rising order: fetch well ahead of them, for the hardware
        // starts over at every page.
        _mm_prefetch(reinterpret_cast<const char*>(next + rows.index1[i]), _MM_HINT_T0);
        const __m256 a = TwoPixels(row, &rows.index0[i], toChannels, factor, missing);
        const __m256 b = TwoPixels(row, &rows.index1[i], toChannels, factor, missing);
        const __m256 w0 = _mm256_loadu_ps(&rows.weight0[size_t(i) * 4]);
        const __m256 w1 = _mm256_loadu_ps(&rows.weight1[size_t(i) * 4]);
        _mm256_storeu_ps(&h[size_t(i) * 4],
                         _mm256_add_ps(_mm256_mul_ps(w0, a), _mm256_mul_ps(w1, b)));
    }
}

// out = wy0 * h0 + wy1 * h1, channel by channel.
__attribute__((target("avx2"))) void FilterDown(const float* h0, const float* h1, float wy0,
                                                float wy1, uint32_t width, float* out) {
    const __m256 w0 = _mm256_set1_ps(wy0), w1 = _mm256_set1_ps(wy1);
    for (uint32_t i = 0; i < width; i += 2) {
        const __m256 a = _mm256_loadu_ps(&h0[size_t(i) * 4]);
        const __m256 b = _mm256_loadu_ps(&h1[size_t(i) * 4]);
        _mm256_storeu_ps(&out[size_t(i) * 4],
                         _mm256_add_ps(_mm256_mul_ps(w0, a), _mm256_mul_ps(w1, b)));
    }
}

// The pass across (and the pass down with its store) four columns at a time in 512-bit vectors,
// where the processor has them.
#define LINEAR_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

LINEAR_AVX512 inline __m512 FourPixels(const uint8_t* row, const int32_t* offsets,
                                       __m128i toChannels, __m512 factor, __m512 missing) {
    const __m128i four =
        _mm_setr_epi32(int32_t(Load32(row + offsets[0])), int32_t(Load32(row + offsets[1])),
                       int32_t(Load32(row + offsets[2])), int32_t(Load32(row + offsets[3])));
    const __m512 values =
        _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_shuffle_epi8(four, toChannels)));
    return _mm512_castsi512_ps(_mm512_or_si512(_mm512_castps_si512(_mm512_mul_ps(values, factor)),
                                               _mm512_castps_si512(missing)));
}

LINEAR_AVX512 void FilterAcross512(const uint8_t* row, const uint8_t* next, const LinearRows& rows,
                                   const PixelDecode& decode, uint32_t width, float* h) {
    alignas(16) int8_t order[16];
    for (uint32_t pixel = 0; pixel < 4; ++pixel) {
        for (uint32_t c = 0; c < 4; ++c)
            order[pixel * 4 + c] = int8_t(pixel * 4 + decode.byteOf[c]);
    }
    const __m128i toChannels = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const __m512 factor = _mm512_broadcast_f32x4(_mm_loadu_ps(decode.factor));
    const __m512 missing = _mm512_broadcast_f32x4(_mm_loadu_ps(decode.missing));
    const int32_t* index0 = rows.index0.get();
    const int32_t* index1 = rows.index1.get();
    const float* weight0 = rows.weight0.get();
    const float* weight1 = rows.weight1.get();
    for (uint32_t i = 0; i < width; i += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(next + index1[i]), _MM_HINT_T0);
        const __m512 a = FourPixels(row, &index0[i], toChannels, factor, missing);
        const __m512 b = FourPixels(row, &index1[i], toChannels, factor, missing);
        const __m512 w0 = _mm512_loadu_ps(&weight0[size_t(i) * 4]);
        const __m512 w1 = _mm512_loadu_ps(&weight1[size_t(i) * 4]);
        _mm512_storeu_ps(&h[size_t(i) * 4],
                         _mm512_add_ps(_mm512_mul_ps(w0, a), _mm512_mul_ps(w1, b)));
    }
}

// The 32-bit destinations whose rows the filter may store itself.
const PackedLayout* DestinationLayout(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? SourceLayout(format) : nullptr;
}

// Down and stored at once for a 32-bit destination: each lane quantises as the packed encoder
// does (c * scale, plus the pixel's threshold t[x & 3], truncated, shifted to its field and
// OR-ed in without masking; nothing for a field the format lacks).
LINEAR_AVX512 void FilterDownStore512(const float* h0, const float* h1, float wy0, float wy1,
                                      uint32_t width, const PackedLayout& layout,
                                      const float* thresholds, uint8_t* to) {
    const Field fields[4] = {layout.r, layout.g, layout.b, layout.a};
    alignas(64) float scale[16], threshold[16];
    alignas(64) int32_t shift[16], keep[16];
    for (uint32_t lane = 0; lane < 16; ++lane) {
        const Field field = fields[lane % 4];
        scale[lane] = field.bits ? float((1u << field.bits) - 1) : 0.0f;
        threshold[lane] = thresholds[lane / 4];
        shift[lane] = field.shift;
        keep[lane] = field.bits ? -1 : 0;
    }
    const __m512 w0 = _mm512_set1_ps(wy0), w1 = _mm512_set1_ps(wy1);
    const __m512 scales = _mm512_load_ps(scale), thresholdLanes = _mm512_load_ps(threshold);
    const __m512i shifts = _mm512_load_si512(shift), keeps = _mm512_load_si512(keep);
    const __m512i firstLanes = _mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t i = 0; i < width; i += 4) {
        const __m512 a = _mm512_loadu_ps(&h0[size_t(i) * 4]);
        const __m512 b = _mm512_loadu_ps(&h1[size_t(i) * 4]);
        const __m512 c = _mm512_add_ps(_mm512_mul_ps(w0, a), _mm512_mul_ps(w1, b));
        const __m512 level = _mm512_add_ps(_mm512_mul_ps(c, scales), thresholdLanes);
        __m512i unit =
            _mm512_and_si512(_mm512_sllv_epi32(_mm512_cvttps_epi32(level), shifts), keeps);
        unit = _mm512_or_si512(unit, _mm512_shuffle_epi32(unit, _MM_PERM_CDAB));
        unit = _mm512_or_si512(unit, _mm512_shuffle_epi32(unit, _MM_PERM_BADC));
        const __m128i four = _mm512_castsi512_si128(_mm512_permutexvar_epi32(firstLanes, unit));
        if (i + 4 <= width) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t(i) * 4), four);
        } else {
            alignas(16) uint8_t last[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(last), four);
            std::memcpy(to + size_t(i) * 4, last, size_t(width - i) * 4);
        }
    }
}

// The passes of one call, chosen once: the 256-bit forms, or where the processor has AVX-512 the
// 512-bit pass across and, for a destination it stores itself, the 512-bit pass down and store.
// The plain pass down serves the rest in 256 bits.
struct LinearPasses {
    void (*across)(const uint8_t* row, const uint8_t* next, const LinearRows& rows,
                   const PixelDecode& decode, uint32_t width, float* h);
    void (*down)(const float* h0, const float* h1, float wy0, float wy1, uint32_t width,
                 float* out);
    // Null where the rows go through the destination's encoder.
    void (*downStore)(const float* h0, const float* h1, float wy0, float wy1, uint32_t width,
                      const PackedLayout& layout, const float* thresholds, uint8_t* to);
    const PackedLayout* stored;
};

LinearPasses ChoosePasses(const PixelCodec& destination) {
    if (!HasCpuFeature(CPU_AVX512BW)) return {&FilterAcross, &FilterDown, nullptr, nullptr};
    NoteWideForm(CPU_AVX512BW);
    const PackedLayout* stored = DestinationLayout(destination.format);
    return {&FilterAcross512, &FilterDown, stored ? &FilterDownStore512 : nullptr, stored};
}

// The slot holding source row r filtered across, filling one that holds neither r nor keep.
// Filling it also fetches row ahead (when not negative), the row a later slot will need, column
// by column as this one is read.
const float* FilteredRow(const PixelCodec& source, const LinearPasses& passes, LinearRows& rows,
                         const PixelDecode& decode, uint32_t width, int64_t r, int64_t keep,
                         int64_t ahead) {
    for (uint32_t s = 0; s < 2; ++s) {
        if (rows.filteredRow[s] == r) return rows.filtered[s].get();
    }
    const uint32_t s = rows.filteredRow[0] == keep ? 1 : 0;
    const uint8_t* row = RowAddress(source, uint32_t(r), 0);
    const uint8_t* next = ahead >= 0 ? RowAddress(source, uint32_t(ahead), 0) : row;
    passes.across(row, next, rows, decode, width, rows.filtered[s].get());
    rows.filteredRow[s] = r;
    return rows.filtered[s].get();
}

}  // namespace

bool ResampleLinearRowsFast(const PixelCodec& source, PixelCodec& destination, const LinearTap* u,
                            const LinearTap* v) {
    const PackedLayout* layout = SourceLayout(source.format);
    if (!HasCpuFeature(CPU_AVX2) || !layout || source.hasColorKey || source.depth != 1 ||
        destination.depth != 1)
        return false;
    const uint32_t width = destination.width;
    if (uint64_t(width) * destination.height < LINEAR_ROWS_MINIMUM_PIXELS) return false;
    PixelDecode decode;
    if (!DescribeDecode(source, *layout, &decode)) return false;
    LinearRows rows;
    if (!rows.Allocate(width)) return false;
    NoteWideForm(CPU_AVX2);
    for (uint32_t i = 0; i < width; ++i) {
        rows.index0[i] = u[i].index0 * 4;
        rows.index1[i] = u[i].index1 * 4;
        for (uint32_t c = 0; c < 4; ++c) {
            rows.weight0[size_t(i) * 4 + c] = u[i].weight0;
            rows.weight1[size_t(i) * 4 + c] = u[i].weight1;
        }
    }
    // The last vector of a width that is not a multiple of 4 reads column 0's pixels again for
    // the spare columns, whose weights are 0.

    float* out = reinterpret_cast<float*>(rows.out.get());
    const LinearPasses passes = ChoosePasses(destination);
    for (uint32_t j = 0; j < destination.height; ++j) {
        const LinearTap& tap = v[j];
        // The next destination row's source rows, where they are new, are fetched meanwhile.
        const LinearTap& next = v[j + 1 < destination.height ? j + 1 : j];
        const auto isNew = [&](int64_t r) { return r != tap.index0 && r != tap.index1; };
        const int64_t ahead0 = isNew(next.index0) ? next.index0 : -1;
        const int64_t ahead1 = isNew(next.index1) ? next.index1 : ahead0;
        const float* h0 =
            FilteredRow(source, passes, rows, decode, width, tap.index0, tap.index1, ahead0);
        const float* h1 =
            FilteredRow(source, passes, rows, decode, width, tap.index1, tap.index0, ahead1);
        if (passes.downStore) {
            passes.downStore(h0, h1, tap.weight0, tap.weight1, width, *passes.stored,
                             ThresholdRow(destination, j, 0), RowAddress(destination, j, 0));
            continue;
        }
        passes.down(h0, h1, tap.weight0, tap.weight1, width, out);
        destination.EncodeRow(j, 0, rows.out.get());
    }
    return true;
}

#else

bool ResampleLinearRowsFast(const PixelCodec&, PixelCodec&, const LinearTap*, const LinearTap*) {
    return false;
}

#endif
