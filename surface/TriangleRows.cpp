// surface/TriangleRows.cpp
// Source rows into destination rows of the triangle surface filter, gathered per destination
// column: SSE2 and AVX forms beside the plain scatter, all behind one signature and chosen once
// per call. A ColorF is one 128-bit vector whose lanes are its four channels; each lane does the
// scalar sequence, a multiply and then an add, so every form agrees with the scatter bit for bit.
#include "surface/TriangleRows.h"

#include <new>

#include "pixel/CpuFeatures.h"
#include "pixel/VectorIntrinsics.h"

bool BuildColumnGather(const WeightTable& table, uint32_t sourceWidth, uint32_t destinationWidth,
                       ColumnGather* out) {
    out->start.reset(new (std::nothrow) uint32_t[size_t(destinationWidth) + 1]());
    if (!out->start) return false;
    uint32_t* start = out->start.get();

    // Count each column's pairs, then turn the counts into the first pair of each column.
    uint64_t total = 0;
    {
        WeightCursor columns(table);
        for (uint32_t x = 0; x < sourceWidth; ++x) {
            const WeightEntry entry = columns.Next();
            for (uint32_t p = 0; p < entry.count; ++p) {
                const uint32_t c = uint32_t(entry.Index(p));
                if (c >= destinationWidth) return false;
                ++start[c + 1];
            }
            total += entry.count;
        }
    }
    for (uint32_t c = 0; c < destinationWidth; ++c) start[c + 1] += start[c];

    out->pairs.reset(new (std::nothrow) GatherPair[total ? total : 1]);
    if (!out->pairs) return false;
    // Filled in table order, so each column's pairs come in the order the scatter adds them.
    std::unique_ptr<uint32_t[]> next(new (std::nothrow)
                                         uint32_t[destinationWidth ? destinationWidth : 1]);
    if (!next) return false;
    for (uint32_t c = 0; c < destinationWidth; ++c) next[c] = start[c];
    WeightCursor columns(table);
    for (uint32_t x = 0; x < sourceWidth; ++x) {
        const WeightEntry entry = columns.Next();
        for (uint32_t p = 0; p < entry.count; ++p) {
            out->pairs[next[entry.Index(p)]++] = {x, entry.Weight(p)};
        }
    }
    return true;
}

void AddRowsScatter(const TriangleAcross& across, const ColorF* row, uint32_t count,
                    const float* vr, const ColorF* const* in, ColorF* const* out) {
    for (uint32_t n = 0; n < count; ++n) {
        if (in[n] == out[n]) continue;
        for (uint32_t c = 0; c < across.destinationWidth; ++c) out[n][c] = in[n][c];
    }
    WeightCursor columns(*across.table);
    for (uint32_t x = 0; x < across.sourceWidth; ++x) {
        const WeightEntry entryX = columns.Next();
        const ColorF& s = row[x];
        for (uint32_t n = 0; n < count; ++n) {
            for (uint32_t p = 0; p < entryX.count; ++p) {
                const float t = entryX.Weight(p) * vr[n];
                ColorF& a = out[n][entryX.Index(p)];
                a.r = t * s.r + a.r;
                a.g = t * s.g + a.g;
                a.b = t * s.b + a.b;
                a.a = t * s.a + a.a;
            }
        }
    }
}

bool BuildTriangleAcross(const WeightTable& table, uint32_t sourceWidth, uint32_t destinationWidth,
                         TriangleRowsForm form, TriangleAcross* across) {
    across->table = &table;
    across->sourceWidth = sourceWidth;
    across->destinationWidth = destinationWidth;
    return form == &AddRowsScatter ||
           BuildColumnGather(table, sourceWidth, destinationWidth, &across->gather);
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Calls add(first pair, end, c) for each destination column c. The common counts (2 and 3 pairs
// when enlarging) get an end of known distance, so that the loops inlined from add have a known
// length. Callers flatten it, which also lets an add of a wider instruction set be inlined.
template <typename Add>
inline void EachColumn(const ColumnGather& gather, uint32_t width, Add add) {
    const uint32_t* start = gather.start.get();
    const GatherPair* pairs = gather.pairs.get();
    for (uint32_t c = 0; c < width; ++c) {
        const GatherPair* p = pairs + start[c];
        const GatherPair* end = pairs + start[c + 1];
        switch (end - p) {
            case 2:
                add(p, p + 2, c);
                break;
            case 3:
                add(p, p + 3, c);
                break;
            default:
                add(p, end, c);
                break;
        }
    }
}

// Destination column c of N rows at once: each row's sum starts from its input, takes every pair
// of the column in order, (w * vr) * s + sum in each lane, and goes to its output. The source
// pixel and the weight of a pair are loaded once for all the rows.
template <int N>
inline void AddColumnSse2(const GatherPair* p, const GatherPair* end, const ColorF* row,
                          const __m128* vr, const ColorF* const* in, ColorF* const* out,
                          uint32_t c) {
    __m128 sum[N];
    for (int n = 0; n < N; ++n) sum[n] = _mm_loadu_ps(&in[n][c].r);
    for (; p != end; ++p) {
        const __m128 w = _mm_set1_ps(p->weight);
        const __m128 s = _mm_loadu_ps(&row[p->column].r);
        for (int n = 0; n < N; ++n) {
            const __m128 t = _mm_mul_ps(w, vr[n]);
            sum[n] = _mm_add_ps(_mm_mul_ps(t, s), sum[n]);
        }
    }
    for (int n = 0; n < N; ++n) _mm_storeu_ps(&out[n][c].r, sum[n]);
}

template <int N>
__attribute__((flatten)) void AddRowsSse2(const ColumnGather& gather, uint32_t width,
                                          const ColorF* row, const float* vr,
                                          const ColorF* const* in, ColorF* const* out) {
    __m128 v[N];
    const ColorF* rowsIn[N];
    ColorF* rowsOut[N];
    for (int n = 0; n < N; ++n) {
        v[n] = _mm_set1_ps(vr[n]);
        rowsIn[n] = in[n];
        rowsOut[n] = out[n];
    }
    EachColumn(gather, width, [&](const GatherPair* p, const GatherPair* end, uint32_t c) {
        AddColumnSse2<N>(p, end, row, v, rowsIn, rowsOut, c);
    });
}

// The AVX form: rows in pairs, one 256-bit vector holding column c of both (the lower half the
// first row), and an odd last row in a 128-bit vector. Each lane still does one multiply for t,
// one for t * s and one add; no fused operation is used.
template <int P, bool ODD>
__attribute__((target("avx"))) inline void AddColumnAvx(const GatherPair* p, const GatherPair* end,
                                                        const ColorF* row, const __m256* vr2,
                                                        __m128 vr1, const ColorF* const* in,
                                                        ColorF* const* out, uint32_t c) {
    __m256 sum[P > 0 ? P : 1];
    __m128 last = _mm_setzero_ps();
    for (int i = 0; i < P; ++i) {
        sum[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&in[2 * i][c].r)),
                                      _mm_loadu_ps(&in[2 * i + 1][c].r), 1);
    }
    if (ODD) last = _mm_loadu_ps(&in[2 * P][c].r);
    for (; p != end; ++p) {
        const __m256 w = _mm256_broadcast_ss(&p->weight);
        const __m256 s = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(&row[p->column].r));
        for (int i = 0; i < P; ++i) {
            const __m256 t = _mm256_mul_ps(w, vr2[i]);
            sum[i] = _mm256_add_ps(_mm256_mul_ps(t, s), sum[i]);
        }
        if (ODD) {
            const __m128 t = _mm_mul_ps(_mm256_castps256_ps128(w), vr1);
            last = _mm_add_ps(_mm_mul_ps(t, _mm256_castps256_ps128(s)), last);
        }
    }
    for (int i = 0; i < P; ++i) {
        _mm_storeu_ps(&out[2 * i][c].r, _mm256_castps256_ps128(sum[i]));
        _mm_storeu_ps(&out[2 * i + 1][c].r, _mm256_extractf128_ps(sum[i], 1));
    }
    if (ODD) _mm_storeu_ps(&out[2 * P][c].r, last);
}

template <int P, bool ODD>
__attribute__((target("avx"), flatten)) void AddRowsAvx(const ColumnGather& gather, uint32_t width,
                                                        const ColorF* row, const float* vr,
                                                        const ColorF* const* in,
                                                        ColorF* const* out) {
    __m256 v2[P > 0 ? P : 1];
    for (int i = 0; i < P; ++i) {
        v2[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(vr[2 * i])),
                                     _mm_set1_ps(vr[2 * i + 1]), 1);
    }
    const __m128 v1 = ODD ? _mm_set1_ps(vr[2 * P]) : _mm_setzero_ps();
    // The row pointers in registers: the stores below cannot reach the pointer arrays.
    const ColorF* rowsIn[2 * P + 1];
    ColorF* rowsOut[2 * P + 1];
    for (int n = 0; n < 2 * P + (ODD ? 1 : 0); ++n) {
        rowsIn[n] = in[n];
        rowsOut[n] = out[n];
    }
    EachColumn(
        gather, width,
        [&](const GatherPair* p, const GatherPair* end, uint32_t c) __attribute__((target("avx"))) {
            AddColumnAvx<P, ODD>(p, end, row, v2, v1, rowsIn, rowsOut, c);
        });
}

// The forms for one to four rows per pass over the columns, rows n at index n - 1.
using In = const ColorF* const*;
using Out = ColorF* const*;
using RowsForm = void (*)(const ColumnGather& gather, uint32_t width, const ColorF* row,
                          const float* vr, In in, Out out);
constexpr RowsForm SSE2_ROWS[4] = {&AddRowsSse2<1>, &AddRowsSse2<2>, &AddRowsSse2<3>,
                                   &AddRowsSse2<4>};
constexpr RowsForm AVX_ROWS[4] = {&AddRowsAvx<0, true>, &AddRowsAvx<1, false>, &AddRowsAvx<1, true>,
                                  &AddRowsAvx<2, false>};

// Up to four rows per pass over the columns.
void InGroupsOfFour(const RowsForm (&forms)[4], const ColumnGather& gather, uint32_t width,
                    const ColorF* row, uint32_t count, const float* vr, In in, Out out) {
    while (count != 0) {
        const uint32_t n = count < 4 ? count : 4;
        forms[n - 1](gather, width, row, vr, in, out);
        count -= n;
        vr += n;
        in += n;
        out += n;
    }
}

}  // namespace

bool HasFastTriangleRows() {
    return true;
}

bool HasAvxTriangleRows() {
    return HasCpuFeature(CPU_AVX);
}

void AccumulateRowsSse2(const ColumnGather& gather, uint32_t destinationWidth, const ColorF* row,
                        uint32_t count, const float* vr, const ColorF* const* in,
                        ColorF* const* out) {
    InGroupsOfFour(SSE2_ROWS, gather, destinationWidth, row, count, vr, in, out);
}

void AccumulateRowsAvx(const ColumnGather& gather, uint32_t destinationWidth, const ColorF* row,
                       uint32_t count, const float* vr, const ColorF* const* in,
                       ColorF* const* out) {
    InGroupsOfFour(AVX_ROWS, gather, destinationWidth, row, count, vr, in, out);
}

void AccumulateRowsFast(const ColumnGather& gather, uint32_t destinationWidth, const ColorF* row,
                        uint32_t count, const float* vr, const ColorF* const* in,
                        ColorF* const* out) {
    if (HasAvxTriangleRows()) {
        NoteWideForm(CPU_AVX);
        AccumulateRowsAvx(gather, destinationWidth, row, count, vr, in, out);
    } else {
        AccumulateRowsSse2(gather, destinationWidth, row, count, vr, in, out);
    }
}

namespace {

// The gathered forms behind the one signature.
void AddRowsGatherSse2(const TriangleAcross& across, const ColorF* row, uint32_t count,
                       const float* vr, const ColorF* const* in, ColorF* const* out) {
    AccumulateRowsSse2(across.gather, across.destinationWidth, row, count, vr, in, out);
}

void AddRowsGatherAvx(const TriangleAcross& across, const ColorF* row, uint32_t count,
                      const float* vr, const ColorF* const* in, ColorF* const* out) {
    NoteWideForm(CPU_AVX);
    AccumulateRowsAvx(across.gather, across.destinationWidth, row, count, vr, in, out);
}

}  // namespace

TriangleRowsForm ChooseTriangleRows() {
    if (!HasCpuFeature(CPU_FAST_LOOPS)) return &AddRowsScatter;
    return HasAvxTriangleRows() ? &AddRowsGatherAvx : &AddRowsGatherSse2;
}

#else

bool HasFastTriangleRows() {
    return false;
}
bool HasAvxTriangleRows() {
    return false;
}
void AccumulateRowsSse2(const ColumnGather&, uint32_t, const ColorF*, uint32_t, const float*,
                        const ColorF* const*, ColorF* const*) {}
void AccumulateRowsAvx(const ColumnGather&, uint32_t, const ColorF*, uint32_t, const float*,
                       const ColorF* const*, ColorF* const*) {}
void AccumulateRowsFast(const ColumnGather&, uint32_t, const ColorF*, uint32_t, const float*,
                        const ColorF* const*, ColorF* const*) {}
TriangleRowsForm ChooseTriangleRows() {
    return &AddRowsScatter;
}

#endif
