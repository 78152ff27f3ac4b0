// tests/surface/ResampleTablesTest.cpp
// Tap and weight tables of the linear and triangle filters, value by value.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "surface/ResampleTables.h"

namespace {

using Pairs = std::vector<std::pair<int32_t, float>>;

// Unrolls the packed table into one list per source pixel, each holding pairs of destination index
// and weight. The cursor is read in source order, one Next for each of the n pixels. A null table
// gives an empty result, which the callers see as a mismatch or as sums that stay 0.
std::vector<Pairs> Entries(uint32_t n, uint32_t m, bool wrap) {
    const WeightTable table = BuildTriangleWeights(n, m, wrap);
    std::vector<Pairs> entries;
    if (!table.words) return entries;
    WeightCursor cursor(table);
    for (uint32_t i = 0; i < n; ++i) {
        const WeightEntry entry = cursor.Next();
        Pairs pairs;
        for (uint32_t p = 0; p < entry.count; ++p)
            pairs.push_back({entry.Index(p), entry.Weight(p)});
        entries.push_back(pairs);
    }
    return entries;
}

}  // namespace

TEST(TriangleWeights, MatchTheTentAreas) {
    // Each inner list belongs to one source pixel, and the weights that reach one destination
    // pixel add up to 1: in 4 onto 2 clamped, destination 0 gets 0.5 + 0.4375 + 0.0625.
    const struct {
        const char* why;
        uint32_t n, m;
        bool wrap;
        std::vector<Pairs> expected;
    } cases[] = {
        {"4 onto 2, clamped",
         4,
         2,
         false,
         {{{0, 0.5f}}, {{0, 0.4375f}, {1, 0.0625f}}, {{0, 0.0625f}, {1, 0.4375f}}, {{1, 0.5f}}}},
        {"4 onto 2, wrapping: the outer halves fall on the opposite end",
         4,
         2,
         true,
         {{{1, 0.0625f}, {0, 0.4375f}},
          {{0, 0.4375f}, {1, 0.0625f}},
          {{0, 0.0625f}, {1, 0.4375f}},
          {{1, 0.4375f}, {0, 0.0625f}}}},
        {"2 onto 4, clamped",
         2,
         4,
         false,
         {{{0, 1.0f}, {1, 0.75f}, {2, 0.25f}}, {{1, 0.25f}, {2, 0.75f}, {3, 1.0f}}}},
        {"an unchanged axis is still filtered",
         5,
         5,
         false,
         {{{0, 0.875f}, {1, 0.125f}},
          {{0, 0.125f}, {1, 0.75f}, {2, 0.125f}},
          {{1, 0.125f}, {2, 0.75f}, {3, 0.125f}},
          {{2, 0.125f}, {3, 0.75f}, {4, 0.125f}},
          {{3, 0.125f}, {4, 0.875f}}}},
        {"one pixel onto three covers all three", 1, 3, false, {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Exact float comparison works because the expected weights are sums of powers of two,
        // such as 0.4375 = 7/16. The order of the pairs counts too: the first wrapping entry lists
        // index 1 before index 0.
        EXPECT_EQ(c.expected, Entries(c.n, c.m, c.wrap));
    }
}

TEST(TriangleWeights, EveryDestinationPixelReceivesWeightOne) {
    const uint32_t sizes[] = {1, 2, 3, 4, 5, 7, 16, 17, 100};
    for (bool wrap : {false, true}) {
        for (uint32_t n : sizes) {
            for (uint32_t m : sizes) {
                // The table is grouped by source pixel, so the total of a destination pixel has to
                // be gathered across all entries.
                std::vector<float> sums(m, 0.0f);
                for (const Pairs& entry : Entries(n, m, wrap)) {
                    for (const auto& [index, weight] : entry) {
                        // These two must stop the test, since a bad index would write outside sums
                        // two lines further down.
                        ASSERT_GE(index, 0);
                        ASSERT_LT(index, int32_t(m));
                        EXPECT_GT(weight, TRIANGLE_WEIGHT_EPSILON);
                        sums[index] += weight;
                    }
                }
                for (uint32_t k = 0; k < m; ++k) {
                    EXPECT_NEAR(1.0f, sums[k], 1e-4f) << n << " onto " << m << " wrap " << wrap;
                }
            }
        }
    }
}

TEST(TriangleWeights, EmptyAxesGiveNoTable) {
    EXPECT_FALSE(BuildTriangleWeights(0, 4, false).words);
    EXPECT_FALSE(BuildTriangleWeights(4, 0, true).words);
}

TEST(LinearTaps, SampleAtTheTopLeftCorner) {
    // The taps fit the position i * n / m - 0.5, split into floor and fraction. For 2 onto 4,
    // pixel 0 lies at -0.5: index -1 becomes 0 when clamped and 1 when wrapping, and both weights
    // are 0.5.
    const struct {
        const char* why;
        uint32_t n, m;
        bool wrap;
        std::vector<LinearTap> expected;
    } cases[] = {
        {"2 onto 4, clamped",
         2,
         4,
         false,
         {{0, 0.5f, 0, 0.5f}, {0, 1.0f, 1, 0.0f}, {0, 0.5f, 1, 0.5f}, {1, 1.0f, 1, 0.0f}}},
        {"2 onto 4, wrapping: the first pixel mixes the last and the first",
         2,
         4,
         true,
         {{1, 0.5f, 0, 0.5f}, {0, 1.0f, 1, 0.0f}, {0, 0.5f, 1, 0.5f}, {1, 1.0f, 0, 0.0f}}},
        {"4 onto 2, clamped: source 3 is not used",
         4,
         2,
         false,
         {{0, 0.5f, 0, 0.5f}, {1, 0.5f, 2, 0.5f}}},
        {"4 onto 2, wrapping", 4, 2, true, {{3, 0.5f, 0, 0.5f}, {1, 0.5f, 2, 0.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto taps = BuildLinearTaps(c.n, c.m, c.wrap);
        ASSERT_TRUE(taps);
        for (uint32_t i = 0; i < c.m; ++i) {
            SCOPED_TRACE(i);
            // An index is compared even where its weight is 0: pixel 3 of 2 onto 4 names index 1
            // clamped but 0 wrapping.
            EXPECT_EQ(c.expected[i].index0, taps[i].index0);
            EXPECT_EQ(c.expected[i].weight0, taps[i].weight0);
            EXPECT_EQ(c.expected[i].index1, taps[i].index1);
            EXPECT_EQ(c.expected[i].weight1, taps[i].weight1);
        }
    }
}
