// tests/gfx/RasteriseTest.cpp
// The rasteriser stage on its own: triangles that share edges cover every pixel exactly once,
// whatever their winding, and nothing lands outside the target.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/soft/Rasterise.h"

namespace {

// Counts how often each pixel is drawn; anything outside the target is a failure.
class CoverageSink final : public soft::SpanSink {
public:
    CoverageSink(uint32_t w, uint32_t h) : width(w), height(h), counts(size_t(w) * h) {}
    void DrawSpan(const soft::AttributePlanes&, const soft::Span& span) override {
        if (span.y >= height || span.xEnd > width || span.xBegin >= span.xEnd) {
            ++outside;
            return;
        }
        for (uint32_t x = span.xBegin; x < span.xEnd; ++x) ++counts[size_t(span.y) * width + x];
    }
    uint32_t width, height;
    std::vector<uint32_t> counts;
    uint32_t outside = 0;
};

soft::ScreenVertex At(float x, float y) {
    soft::ScreenVertex v = {};
    v.x = x;
    v.y = y;
    v.attr[soft::ATTR_INV_W] = 1.0f;
    return v;
}

}  // namespace

TEST(Rasterise, AJitteredMeshCoversEveryPixelOnce) {
    // A grid reaching past every side of a 40 x 30 target, its inner points moved by random
    // fractions of a pixel (small enough that every cell stays convex), each cell cut along a
    // random diagonal, each triangle wound at random.
    constexpr uint32_t W = 40, H = 30, N = 9;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> jitter(-0.9f, 0.9f);
        std::vector<soft::ScreenVertex> grid;
        for (uint32_t j = 0; j <= N; ++j) {
            for (uint32_t i = 0; i <= N; ++i) {
                float x = -6.0f + i * (W + 12.0f) / N, y = -5.0f + j * (H + 10.0f) / N;
                if (i > 0 && i < N) x += jitter(random);
                if (j > 0 && j < N) y += jitter(random);
                grid.push_back(At(x, y));
            }
        }
        CoverageSink sink(W, H);
        for (uint32_t j = 0; j < N; ++j) {
            for (uint32_t i = 0; i < N; ++i) {
                const auto& a = grid[j * (N + 1) + i];
                const auto& b = grid[j * (N + 1) + i + 1];
                const auto& c = grid[(j + 1) * (N + 1) + i];
                const auto& d = grid[(j + 1) * (N + 1) + i + 1];
                soft::ScreenTriangle t1, t2;
                if (random() & 1) {
                    t1 = {{a, b, d}};
                    t2 = {{a, d, c}};
                } else {
                    t1 = {{a, b, c}};
                    t2 = {{b, d, c}};
                }
                if (random() & 1) std::swap(t1.v[1], t1.v[2]);
                if (random() & 1) std::swap(t2.v[1], t2.v[2]);
                soft::RasteriseTriangle(t1, D3DCULL_NONE, W, H, sink);
                soft::RasteriseTriangle(t2, D3DCULL_NONE, W, H, sink);
            }
        }
        EXPECT_EQ(0u, sink.outside);
        for (uint32_t y = 0; y < H; ++y) {
            for (uint32_t x = 0; x < W; ++x) {
                ASSERT_EQ(1u, sink.counts[size_t(y) * W + x]) << x << "," << y;
            }
        }
    }
}

TEST(Rasterise, AFanOfThinTrianglesCoversItsSquareOnce) {
    // Sixty-four slivers around a centre on a pixel corner and edges through pixel centres.
    constexpr uint32_t W = 16, H = 16;
    std::vector<soft::ScreenVertex> rim;
    for (uint32_t i = 0; i < 16; ++i) rim.push_back(At(0.5f + i * 0.9375f, 0.5f));
    for (uint32_t i = 0; i < 16; ++i) rim.push_back(At(15.5f, 0.5f + i * 0.9375f));
    for (uint32_t i = 0; i < 16; ++i) rim.push_back(At(15.5f - i * 0.9375f, 15.5f));
    for (uint32_t i = 0; i < 16; ++i) rim.push_back(At(0.5f, 15.5f - i * 0.9375f));
    CoverageSink sink(W, H);
    const soft::ScreenVertex centre = At(8.0f, 8.0f);
    for (size_t i = 0; i < rim.size(); ++i) {
        const soft::ScreenTriangle t = {{centre, rim[i], rim[(i + 1) % rim.size()]}};
        soft::RasteriseTriangle(t, D3DCULL_NONE, W, H, sink);
    }
    // Pixel centres on the square's top and left edges belong to it; those on the bottom and
    // right edges (x or y = 15.5) to the neighbours beyond.
    for (uint32_t y = 0; y < H; ++y) {
        for (uint32_t x = 0; x < W; ++x) {
            const uint32_t expected = x < 15 && y < 15 ? 1 : 0;
            ASSERT_EQ(expected, sink.counts[size_t(y) * W + x]) << x << "," << y;
        }
    }
}

TEST(Rasterise, DegenerateAndNonFiniteTrianglesDrawNothing) {
    CoverageSink sink(8, 8);
    const float inf = std::numeric_limits<float>::infinity();
    const soft::ScreenTriangle cases[] = {
        {{At(1, 1), At(5, 5), At(3, 3)}},      // on one line
        {{At(1, 1), At(1, 1), At(6, 2)}},      // two corners equal
        {{At(inf, 1), At(5, 5), At(1, 7)}},    // infinite
        {{At(1e30f, 1), At(5, 5), At(1, 7)}},  // far beyond any target
    };
    for (const auto& t : cases) soft::RasteriseTriangle(t, D3DCULL_NONE, 8, 8, sink);
    for (uint32_t c : sink.counts) EXPECT_EQ(0u, c);
    EXPECT_EQ(0u, sink.outside);
}
