// tests/surface/StrategyProbeTest.cpp
// The resampling strategies driven directly on probe codecs: the source decodes pixel (x, y, z)
// as the floats (x, y, z, 1) and logs each decode, the destination keeps what it is given. This
// shows which source pixels and rows each destination pixel takes, and how often rows are read.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "surface/SurfaceBlitter.h"
#include "tests/support/FailingAllocator.h"
#include "tests/surface/ProbeCodec.h"

namespace {

// Shared by all regions that ProbeRegion makes, so that the pixel pointer is non-null whatever the
// size of the box.
uint8_t g_dummyPixels[4];

// The box starts at the origin and covers the whole region, in the order left, top, right, bottom,
// front, back. A size of 0 is passed on as an empty box, which EmptyBoxesDivideByNothing relies
// on.
PixelRegion ProbeRegion(D3DFORMAT format, uint32_t w, uint32_t h, uint32_t d) {
    PixelRegion r = {};
    r.pixels = g_dummyPixels;  // never dereferenced: the probes keep their own pixels
    r.format = format;
    r.box = {0, 0, w, h, 0, d};
    r.bounds = r.box;
    return r;
}

// A source whose pixel (x, y, z) is (x, y, z, 1).
ProbeCodec* ProbeSource(uint32_t w, uint32_t h, uint32_t d, CodecClass cls = CODEC_CLASS_COLOR) {
    auto* probe = new ProbeCodec(ProbeRegion(D3DFMT_A8R8G8B8, w, h, d), 32, cls);
    probe->Fill([](uint32_t x, uint32_t y, uint32_t z) {
        // Whole numbers up to 2^24 are exact in a float, so even column 70000 can be compared with
        // EXPECT_EQ.
        return ColorF{float(x), float(y), float(z), 1.0f};
    });
    return probe;
}

// A destination whose pixels are -1 until written.
ProbeCodec* ProbeDestination(uint32_t w, uint32_t h, uint32_t d,
                             CodecClass cls = CODEC_CLASS_COLOR) {
    // Coordinates and their averages are never negative, so a pixel that was skipped stands out as
    // -1.
    return new ProbeCodec(ProbeRegion(D3DFMT_X8R8G8B8, w, h, d), 32, cls,
                          ColorF{-1.0f, -1.0f, -1.0f, -1.0f});
}

// Ties a blitter to a pair of probes. The codecs are handed to the blitter's smart pointers, while
// src and dst remain as plain pointers for reading the results, so they must not be used after the
// blitter is gone or its codecs are replaced.
struct Probe {
    SurfaceBlitter blitter;
    ProbeCodec* src;
    ProbeCodec* dst;
    Probe(uint32_t sw, uint32_t sh, uint32_t sd, uint32_t dw, uint32_t dh, uint32_t dd,
          uint32_t filter) {
        src = ProbeSource(sw, sh, sd);
        dst = ProbeDestination(dw, dh, dd);
        blitter.source.reset(src);
        blitter.destination.reset(dst);
        blitter.filter = filter;
    }
};

TEST(ResamplePoint, ColumnsTakeFloorOfFixedPointSteps) {
    // Column i comes from (i * step) >> 16. For 8 to 3 the step is 524288 / 3 = 174762, so i = 1
    // gives 2 and i = 2 gives 349524 >> 16 = 5.
    const struct {
        const char* why;
        uint32_t sourceWidth, destinationWidth;
        std::vector<float> columns;
    } cases[] = {
        {"4 to 8 repeats each column twice", 4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {"8 to 3 steps by (8 << 16) / 3 rounded down", 8, 3, {0, 2, 5}},
        {"5 to 5 is the identity", 5, 5, {0, 1, 2, 3, 4}},
        {"7 to 1 takes column 0, no centring", 7, 1, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Probe p(c.sourceWidth, 1, 1, c.destinationWidth, 1, 1, FILTER_POINT);
        ASSERT_EQ(S_OK, p.blitter.ResamplePoint());
        for (uint32_t i = 0; i < c.destinationWidth; ++i)
            EXPECT_EQ(c.columns[i], p.dst->At(i, 0).r);
    }
}

TEST(ResamplePoint, EachUsedSourceRowIsDecodedOncePerSlice) {
    // Height 3 to 2 takes rows 0 and 1; 2 to 5 repeats rows and decodes each once.
    Probe down(1, 3, 1, 1, 2, 1, FILTER_POINT);
    ASSERT_EQ(S_OK, down.blitter.ResamplePoint());
    // A logged decode is a pair of row and slice, in that order. Here the step is (3 << 16) / 2 =
    // 98304, so destination row 1 takes source row 98304 >> 16 = 1 and row 2 is not read at all.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}}), down.src->decodes);
    EXPECT_EQ(0.0f, down.dst->At(0, 0).g);
    EXPECT_EQ(1.0f, down.dst->At(0, 1).g);

    Probe up(1, 2, 2, 1, 5, 3, FILTER_POINT);
    ASSERT_EQ(S_OK, up.blitter.ResamplePoint());
    // Slice steps (2 << 16) / 3: slices 0, 0, 1; the row cache is forgotten at each slice.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {1, 0}, {0, 0},
                                                                 {1, 0}, {0, 1}, {1, 1}};
    // Destination slices 0 and 1 both come from source slice 0, yet its two rows are decoded again
    // for the second of them. Within a slice, five destination rows cost only two decodes.
    EXPECT_EQ(expected, up.src->decodes);
    const float rows[5] = {0, 0, 0, 1, 1};  // (2 << 16) / 5 = 26214: rows 0, 0, 0, 1, 1
    // Destination slice 2 is checked because it is the one that reaches source slice 1: 2 * 43690
    // = 87380, and 87380 >> 16 = 1.
    for (uint32_t j = 0; j < 5; ++j) EXPECT_EQ(rows[j], up.dst->At(0, j, 2).g);
    EXPECT_EQ(1.0f, up.dst->At(0, 0, 2).b);
    // Encoding is not shared as decoding is: 5 rows in each of 3 slices are written one by one,
    // repeated rows included.
    EXPECT_EQ(15, up.dst->encodes);
}

TEST(ResamplePoint, SourcesWiderThan16BitsStayInsideAndSampleNearest) {
    // (70000 << 16) overflows 32 bits; positions are kept wide enough to stay right.
    Probe p(70000, 1, 1, 2, 1, 1, FILTER_POINT);
    ASSERT_EQ(S_OK, p.blitter.ResamplePoint());
    EXPECT_EQ(0.0f, p.dst->At(0, 0).r);
    // The step is 4587520000 / 2 = 2293760000, and shifting it right by 16 gives 35000. With the
    // product cut to 32 bits the step would be 146276352 and the column 2232, which still lies
    // inside the source, so only the value reveals the error.
    EXPECT_EQ(35000.0f, p.dst->At(1, 0).r);
}

TEST(ResamplePoint, EmptyBoxesDivideByNothing) {
    // The step divides by the destination size, so an empty destination has to be caught before
    // that division. It counts as success because no pixel is owed, whereas an empty source cannot
    // fill the pixels that are asked for.
    const struct {
        const char* why;
        uint32_t sw, sh, sd, dw, dh, dd;
        HRESULT expected;
    } cases[] = {
        {"empty destination width: nothing to write", 4, 4, 1, 0, 4, 1, S_OK},
        {"empty destination height", 4, 4, 1, 4, 0, 1, S_OK},
        {"empty destination depth", 4, 4, 1, 4, 4, 0, S_OK},
        {"empty source width, nothing to take", 0, 4, 1, 4, 4, 1, E_FAIL},
        {"empty source height", 4, 0, 1, 4, 4, 1, E_FAIL},
        {"empty source depth", 4, 4, 0, 4, 4, 1, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Probe p(c.sw, c.sh, c.sd, c.dw, c.dh, c.dd, FILTER_POINT);
        EXPECT_EQ(c.expected, p.blitter.ResamplePoint());
        // In both outcomes the strategy must return before it touches a codec, so the logs of both
        // probes stay empty.
        EXPECT_TRUE(p.src->decodes.empty());
        EXPECT_EQ(0, p.dst->encodes);
    }
}

TEST(ResamplePoint, DeclinesOtherFilterTypes) {
    for (uint32_t type : {FILTER_NONE, FILTER_LINEAR, FILTER_TRIANGLE, FILTER_BOX}) {
        // The filter word carries flags beside the type. Adding dithering shows that the choice
        // rests on the type and that a flag does not turn another type into a point filter.
        Probe p(4, 4, 1, 2, 2, 1, type | FILTER_DITHER);
        EXPECT_EQ(E_FAIL, p.blitter.ResamplePoint());
        EXPECT_EQ(0, p.dst->encodes);
    }
}

TEST(BoxReduce2D, FloatPathAveragesTheTopLeftOfOddSources) {
    // 5x5 to 2x2: row 4 and column 4 are never used.
    Probe p(5, 5, 1, 2, 2, 1, FILTER_BOX);
    ASSERT_EQ(S_OK, p.blitter.BoxReduce2D());
    // Rows are read in pairs from the top, each once, and reading stops after row 3 because 5 / 2
    // = 2 destination rows need only four.
    const std::vector<std::pair<uint32_t, uint32_t>> rows = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(rows, p.src->decodes);
    for (uint32_t j = 0; j < 2; ++j) {
        for (uint32_t i = 0; i < 2; ++i) {
            // Destination column i averages source columns 2i and 2i + 1, so i = 1 gives (2 + 3) /
            // 2 = 2.5. Rows work the same way for green.
            EXPECT_EQ(2.0f * i + 0.5f, p.dst->At(i, j).r);
            EXPECT_EQ(2.0f * j + 0.5f, p.dst->At(i, j).g);
            EXPECT_EQ(1.0f, p.dst->At(i, j).a);
        }
    }
}

TEST(BoxReduce2D, OnePixelWideOrHighSourcesCountEachPixelTwice) {
    Probe wide(2, 1, 1, 1, 1, 1, FILTER_BOX);  // one decoded row serves as both rows
    ASSERT_EQ(S_OK, wide.blitter.BoxReduce2D());
    EXPECT_EQ(1u, wide.src->decodes.size());
    // With the single row used twice, the mean is (0 + 1 + 0 + 1) / 4 = 0.5.
    EXPECT_EQ(0.5f, wide.dst->At(0, 0).r);

    Probe tall(1, 4, 1, 1, 2, 1, FILTER_BOX);
    ASSERT_EQ(S_OK, tall.blitter.BoxReduce2D());
    // Column 0 stands in for the column to its right, so red stays 0, while green at row 1 is the
    // mean of source rows 2 and 3.
    EXPECT_EQ(0.0f, tall.dst->At(0, 1).r);
    EXPECT_EQ(2.5f, tall.dst->At(0, 1).g);
}

TEST(BoxReduce2D, AcceptsOnlyExactHalvingsOfSurfaces) {
    // An axis is halved when the destination is the source size divided by 2 and rounded down, but
    // at least 1: 5 gives 2, 3 gives 1 and 1 stays 1. Both axes must fit, and the source must be
    // one slice deep.
    const struct {
        const char* why;
        uint32_t sw, sh, sd, dw, dh, dd;
        HRESULT expected;
    } cases[] = {
        {"exact halving", 4, 4, 1, 2, 2, 1, S_OK},
        {"odd source rounds down", 5, 3, 1, 2, 1, 1, S_OK},
        {"both widths 1", 1, 4, 1, 1, 2, 1, S_OK},
        {"rounding up is not a halving", 5, 4, 1, 3, 2, 1, E_FAIL},
        {"same size is not a halving", 4, 4, 1, 4, 4, 1, E_FAIL},
        {"a volume goes to the 3-D box", 4, 4, 2, 2, 2, 1, E_FAIL},
        {"quartering", 8, 8, 1, 2, 2, 1, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Probe p(c.sw, c.sh, c.sd, c.dw, c.dh, c.dd, FILTER_BOX);
        EXPECT_EQ(c.expected, p.blitter.BoxReduce2D());
    }
    // The sizes are those of the accepted first case, so the refusal can only come from the filter
    // type.
    Probe point(4, 4, 1, 2, 2, 1, FILTER_POINT);
    EXPECT_EQ(E_FAIL, point.blitter.BoxReduce2D());
}

TEST(BoxReduce2D, BumpMapCodecsDecline) {
    SurfaceBlitter blitter;
    blitter.source.reset(ProbeSource(4, 4, 1, CODEC_CLASS_BUMP));
    blitter.destination.reset(ProbeDestination(2, 2, 1, CODEC_CLASS_BUMP));
    blitter.filter = FILTER_BOX;
    // 4x4 to 2x2 is an exact halving and the filter is right, which leaves the codec class as the
    // reason to decline.
    EXPECT_EQ(E_FAIL, blitter.BoxReduce2D());
    EXPECT_EQ(E_FAIL, blitter.BoxReduce3D());
}

TEST(BoxReduce3D, VolumesAverageTwoByTwoByTwo) {
    // 4x4x2 to 2x2x1 is a 3-D halving; 4x4x1 to 2x2x1 is not (a surface never comes here).
    Probe volume(4, 4, 2, 2, 2, 1, FILTER_BOX);
    ASSERT_EQ(E_FAIL, volume.blitter.BoxReduce2D());
    ASSERT_EQ(S_OK, volume.blitter.BoxReduce3D());
    // Four rows in each of two slices are decoded once, which makes 8.
    EXPECT_EQ(8u, volume.src->decodes.size());
    // Column 1 averages source columns 2 and 3, row 1 does so for rows, and the only destination
    // slice averages slices 0 and 1 to 0.5.
    EXPECT_EQ(2.5f, volume.dst->At(1, 0).r);
    EXPECT_EQ(2.5f, volume.dst->At(0, 1).g);
    EXPECT_EQ(0.5f, volume.dst->At(1, 1).b);

    Probe surface(4, 4, 1, 2, 2, 1, FILTER_BOX);
    EXPECT_EQ(E_FAIL, surface.blitter.BoxReduce3D());

    // The odd sizes also show what is dropped: column 2 and slice 4 take no part. Slices 0 to 3
    // with one row each give 4 decodes, and destination slice 1 averages slices 2 and 3 to 2.5.
    Probe flat(3, 1, 5, 1, 1, 2, FILTER_BOX);  // height 1: two rows per slice pair
    ASSERT_EQ(S_OK, flat.blitter.BoxReduce3D());
    EXPECT_EQ(4u, flat.src->decodes.size());
    EXPECT_EQ(0.5f, flat.dst->At(0, 0, 0).r);
    EXPECT_EQ(2.5f, flat.dst->At(0, 0, 1).b);
}

TEST(CopyUnfiltered, PadsWithTransparentBlackAndCrops) {
    Probe grow(2, 2, 2, 3, 3, 3, FILTER_NONE);
    ASSERT_EQ(S_OK, grow.blitter.CopyUnfiltered());
    for (uint32_t z = 0; z < 3; ++z) {
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 3; ++x) {
                const ColorF& p = grow.dst->At(x, y, z);
                // A pixel is copied only if it lies inside the source on all three axes; being
                // outside on one is enough to make it transparent black.
                const bool inside = x < 2 && y < 2 && z < 2;
                const ColorF want = inside ? ColorF{float(x), float(y), float(z), 1.0f}
                                           : ColorF{0.0f, 0.0f, 0.0f, 0.0f};
                // Comparing bytes is stricter than comparing floats: it would tell -0.0 from 0.0
                // in the padding.
                EXPECT_EQ(0, std::memcmp(&want, &p, sizeof p)) << x << "," << y << "," << z;
            }
        }
    }
    Probe shrink(4, 4, 1, 2, 3, 1, FILTER_NONE);
    ASSERT_EQ(S_OK, shrink.blitter.CopyUnfiltered());
    // Only the rows that the destination has room for are decoded, so source row 3 is left alone.
    // Columns 2 and 3 are cropped.
    EXPECT_EQ(3u, shrink.src->decodes.size());
    EXPECT_EQ(1.0f, shrink.dst->At(1, 2).r);
    EXPECT_EQ(2.0f, shrink.dst->At(1, 2).g);
}

// A failed allocation declines (CopyUnfiltered, ConvertSameSize: E_FAIL; the filters:
// E_OUTOFMEMORY) before anything is written, and leaks nothing.
TEST(Strategies, AllocationFailureDeclinesBeforeWriting) {
    // Each case has sizes and a filter that its strategy accepts, so the clean run returns S_OK
    // and a refusal in the sweep must come from an allocation. The table expects E_OUTOFMEMORY
    // from all of them.
    const struct {
        const char* why;
        HRESULT (SurfaceBlitter::*strategy)();
        uint32_t sw, sh, sd, dw, dh, dd, filter;
        HRESULT failure;
    } cases[] = {
        {"same size", &SurfaceBlitter::ConvertSameSize, 3, 3, 1, 3, 3, 1, FILTER_BOX,
         E_OUTOFMEMORY},
        {"unfiltered", &SurfaceBlitter::CopyUnfiltered, 3, 3, 1, 5, 2, 1, FILTER_NONE,
         E_OUTOFMEMORY},
        {"point", &SurfaceBlitter::ResamplePoint, 3, 3, 1, 5, 2, 1, FILTER_POINT, E_OUTOFMEMORY},
        {"box 2-D", &SurfaceBlitter::BoxReduce2D, 4, 4, 1, 2, 2, 1, FILTER_BOX, E_OUTOFMEMORY},
        {"box 3-D", &SurfaceBlitter::BoxReduce3D, 4, 4, 4, 2, 2, 2, FILTER_BOX, E_OUTOFMEMORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The first function is run again and again with another allocation failing, and the
        // second judges each result. A failedAt of 0 marks the run in which nothing failed.
        const uint64_t failedRuns = testing_alloc::SweepAllocationFailures(
            [&] {
                // A new probe in each run starts with encodes at 0. The count is returned by value
                // because the probe is destroyed when the function ends.
                Probe p(c.sw, c.sh, c.sd, c.dw, c.dh, c.dd, c.filter);
                const HRESULT hr = (p.blitter.*c.strategy)();
                return std::make_pair(hr, p.dst->encodes);
            },
            [&](std::pair<HRESULT, int> result, uint64_t failedAt) {
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, result.first);
                } else if (result.first != S_OK) {
                    // Only the strategy's own allocations can fail here: the probes were made
                    // before, so a failing allocation inside the strategy must fail before writing.
                    EXPECT_EQ(c.failure, result.first) << "allocation " << failedAt;
                    EXPECT_EQ(0, result.second) << "allocation " << failedAt;
                }
            });
        // Without a single failed run the checks above would have passed without testing anything.
        EXPECT_GE(failedRuns, 1u);
    }
}

}  // namespace

// A source whose pixels are arbitrary floats, so that a change in the order of the additions
// shows in the last bit: 24 random bits per channel, scaled to [0, 3).
ProbeCodec* ValueSource(uint32_t w, uint32_t h, uint32_t d, uint32_t seed) {
    // The generator works on the parameter's own copy of the seed, so the same seed gives the same
    // pixels. The unsigned arithmetic wraps modulo 2^32, which is well defined.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, and the scale is 2^-24, so only
        // the multiplication by 3 can round.
        return float(seed >> 8) * (1.0f / 16777216.0f) * 3.0f;
    };
    auto* probe = new ProbeCodec(ProbeRegion(D3DFMT_A8R8G8B8, w, h, d), 32, CODEC_CLASS_COLOR);
    probe->Fill([&](uint32_t, uint32_t, uint32_t) {
        // Calls inside a braced list run from left to right, so the channels draw from the
        // generator in a fixed order.
        const float channels[4] = {next(), next(), next(), next()};
        return ColorF{channels[0], channels[1], channels[2], channels[3]};
    });
    return probe;
}

// Lets a loop visit the channels in the order r, g, b, a; an index other than 0, 1 or 2 gives
// alpha.
float Channel(const ColorF& c, int k) {
    return k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : c.a;
}

TEST(BoxMeans, FloatSumsKeepTheirOrderToTheLastBit) {
    const struct {
        const char* why;
        uint32_t sw, sh, sd, dw, dh, dd;
    } cases[] = {
        {"2-D halving", 6, 4, 1, 3, 2, 1},
        {"2-D, one row counted twice", 4, 1, 1, 2, 1, 1},
        {"2-D, one column counted twice", 1, 4, 1, 1, 2, 1},
        {"3-D halving", 4, 6, 4, 2, 3, 2},
        {"3-D, one row per slice pair", 4, 1, 2, 2, 1, 1},
        {"3-D, one column", 1, 4, 2, 1, 2, 1},
        {"3-D, one pixel per slice", 1, 1, 4, 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SurfaceBlitter blitter;
        // The seed is built from the sizes, for example 641 for 6x4x1, so each case has its own
        // pixels and repeats them in each run.
        ProbeCodec* src = ValueSource(c.sw, c.sh, c.sd, c.sw * 100 + c.sh * 10 + c.sd);
        ProbeCodec* dst = ProbeDestination(c.dw, c.dh, c.dd);
        blitter.source.reset(src);
        blitter.destination.reset(dst);
        blitter.filter = FILTER_BOX;
        const bool volume = c.sd > 1;
        ASSERT_EQ(S_OK, volume ? blitter.BoxReduce3D() : blitter.BoxReduce2D());
        for (uint32_t k = 0; k < c.dd; ++k) {
            for (uint32_t j = 0; j < c.dh; ++j) {
                for (uint32_t i = 0; i < c.dw; ++i) {
                    // On an axis of size 1 the second pixel of the pair is the first one again,
                    // which counts it twice and keeps the divisor at 4 or 8.
                    const uint32_t x0 = 2 * i, x1 = c.sw == 1 ? x0 : x0 + 1;
                    const uint32_t y0 = 2 * j, y1 = c.sh == 1 ? y0 : y0 + 1;
                    for (int ch = 0; ch < 4; ++ch) {
                        float want;
                        if (!volume) {
                            const float a = Channel(src->At(x0, y0, 0), ch);
                            const float b = Channel(src->At(x1, y0, 0), ch);
                            const float cc = Channel(src->At(x0, y1, 0), ch);
                            const float d = Channel(src->At(x1, y1, 0), ch);
                            // Float addition is not associative, so the brackets are part of the
                            // expectation: upper left, upper right, lower left, lower right.
                            // Multiplying by 0.25 is exact for these values and adds no rounding
                            // of its own.
                            want = (((a + b) + cc) + d) * 0.25f;
                        } else {
                            // P, Q: row 2j of slices 2k and 2k + 1; R, S: row 2j + 1.
                            const uint32_t z0 = 2 * k, z1 = 2 * k + 1;
                            // The upper row is summed over both slices before the lower row
                            // starts. Finishing one slice first would add the same eight values
                            // but could round differently.
                            float sum = Channel(src->At(x0, y0, z0), ch);
                            sum = sum + Channel(src->At(x1, y0, z0), ch);
                            sum = sum + Channel(src->At(x0, y0, z1), ch);
                            sum = sum + Channel(src->At(x1, y0, z1), ch);
                            sum = sum + Channel(src->At(x0, y1, z0), ch);
                            sum = sum + Channel(src->At(x1, y1, z0), ch);
                            sum = sum + Channel(src->At(x0, y1, z1), ch);
                            sum = sum + Channel(src->At(x1, y1, z1), ch);
                            want = sum * 0.125f;
                        }
                        const float got = Channel(dst->At(i, j, k), ch);
                        // Comparing the bit patterns leaves no tolerance. The assertion ends the
                        // test at the first difference, because one changed order would otherwise
                        // be reported for a great many channels.
                        ASSERT_EQ(std::bit_cast<uint32_t>(want), std::bit_cast<uint32_t>(got))
                            << i << "," << j << "," << k << " channel " << ch;
                    }
                }
            }
        }
    }
}
