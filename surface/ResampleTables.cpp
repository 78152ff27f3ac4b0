// surface/ResampleTables.cpp
// Tap and weight tables of the linear and triangle filters, in single precision in the order the
// filters define them.
#include "surface/ResampleTables.h"

#include <climits>
#include <cmath>
#include <new>

std::unique_ptr<LinearTap[]> BuildLinearTaps(uint32_t n, uint32_t m, bool wrap) {
    std::unique_ptr<LinearTap[]> taps;
    if (n == 0 || n > uint32_t(INT32_MAX)) return taps;  // indices must fit a tap's 32-bit field
    taps.reset(new (std::nothrow) LinearTap[m ? m : 1]);
    if (!taps) return taps;
    const float scale = float(n) / float(m);
    for (uint32_t i = 0; i < m; ++i) {
        // The sample sits at the destination pixel's top-left corner; x never falls below -0.5,
        // so one wrap suffices.
        const float position = float(i) * scale;
        const float x = position - 0.5f;
        const float f = std::floor(x);
        // On axes of 2^23 samples and more, rounding can carry i * scale up to n; the last
        // sample is then the nearest one inside the row.
        const int64_t jWide = int64_t(f);
        const int32_t j = int32_t(jWide < int64_t(n) ? jWide : int64_t(n) - 1);
        LinearTap& tap = taps[i];
        tap.index0 = j >= 0 ? j : (wrap ? int32_t(n - 1) : 0);
        tap.index1 = int64_t(j) + 1 < int64_t(n) ? j + 1 : (wrap ? 0 : int32_t(n - 1));
        const float fraction = x - f;
        tap.weight0 = 1.0f - fraction;
        tap.weight1 = 1.0f - tap.weight0;
    }
    return taps;
}

namespace {

// Appends pairs to one entry; capacity was sized for the worst case, and a pair beyond it is a
// broken invariant, reported rather than written.
class EntryWriter {
public:
    EntryWriter(uint32_t* entry, uint32_t capacityPairs) : start(entry), limit(capacityPairs) {}
    bool Append(int32_t index, float weight) {
        if (count == limit) return false;
        start[1 + 2 * count] = uint32_t(index);
        start[2 + 2 * count] = std::bit_cast<uint32_t>(weight);
        ++count;
        return true;
    }
    // Writes the length word; returns the words used.
    uint32_t Close() {
        const uint32_t words = 1 + 2 * count;
        start[0] = words * 4;
        return words;
    }

private:
    uint32_t* start;
    uint32_t limit;
    uint32_t count = 0;
};

struct PendingPair {
    int32_t index = 0;
    float weight = 0.0f;
};

// One half of source pixel i's tent (s = 0 rising, 1 falling) over the destination axis.
bool AddHalfTent(uint32_t i, uint32_t s, uint32_t n, uint32_t m, bool wrap, float scale, float h,
                 PendingPair* pending, EntryWriter* entry) {
    const float f = float(i + s) - 0.5f;
    float start = f * scale;
    float end = start + scale;
    if (!wrap) {
        start = std::fmax(start, 0.0f);
        end = std::fmin(end, float(m));
    }
    for (int64_t k = int64_t(std::floor(start)); float(k) < end; ++k) {
        const int64_t u = k < 0 ? k + m : (k < int64_t(m) ? k : k - m);
        if (u != pending->index) {
            if (pending->weight > TRIANGLE_WEIGHT_EPSILON &&
                !entry->Append(pending->index, pending->weight)) {
                return false;
            }
            *pending = {int32_t(u), 0.0f};
        }
        const float lo = std::fmax(float(k), start);
        const float hi = std::fmin(float(k + 1), end);
        float a;
        if (!wrap && f < 0.0f) {
            a = 1.0f;  // the rising half of the first pixel is flat up to the edge
        } else if (!wrap && f + 1.0f >= float(n)) {
            a = 0.0f;  // and so is the falling half of the last one
        } else {
            const float sum = hi + lo;
            const float middle = sum * h;
            a = middle - f;
        }
        if (s == 1) a = 1.0f - a;
        const float width = hi - lo;
        const float area = width * a;
        pending->weight = pending->weight + area;
    }
    return true;
}

}  // namespace

WeightTable BuildTriangleWeights(uint32_t n, uint32_t m, bool wrap) {
    WeightTable table;
    if (n == 0 || m == 0) return table;
    const float scale = float(m) / float(n);
    const float h = 0.5f / scale;

    // Each half covers at most ceil(scale) + 1 destination pixels, so an entry never holds more
    // than 2 (ceil(scale) + 2) pairs; a wrapping axis may meet an index twice.
    const uint64_t capacityPairs = 2 * (uint64_t(std::ceil(double(m) / double(n))) + 2) + 2;
    const uint64_t entryWords = 1 + 2 * capacityPairs;
    const uint64_t totalWords = 1 + uint64_t(n) * entryWords;
    if (totalWords > 0xFFFFFFFFu / 4) return table;  // the length word counts bytes in 32 bits
    table.words.reset(new (std::nothrow) uint32_t[totalWords]);
    if (!table.words) return table;

    uint32_t used = 1;
    PendingPair pending;
    for (uint32_t i = 0; i < n; ++i) {
        EntryWriter entry(table.words.get() + used, uint32_t(capacityPairs));
        for (uint32_t s = 0; s < 2; ++s) {
            if (!AddHalfTent(i, s, n, m, wrap, scale, h, &pending, &entry)) {
                table.words.reset();
                return table;
            }
        }
        if (pending.weight > TRIANGLE_WEIGHT_EPSILON &&
            !entry.Append(pending.index, pending.weight)) {
            table.words.reset();
            return table;
        }
        pending.weight = 0.0f;
        used += entry.Close();
    }
    table.words[0] = used * 4;
    return table;
}
