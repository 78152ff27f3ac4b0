// surface/TriangleResample.cpp
// The triangle (tent) filters. The source is streamed: each source row is decoded once and
// scattered into accumulators for the destination rows (or slices) it feeds; a destination row is
// encoded as soon as its weight reaches 1, and its accumulator goes to a free list for reuse. The
// surface filter adds each source row through the row form chosen once per call (TriangleRows.h):
// the plain scatter, or a gathered form adding the same products in the same order.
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
    bool fresh = true;             // has received nothing: its pixels are stale, read as zeros
};

// Owns every accumulator of one call; spent ones are recycled through the free list.
class AccumulatorPool {
public:
    explicit AccumulatorPool(size_t pixelsEach) : pixelCount(pixelsEach) {}
    AccumulatorPool(const AccumulatorPool&) = delete;
    AccumulatorPool& operator=(const AccumulatorPool&) = delete;
    ~AccumulatorPool() {
        while (all) {
            Accumulator* next = all->owned;
            delete all;
            all = next;
        }
    }

    // A fresh accumulator, or null when memory runs out.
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
        acc->fresh = true;
        acc->weight = 0.0f;
        acc->next = nullptr;
        return acc;
    }
    // Zeroes a fresh accumulator, for a user that adds into it directly.
    void Zero(Accumulator* acc) const {
        if (!acc->fresh) return;
        for (size_t i = 0; i < pixelCount; ++i) acc->pixels[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        acc->fresh = false;
    }
    void Recycle(Accumulator* acc) {
        acc->next = freeList;
        freeList = acc;
    }

private:
    size_t pixelCount;
    Accumulator* all = nullptr;
    Accumulator* freeList = nullptr;
};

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
    uint32_t size = 0;
    uint32_t count = 0;
    Accumulator finishedMarker;

    bool IsReceiving(uint32_t index) const {
        return slots[index] && slots[index] != &finishedMarker;
    }

    bool Allocate(uint32_t length) {
        slots.reset(new (std::nothrow) Accumulator*[length ? length : 1]);
        if (!slots) return false;
        size = length;
        for (uint32_t i = 0; i < length; ++i) slots[i] = nullptr;
        return true;
    }
    // Gives every destination index of the entry that is not finished an accumulator, fresh.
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
    // Adds the entry's weights to its receiving indices and hands each that reaches 1 to
    // encode(index, accumulator), then recycles it. An index met twice in the entry (a wrapped
    // axis) may have been finished by its first pair.
    template <typename Encode>
    void FinishReached(const WeightEntry& entry, AccumulatorPool* pool, Encode encode) {
        for (uint32_t q = 0; q < entry.count; ++q) {
            const uint32_t index = uint32_t(entry.Index(q));
            if (!IsReceiving(index)) continue;
            Accumulator* acc = slots[index];
            acc->weight = acc->weight + entry.Weight(q);
            if (acc->weight + TRIANGLE_WEIGHT_EPSILON >= 1.0f) {
                encode(index, *acc);
                pool->Recycle(acc);
                Finish(index);
            }
        }
    }
    // Hands every index still receiving to encode: its weights never reached 1, and it is
    // written as it stands.
    template <typename Encode>
    void FinishRest(Encode encode) {
        for (uint32_t index = 0; index < size && count != 0; ++index) {
            if (!IsReceiving(index)) continue;
            encode(index, *slots[index]);
            Finish(index);
        }
    }

private:
    void Finish(uint32_t index) {
        slots[index] = &finishedMarker;
        --count;
    }
};

// The most pairs of any entry of a table of n entries onto m indices, and whether an entry names
// one index twice (a wrapping axis shorter than the tent can); false when memory runs out.
struct EntryShape {
    uint32_t mostPairs = 0;
    bool repeatsIndex = false;
};
bool DescribeEntries(const WeightTable& table, uint32_t n, uint32_t m, EntryShape* shape) {
    // The last entry that met each index, all ones before the first.
    std::unique_ptr<uint32_t[]> lastSeen(new (std::nothrow) uint32_t[m ? m : 1]);
    if (!lastSeen) return false;
    for (uint32_t i = 0; i < m; ++i) lastSeen[i] = UINT32_MAX;
    WeightCursor entries(table);
    for (uint32_t e = 0; e < n; ++e) {
        const WeightEntry entry = entries.Next();
        if (entry.count > shape->mostPairs) shape->mostPairs = entry.count;
        for (uint32_t q = 0; q < entry.count; ++q) {
            uint32_t& seen = lastSeen[uint32_t(entry.Index(q))];
            if (seen == e) shape->repeatsIndex = true;
            seen = e;
        }
    }
    return true;
}

// The destination rows one source row feeds, as the row forms take them: each receiving row's
// vertical weight, what it adds to (zeros for a fresh row) and its accumulator, in entry order.
struct Receivers {
    std::unique_ptr<float[]> weights;
    std::unique_ptr<const ColorF*[]> in;
    std::unique_ptr<ColorF*[]> out;
    std::unique_ptr<ColorF[]> zeros;
    uint32_t count = 0;

    bool Allocate(uint32_t capacity, uint32_t width) {
        weights.reset(new (std::nothrow) float[capacity ? capacity : 1]);
        in.reset(new (std::nothrow) const ColorF*[capacity ? capacity : 1]);
        out.reset(new (std::nothrow) ColorF*[capacity ? capacity : 1]);
        zeros.reset(new (std::nothrow) ColorF[width ? width : 1]());
        return weights && in && out && zeros;
    }
    // Every row collected has received from here on.
    void Collect(const WeightEntry& entry, const ActiveTable& active) {
        count = 0;
        for (uint32_t q = 0; q < entry.count; ++q) {
            const uint32_t r = uint32_t(entry.Index(q));
            if (!active.IsReceiving(r)) continue;
            Accumulator* acc = active.slots[r];
            weights[count] = entry.Weight(q);
            in[count] = acc->fresh ? zeros.get() : acc->pixels.get();
            out[count] = acc->pixels.get();
            acc->fresh = false;
            ++count;
        }
    }
};

// One source row of slice entryZ's slices, the plain scatter: source column by source column,
// each into every receiving slice, each of its rows of entryY, each of their columns of the
// column's entry, with t = (wx * wd) * vr.
void ScatterRowIntoSlices(const WeightTable& u, uint32_t sourceWidth, uint32_t destinationWidth,
                          const WeightEntry& entryZ, const WeightEntry& entryY,
                          const ActiveTable& active, const ColorF* row) {
    WeightCursor columns(u);
    for (uint32_t x = 0; x < sourceWidth; ++x) {
        const WeightEntry entryX = columns.Next();
        for (uint32_t s = 0; s < entryZ.count; ++s) {
            if (!active.IsReceiving(uint32_t(entryZ.Index(s)))) continue;
            ColorF* acc = active.slots[entryZ.Index(s)]->pixels.get();
            const float wd = entryZ.Weight(s);
            for (uint32_t q = 0; q < entryY.count; ++q) {
                ColorF* accRow = acc + size_t(entryY.Index(q)) * destinationWidth;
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

    // The gathered forms need each source row's destination rows distinct; the scatter takes
    // any table.
    EntryShape shape;
    if (!DescribeEntries(v, source->height, destination->height, &shape)) return E_OUTOFMEMORY;
    const TriangleRowsForm addRows =
        AllowsFastForms() && !shape.repeatsIndex ? ChooseTriangleRows() : &AddRowsScatter;
    TriangleAcross across;
    if (!BuildTriangleAcross(u, source->width, dstWidth, addRows, &across)) return E_OUTOFMEMORY;

    ActiveTable active;
    AccumulatorPool pool(dstWidth);
    Receivers receivers;
    std::unique_ptr<ColorF[]> row(new (std::nothrow) ColorF[source->width]());
    if (!active.Allocate(destination->height) || !receivers.Allocate(shape.mostPairs, dstWidth) ||
        !row)
        return E_OUTOFMEMORY;
    const auto encode = [&](uint32_t r, const Accumulator& acc) {
        destination->EncodeRow(r, 0, acc.pixels.get());
    };

    WeightCursor rows(v);
    for (uint32_t y = 0; y < source->height; ++y) {
        const WeightEntry entryY = rows.Next();
        if (!active.Attach(entryY, &pool)) return E_OUTOFMEMORY;
        source->DecodeRow(y, 0, row.get());
        receivers.Collect(entryY, active);
        addRows(across, row.get(), receivers.count, receivers.weights.get(), receivers.in.get(),
                receivers.out.get());
        active.FinishReached(entryY, &pool, encode);
    }
    active.FinishRest(encode);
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
    AccumulatorPool pool(slicePixels);
    const auto encode = [&](uint32_t d, const Accumulator& acc) {
        for (uint32_t r = 0; r < dstHeight; ++r) {
            destination->EncodeRow(r, d, acc.pixels.get() + size_t(r) * dstWidth);
        }
    };

    WeightCursor slices(w);
    for (uint32_t z = 0; z < source->depth; ++z) {
        const WeightEntry entryZ = slices.Next();
        if (!active.Attach(entryZ, &pool)) return E_OUTOFMEMORY;
        for (uint32_t s = 0; s < entryZ.count; ++s) {
            const uint32_t d = uint32_t(entryZ.Index(s));
            if (active.IsReceiving(d)) pool.Zero(active.slots[d]);
        }
        WeightCursor rows(v);
        for (uint32_t y = 0; y < source->height; ++y) {
            const WeightEntry entryY = rows.Next();
            source->DecodeRow(y, z, row.get());
            ScatterRowIntoSlices(u, source->width, dstWidth, entryZ, entryY, active, row.get());
        }
        active.FinishReached(entryZ, &pool, encode);
    }
    active.FinishRest(encode);
    return S_OK;
}
