// surface/TriangleResample.cpp
// The triangle (tent) filters. The source is streamed: each source row is decoded once and
// scattered into accumulators for the destination rows (or slices) it feeds; a destination row is
// encoded as soon as its weight reaches 1, and its accumulator goes to a free list for reuse. The
// surface filter hands most rows to the gathered forms of TriangleRows.cpp, which add the same
// products in the same order; the plain scatter stays beside them for the rest.
#include <cstdint>
#include <new>

#include "surface/ResampleTables.h"
#include "surface/StrategySupport.h"
#include "surface/SurfaceBlitter.h"
#include "surface/TriangleRows.h"

namespace {

struct Accumulator {
    std::unique_ptr<ColorF[]> pixels;
    float weight = 0.0f;
    Accumulator* next = nullptr;   // free list
    Accumulator* owned = nullptr;  // every accumulator made, for the one clean-up
    bool unwritten = false;        // handed out without zeroing: its pixels are stale
};

// Owns every accumulator of one call; spent ones are recycled through the free list.
class AccumulatorPool {
public:
    // A lazy pool hands accumulators out unwritten; their users zero them (Zero) or read zeros
    // elsewhere instead.
    AccumulatorPool(size_t pixelsEach, bool lazy) : pixelCount(pixelsEach), lazyZero(lazy) {}
    AccumulatorPool(const AccumulatorPool&) = delete;
    AccumulatorPool& operator=(const AccumulatorPool&) = delete;
    ~AccumulatorPool() {
        while (all) {
            Accumulator* next = all->owned;
            delete all;
            all = next;
        }
    }

    // A zeroed (or, lazily, unwritten) accumulator, or null when memory runs out.
    Accumulator* Acquire() {
        Accumulator* acc = freeList;
        if (acc) {
            freeList = acc->next;
        } else {
            acc = new (std::nothrow) Accumulator;
            if (!acc) return nullptr;
            acc->owned = all;
            all = acc;
            acc->pixels.reset(new (std::nothrow) ColorF[pixelCount ? pixelCount : 1]);
            if (!acc->pixels) return nullptr;
        }
        acc->unwritten = true;
        if (!lazyZero) Zero(acc);
        acc->weight = 0.0f;
        acc->next = nullptr;
        return acc;
    }
    // Zeroes an unwritten accumulator; a written one stays as it is.
    void Zero(Accumulator* acc) const {
        if (!acc->unwritten) return;
        for (size_t i = 0; i < pixelCount; ++i) acc->pixels[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        acc->unwritten = false;
    }
    void Recycle(Accumulator* acc) {
        acc->next = freeList;
        freeList = acc;
    }

private:
    size_t pixelCount;
    bool lazyZero;
    Accumulator* all = nullptr;
    Accumulator* freeList = nullptr;
};

// Whether no destination index repeats within the entry (a wrapping axis shorter than the tent
// can meet one twice). lastSeen holds, per destination index, the last source index that met it
// (all ones before the first).
bool HasDistinctIndices(const WeightEntry& entry, uint32_t source, uint32_t* lastSeen) {
    bool distinct = true;
    for (uint32_t q = 0; q < entry.count; ++q) {
        uint32_t& seen = lastSeen[uint32_t(entry.Index(q))];
        if (seen == source) distinct = false;
        seen = source;
    }
    return distinct;
}

// acc += t * source, channel by channel.
inline void AddWeighted(ColorF* acc, float t, const ColorF& s) {
    acc->r = t * s.r + acc->r;
    acc->g = t * s.g + acc->g;
    acc->b = t * s.b + acc->b;
    acc->a = t * s.a + acc->a;
}

// The table of active accumulators, one slot per destination row or slice. A slot is null
// before its row receives weight, then holds the row's accumulator, and once the row has been
// encoded holds the finished marker: rounding can leave a tail weight just above the smallest kept
// weight for a row whose sum already counts as 1, and such a row must not start again from 0
// (it would be written a second time, nearly black, by the final flush).
struct ActiveTable {
    std::unique_ptr<Accumulator*[]> slots;
    uint32_t count = 0;
    Accumulator finishedMarker;

    Accumulator* Finished() { return &finishedMarker; }
    bool IsReceiving(uint32_t index) const {
        return slots[index] && slots[index] != &finishedMarker;
    }

    bool Allocate(uint32_t size) {
        slots.reset(new (std::nothrow) Accumulator*[size ? size : 1]);
        if (!slots) return false;
        for (uint32_t i = 0; i < size; ++i) slots[i] = nullptr;
        return true;
    }
    // Gives every destination index of the entry that is not finished an accumulator.
    bool Attach(const WeightEntry& entry, AccumulatorPool* pool) {
        for (uint32_t p = 0; p < entry.count; ++p) {
            Accumulator*& slot = slots[entry.Index(p)];
            if (slot) continue;  // receiving, or finished
            slot = pool->Acquire();
            if (!slot) return false;
            ++count;
        }
        return true;
    }
};

// The plain scatter of one source row: source column by source column, each into every receiving
// destination row of the entry, each of those at every destination column of the column's entry.
void ScatterRowPlain(const WeightTable& u, uint32_t width, const WeightEntry& entryY,
                     ActiveTable* active, const ColorF* row) {
    WeightCursor columns(u);
    for (uint32_t x = 0; x < width; ++x) {
        const WeightEntry entryX = columns.Next();
        for (uint32_t q = 0; q < entryY.count; ++q) {
            if (!active->IsReceiving(uint32_t(entryY.Index(q)))) continue;
            ColorF* acc = active->slots[entryY.Index(q)]->pixels.get();
            const float vr = entryY.Weight(q);
            for (uint32_t p = 0; p < entryX.count; ++p) {
                const float t = entryX.Weight(p) * vr;
                AddWeighted(&acc[entryX.Index(p)], t, row[x]);
            }
        }
    }
}

}  // namespace

HRESULT SurfaceBlitter::ResampleTriangle2D() {
    if (source->codecClass != CODEC_CLASS_COLOR || destination->codecClass != CODEC_CLASS_COLOR)
        return E_FAIL;
    if (source->depth != 1 || destination->depth != 1) return E_FAIL;
    // An empty destination has nothing to receive weight; it is served, as by the other filters.
    if (destination->width == 0 || destination->height == 0) return S_OK;

    const uint32_t dstWidth = destination->width;
    const WeightTable u =
        BuildTriangleWeights(source->width, dstWidth, Wraps(filter, FILTER_CLAMP_U));
    const WeightTable v =
        BuildTriangleWeights(source->height, destination->height, Wraps(filter, FILTER_CLAMP_V));
    // An empty source has no weights to give; otherwise a missing table is memory running out.
    if (source->width == 0 || source->height == 0) return E_FAIL;
    if (!u.words || !v.words) return E_OUTOFMEMORY;

    ActiveTable active;
    std::unique_ptr<ColorF[]> row(new (std::nothrow) ColorF[source->width]());
    if (!active.Allocate(destination->height) || !row) return E_OUTOFMEMORY;
    // The gather form serves every source row whose destination rows are distinct (each row's
    // sums are then independent of the others'); the plain scatter serves the rest, and
    // everything when plain loops are asked for.
    const bool fast = !plainLoops && HasFastTriangleRows();
    AccumulatorPool pool(dstWidth, fast);
    ColumnGather gather;
    std::unique_ptr<ColorF[]> zeroRow;
    std::unique_ptr<uint32_t[]> lastSeen;
    if (fast) {
        zeroRow.reset(new (std::nothrow) ColorF[dstWidth]());
        lastSeen.reset(new (std::nothrow) uint32_t[destination->height]);
        if (!zeroRow || !lastSeen || !BuildColumnGather(u, source->width, dstWidth, &gather)) {
            return E_OUTOFMEMORY;
        }
        for (uint32_t r = 0; r < destination->height; ++r) lastSeen[r] = UINT32_MAX;
    }

    WeightCursor rows(v);
    for (uint32_t y = 0; y < source->height; ++y) {
        const WeightEntry entryY = rows.Next();
        if (!active.Attach(entryY, &pool)) return E_OUTOFMEMORY;
        source->DecodeRow(y, 0, row.get());

        if (fast && HasDistinctIndices(entryY, y, lastSeen.get())) {
            // Receiving rows four at a time; a row that has received nothing starts from zeros.
            float weights[4];
            const ColorF* in[4];
            ColorF* out[4];
            uint32_t n = 0;
            for (uint32_t q = 0; q < entryY.count; ++q) {
                const uint32_t r = uint32_t(entryY.Index(q));
                if (!active.IsReceiving(r)) continue;
                Accumulator* acc = active.slots[r];
                weights[n] = entryY.Weight(q);
                in[n] = acc->unwritten ? zeroRow.get() : acc->pixels.get();
                out[n] = acc->pixels.get();
                acc->unwritten = false;
                if (++n == 4) {
                    AccumulateRowsFast(gather, dstWidth, row.get(), n, weights, in, out);
                    n = 0;
                }
            }
            if (n != 0) AccumulateRowsFast(gather, dstWidth, row.get(), n, weights, in, out);
        } else {
            for (uint32_t q = 0; q < entryY.count; ++q) {
                const uint32_t r = uint32_t(entryY.Index(q));
                if (active.IsReceiving(r)) pool.Zero(active.slots[r]);
            }
            ScatterRowPlain(u, source->width, entryY, &active, row.get());
        }

        for (uint32_t q = 0; q < entryY.count; ++q) {
            const uint32_t r = uint32_t(entryY.Index(q));
            // A wrapped row met twice in this entry may have been finished by its first pair.
            if (!active.IsReceiving(r)) continue;
            Accumulator* acc = active.slots[r];
            acc->weight = acc->weight + entryY.Weight(q);
            if (acc->weight + TRIANGLE_WEIGHT_EPSILON >= 1.0f) {
                pool.Zero(acc);  // a row that received nothing is written as zeros
                destination->EncodeRow(r, 0, acc->pixels.get());
                pool.Recycle(acc);
                active.slots[r] = active.Finished();
                --active.count;
            }
        }
    }

    // Rows whose weights never reached 1 are written as they stand.
    for (uint32_t r = 0; r < destination->height && active.count != 0; ++r) {
        if (!active.IsReceiving(r)) continue;
        pool.Zero(active.slots[r]);
        destination->EncodeRow(r, 0, active.slots[r]->pixels.get());
        active.slots[r] = active.Finished();
        --active.count;
    }
    return S_OK;
}

HRESULT SurfaceBlitter::ResampleTriangle3D() {
    if (source->codecClass != CODEC_CLASS_COLOR || destination->codecClass != CODEC_CLASS_COLOR)
        return E_FAIL;
    if (destination->width == 0 || destination->height == 0 || destination->depth == 0) return S_OK;

    const uint32_t dstWidth = destination->width;
    const uint32_t dstHeight = destination->height;
    const WeightTable u =
        BuildTriangleWeights(source->width, dstWidth, Wraps(filter, FILTER_CLAMP_U));
    const WeightTable v =
        BuildTriangleWeights(source->height, dstHeight, Wraps(filter, FILTER_CLAMP_V));
    const WeightTable w =
        BuildTriangleWeights(source->depth, destination->depth, Wraps(filter, FILTER_CLAMP_W));
    if (source->width == 0 || source->height == 0 || source->depth == 0) return E_FAIL;
    if (!u.words || !v.words || !w.words) return E_OUTOFMEMORY;

    size_t slicePixels;
    if (__builtin_mul_overflow(size_t(dstWidth), size_t(dstHeight), &slicePixels) ||
        slicePixels > SIZE_MAX / sizeof(ColorF)) {
        return E_OUTOFMEMORY;
    }
    ActiveTable active;
    std::unique_ptr<ColorF[]> row(new (std::nothrow) ColorF[source->width]());
    if (!active.Allocate(destination->depth) || !row) return E_OUTOFMEMORY;
    AccumulatorPool pool(slicePixels, false);

    WeightCursor slices(w);
    for (uint32_t z = 0; z < source->depth; ++z) {
        const WeightEntry entryZ = slices.Next();
        if (!active.Attach(entryZ, &pool)) return E_OUTOFMEMORY;

        WeightCursor rows(v);
        for (uint32_t y = 0; y < source->height; ++y) {
            const WeightEntry entryY = rows.Next();
            source->DecodeRow(y, z, row.get());
            WeightCursor columns(u);
            for (uint32_t x = 0; x < source->width; ++x) {
                const WeightEntry entryX = columns.Next();
                for (uint32_t s = 0; s < entryZ.count; ++s) {
                    if (!active.IsReceiving(uint32_t(entryZ.Index(s)))) continue;
                    ColorF* acc = active.slots[entryZ.Index(s)]->pixels.get();
                    const float wd = entryZ.Weight(s);
                    for (uint32_t q = 0; q < entryY.count; ++q) {
                        ColorF* accRow = acc + size_t(entryY.Index(q)) * dstWidth;
                        const float vr = entryY.Weight(q);
                        for (uint32_t p = 0; p < entryX.count; ++p) {
                            const float uw = entryX.Weight(p) * wd;
                            const float t = uw * vr;
                            AddWeighted(&accRow[entryX.Index(p)], t, row[x]);
                        }
                    }
                }
            }
        }

        for (uint32_t s = 0; s < entryZ.count; ++s) {
            const uint32_t d = uint32_t(entryZ.Index(s));
            if (!active.IsReceiving(d)) continue;
            Accumulator* acc = active.slots[d];
            acc->weight = acc->weight + entryZ.Weight(s);
            if (acc->weight + TRIANGLE_WEIGHT_EPSILON >= 1.0f) {
                for (uint32_t r = 0; r < dstHeight; ++r) {
                    destination->EncodeRow(r, d, acc->pixels.get() + size_t(r) * dstWidth);
                }
                pool.Recycle(acc);
                active.slots[d] = active.Finished();
                --active.count;
            }
        }
    }

    for (uint32_t d = 0; d < destination->depth && active.count != 0; ++d) {
        if (!active.IsReceiving(d)) continue;
        Accumulator* acc = active.slots[d];
        for (uint32_t r = 0; r < dstHeight; ++r) {
            destination->EncodeRow(r, d, acc->pixels.get() + size_t(r) * dstWidth);
        }
        active.slots[d] = active.Finished();
        --active.count;
    }
    return S_OK;
}
