// surface/LinearRowsFast.cpp
// The vector passes of the bilinear surface filter. A source pixel becomes four floats as the
// codec's decoder makes them (each byte times the reciprocal of 255, 1.0 for a missing channel;
// checked against the codec itself), two destination pixels per 256-bit vector or four per
// 512-bit one. Across a row: h = w0 * p[i0] + w1 * p[i1]; down: out = wy0 * h0 + wy1 * h1, each
// lane rounding where the plain passes do.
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
// factor and the bits OR-ed in after it (1.0 with factor 0 for a missing channel). False when
// the codec's own decoder does anything else.
bool DescribeDecode(const PixelCodec& source, const PackedLayout& layout, LinearRowContext* rows) {
    const Field fields[4] = {layout.r, layout.g, layout.b, layout.a};
    for (uint32_t c = 0; c < 4; ++c) {
        const bool present = fields[c].bits != 0;
        rows->byteOf[c] = present ? uint8_t(fields[c].shift / 8) : 0;
        rows->factor[c] = present ? RECIP_255 : 0.0f;
        rows->missing[c] = present ? 0.0f : 1.0f;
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
            const float expected = rows->missing[c] != 0.0f ? 1.0f : float(v) * RECIP_255;
            if (std::memcmp(&got[c], &expected, sizeof expected) != 0) return false;
        }
    }
    return true;
}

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
                                                  const LinearRowContext& rows, float* h) {
    const uint32_t width = rows.width;
    alignas(16) int8_t order[16];
    for (uint32_t i = 0; i < 16; ++i) order[i] = -128;
    for (uint32_t pixel = 0; pixel < 2; ++pixel) {
        for (uint32_t c = 0; c < 4; ++c) order[pixel * 4 + c] = int8_t(pixel * 4 + rows.byteOf[c]);
    }
    const __m128i toChannels = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const __m128 factor4 = _mm_loadu_ps(rows.factor), missing4 = _mm_loadu_ps(rows.missing);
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

LINEAR_AVX512 void FilterAcross512(const uint8_t* row, const uint8_t* next,
                                   const LinearRowContext& rows, float* h) {
    const uint32_t width = rows.width;
    alignas(16) int8_t order[16];
    for (uint32_t pixel = 0; pixel < 4; ++pixel) {
        for (uint32_t c = 0; c < 4; ++c) order[pixel * 4 + c] = int8_t(pixel * 4 + rows.byteOf[c]);
    }
    const __m128i toChannels = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const __m512 factor = _mm512_broadcast_f32x4(_mm_loadu_ps(rows.factor));
    const __m512 missing = _mm512_broadcast_f32x4(_mm_loadu_ps(rows.missing));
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

// The passes behind the signatures of LinearRows.h: each source row read where it lies, and
// (AVX-512, for a destination it can store) each destination row stored as its encoder would.
template <void (*FILTER)(const uint8_t*, const uint8_t*, const LinearRowContext&, float*)>
void AcrossVector(const LinearRowContext& rows, uint32_t r, int64_t ahead, float* h) {
    const uint8_t* row = RowAddress(*rows.source, r, 0);
    const uint8_t* next = ahead >= 0 ? RowAddress(*rows.source, uint32_t(ahead), 0) : row;
    FILTER(row, next, rows, h);
}

void DownVector(LinearRowContext& rows, uint32_t j, const float* h0, const float* h1, float wy0,
                float wy1) {
    FilterDown(h0, h1, wy0, wy1, rows.width, reinterpret_cast<float*>(rows.out.get()));
    rows.destination->EncodeRow(j, 0, rows.out.get());
}

void DownStoreVector(LinearRowContext& rows, uint32_t j, const float* h0, const float* h1,
                     float wy0, float wy1) {
    PixelCodec& destination = *rows.destination;
    FilterDownStore512(h0, h1, wy0, wy1, rows.width, *rows.stored, ThresholdRow(destination, j, 0),
                       RowAddress(destination, j, 0));
}

// The columns' taps in vector form; false when memory runs out. The last vector of a width that
// is not a multiple of 4 reads column 0's pixels again for the spare columns, whose weights are 0.
bool BuildVectorTaps(LinearRowContext* rows) {
    const size_t padded = rows->PaddedWidth();
    rows->index0.reset(new (std::nothrow) int32_t[padded]());
    rows->index1.reset(new (std::nothrow) int32_t[padded]());
    rows->weight0.reset(new (std::nothrow) float[padded * 4]());
    rows->weight1.reset(new (std::nothrow) float[padded * 4]());
    if (!rows->index0 || !rows->index1 || !rows->weight0 || !rows->weight1) return false;
    for (uint32_t i = 0; i < rows->width; ++i) {
        const LinearTap& tap = rows->u[i];
        rows->index0[i] = tap.index0 * 4;
        rows->index1[i] = tap.index1 * 4;
        for (uint32_t c = 0; c < 4; ++c) {
            rows->weight0[size_t(i) * 4 + c] = tap.weight0;
            rows->weight1[size_t(i) * 4 + c] = tap.weight1;
        }
    }
    return true;
}

}  // namespace

bool ChooseLinearRowsFast(LinearRowContext* rows) {
    const PixelCodec& source = *rows->source;
    const PixelCodec& destination = *rows->destination;
    const PackedLayout* layout = SourceLayout(source.format);
    if (!HasCpuFeature(CPU_AVX2) || !layout || source.hasColorKey || source.depth != 1 ||
        destination.depth != 1)
        return false;
    if (uint64_t(rows->width) * destination.height < LINEAR_ROWS_MINIMUM_PIXELS) return false;
    if (!DescribeDecode(source, *layout, rows) || !BuildVectorTaps(rows)) return false;
    NoteWideForm(CPU_AVX2);
    if (!HasCpuFeature(CPU_AVX512BW)) {
        rows->across = &AcrossVector<FilterAcross>;
        rows->down = &DownVector;
        return true;
    }
    NoteWideForm(CPU_AVX512BW);
    rows->stored = DestinationLayout(destination.format);
    rows->across = &AcrossVector<FilterAcross512>;
    rows->down = rows->stored ? &DownStoreVector : &DownVector;
    return true;
}

#else

bool ChooseLinearRowsFast(LinearRowContext*) {
    return false;
}

#endif

bool ResampleLinearRowsFast(PixelCodec& source, PixelCodec& destination, const LinearTap* u,
                            const LinearTap* v) {
    LinearRowContext rows;
    if (!PrepareLinearRows(source, destination, u, &rows) || !ChooseLinearRowsFast(&rows))
        return false;
    FilterLinearRows(rows, v);
    return true;
}
