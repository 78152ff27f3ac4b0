// surface/ResampleTables.h
// The per-axis tables of the separable filters: two taps per destination index for the linear
// filter, and for the triangle filter a packed table of (destination index, weight) pairs per
// source index. Both live for one strategy call.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

struct LinearTap {
    int32_t index0;
    float weight0;
    int32_t index1;
    float weight1;
};

// m taps for a source axis of n samples onto m; null when n is 0 or above INT32_MAX (no index
// could be taken) or memory runs out.
std::unique_ptr<LinearTap[]> BuildLinearTaps(uint32_t n, uint32_t m, bool wrap);

// Pairs heavier than this are kept; a row or slice is complete once its weights reach 1 within it.
constexpr float TRIANGLE_WEIGHT_EPSILON = 0.00001f;

// One source index's pairs inside a weight table: destination index, then weight bits.
struct WeightEntry {
    const uint32_t* words;  // 2 words per pair
    uint32_t count;

    int32_t Index(uint32_t pair) const { return int32_t(words[2 * pair]); }
    float Weight(uint32_t pair) const { return std::bit_cast<float>(words[2 * pair + 1]); }
};

// A packed block of 32-bit words: the total length in bytes, then for each source index an entry
// (its length in bytes, then its pairs). Made by BuildTriangleWeights.
struct WeightTable {
    std::unique_ptr<uint32_t[]> words;

    uint32_t TotalBytes() const { return words[0]; }
};

// Null table when n or m is 0, a size overflows or memory runs out.
WeightTable BuildTriangleWeights(uint32_t n, uint32_t m, bool wrap);

// Reads the entries of a table in source order.
class WeightCursor {
public:
    explicit WeightCursor(const WeightTable& table) : next(table.words.get() + 1) {}
    WeightEntry Next() {
        const uint32_t bytes = next[0];
        const WeightEntry entry{next + 1, (bytes / 4 - 1) / 2};
        next += bytes / 4;
        return entry;
    }

private:
    const uint32_t* next;
};
