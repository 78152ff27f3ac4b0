// tests/surface/TriangleRowsFastTest.cpp
// The fast forms of the triangle surface filter against its plain scatter, bit for bit: the SSE2
// and AVX row forms against the scatter written out here, over random rows, weights and
// accumulators, and the whole filter with and without its fast forms over random pictures of odd
// sizes and ratios, wrapping and clamped, dithered or not, into several formats.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "surface/ResampleTables.h"
#include "surface/SurfaceBlitter.h"
#include "surface/TriangleRows.h"
#include "tests/support/CpuMasks.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::TestImage;

using RowsForm = void (*)(const ColumnGather&, uint32_t, const ColorF*, uint32_t, const float*,
                          const ColorF* const*, ColorF* const*);

// The scatter of one source row into one destination row, as the plain filter does it.
void ScatterRow(const WeightTable& table, uint32_t sourceWidth, const ColorF* row, float vr,
                ColorF* acc) {
    // The cursor hands out one weight entry per source column in order, so Next() has to run
    // exactly once per x. Skipping a call would pair every later column with its neighbour's
    // weights.
    WeightCursor columns(table);
    for (uint32_t x = 0; x < sourceWidth; ++x) {
        const WeightEntry entry = columns.Next();
        for (uint32_t p = 0; p < entry.count; ++p) {
            // The column weight is multiplied by the row weight first and the channel comes in
            // afterwards. Float multiplication is not associative, so another grouping could
            // change the last bit and break the bitwise comparison.
            const float t = entry.Weight(p) * vr;
            ColorF& a = acc[entry.Index(p)];
            // Each contribution is a product added onto the running sum, in ascending source
            // column. A fast form that adds the same terms in another order can round differently,
            // so this order is part of what the test pins down.
            a.r = t * row[x].r + a.r;
            a.g = t * row[x].g + a.g;
            a.b = t * row[x].b + a.b;
            a.a = t * row[x].a + a.a;
        }
    }
}

// Mostly values a decoder gives, some beyond them, signed and zero of both signs.
float RandomChannel(std::mt19937& random) {
    // One draw in eight gives each of the first three cases, and the other five in eight give n /
    // 255 with n from 0 to 255. Negative zero has its own case because it equals zero under == but
    // differs in its sign bit, which memcmp sees.
    switch (random() % 8) {
        case 0:
            return 0.0f;
        case 1:
            return -0.0f;
        case 2:
            return std::uniform_real_distribution<float>(-4.0f, 4.0f)(random);
        default:
            return float(random() % 256) / 255.0f;
    }
}

std::vector<ColorF> RandomRow(std::mt19937& random, uint32_t width) {
    std::vector<ColorF> row(width);
    for (ColorF& c : row) {
        // A braced list is evaluated from left to right, so the four draws go to the channels in a
        // fixed order and a given seed gives the same row with any compiler.
        c = {RandomChannel(random), RandomChannel(random), RandomChannel(random),
             RandomChannel(random)};
    }
    return row;
}

TEST(TriangleRowsFast, EveryFormMatchesTheScatter) {
    // GTEST_SKIP returns from the test body, so the form pointers below are not called on a build
    // without them.
    if (!HasFastTriangleRows()) GTEST_SKIP() << "no fast form on this build";
    std::vector<std::pair<const char*, RowsForm>> forms = {{"SSE2", &AccumulateRowsSse2},
                                                           {"chosen", &AccumulateRowsFast}};
    // The AVX form joins the list only when it is reported as available, because running AVX
    // instructions on a processor without them would end the whole test program.
    if (HasAvxTriangleRows()) forms.push_back({"AVX", &AccumulateRowsAvx});

    const struct {
        uint32_t from, to;
    } sizes[] = {{1, 1},  {1, 2}, {2, 1},    {1, 5},    {5, 1},       {2, 2},   {2, 3},
                 {3, 2},  {3, 7}, {7, 3},    {5, 17},   {17, 5},      {17, 17}, {31, 7},
                 {7, 31}, {4, 2}, {100, 37}, {37, 100}, {1000, 1024}, {64, 1},  {1, 64}};
    // A fixed seed gives the same rows and weights on each run, so a mismatch can be reproduced
    // from its trace message.
    std::mt19937 random(15);
    for (const auto& size : sizes) {
        for (bool wrap : {false, true}) {
            const WeightTable table = BuildTriangleWeights(size.from, size.to, wrap);
            ASSERT_TRUE(table.words);
            ColumnGather gather;
            // The gather is built from the same table that ScatterRow walks. Both sides therefore
            // share their weights, and a difference can only come from how the sums are formed.
            ASSERT_TRUE(BuildColumnGather(table, size.from, size.to, &gather));
            // One to six rows: every group the forms make, and more than one group.
            for (uint32_t count = 1; count <= 6; ++count) {
                SCOPED_TRACE(testing::Message()
                             << size.from << " onto " << size.to
                             << (wrap ? ", wrapping, " : ", clamped, ") << count << " rows");
                // One source row feeds all count destination rows, and each of those has its own
                // weight in vr, as when one picture row contributes to several output rows.
                const std::vector<ColorF> row = RandomRow(random, size.from);
                std::vector<float> vr(count);
                for (float& w : vr) w = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
                // Odd rows start from the zero row, even ones from what they hold.
                const std::vector<ColorF> zeros(size.to, ColorF{0.0f, 0.0f, 0.0f, 0.0f});
                std::vector<std::vector<ColorF>> start(count), expected(count);
                for (uint32_t n = 0; n < count; ++n) {
                    // Odd rows hold 1e9 in the destination although the form is told to read zeros
                    // for them. If a form added to the destination instead of to its input row,
                    // the huge value would show in the result.
                    start[n] = n % 2 ? std::vector<ColorF>(size.to, ColorF{1e9f, 1e9f, 1e9f, 1e9f})
                                     : RandomRow(random, size.to);
                    expected[n] = n % 2 ? zeros : start[n];
                    ScatterRow(table, size.from, row.data(), vr[n], expected[n].data());
                }
                for (const auto& form : forms) {
                    SCOPED_TRACE(form.first);
                    // The forms write into these rows, so each form gets a fresh copy. Otherwise
                    // the second form would start from the first one's sums.
                    std::vector<std::vector<ColorF>> got = start;
                    std::vector<const ColorF*> in(count);
                    std::vector<ColorF*> out(count);
                    for (uint32_t n = 0; n < count; ++n) {
                        // For even rows the input and output pointers are the same memory, so a
                        // form must read an accumulator before it overwrites it. For odd rows they
                        // are separate.
                        in[n] = n % 2 ? zeros.data() : got[n].data();
                        out[n] = got[n].data();
                    }
                    form.second(gather, size.to, row.data(), count, vr.data(), in.data(),
                                out.data());
                    for (uint32_t n = 0; n < count; ++n) {
                        // The comparison is of raw bytes rather than of float values, so a zero
                        // with the wrong sign counts as a failure.
                        ASSERT_EQ(0, std::memcmp(expected[n].data(), got[n].data(),
                                                 size.to * sizeof(ColorF)))
                            << "row " << n;
                    }
                }
            }
        }
    }
}

// The outcome of one run: the picture's bytes as they stand once both codecs are destroyed, and
// the result of the filter call itself.
struct Resampled {
    std::vector<uint8_t> bytes;
    HRESULT result;
};

// Both pictures are taken by value, so the plain and the fast run each start from their own copy
// of the same blank destination.
Resampled Resample(TestImage source, D3DFORMAT from, TestImage destination, D3DFORMAT to,
                   uint32_t filter, bool plain) {
    PixelRegion dst = destination.Region(to);
    const PixelRegion src = source.Region(from);
    // The dither flag has to be in the region before the destination codec is created from it
    // below.
    dst.dither = filter & FILTER_DITHER;
    SurfaceBlitter blitter;
    blitter.source.reset(CreatePixelCodec(src));
    blitter.destination.reset(CreatePixelCodec(dst));
    blitter.filter = filter;
    blitter.plainLoops = plain;
    const HRESULT hr = blitter.ResampleTriangle2D();
    blitter.destination.reset();  // buffering codecs write their last rows here
    blitter.source.reset();
    return {destination.bytes, hr};
}

TEST(TriangleRowsFast, TheWholeFilterMatchesItsPlainLoops) {
    UnderEachCpuMask(CPU_AVX, [&] {
        const uint32_t sizes[] = {1, 2, 3, 5, 17};
        const struct {
            uint32_t sw, sh, dw, dh;
        } ratios[] = {{31, 7, 7, 31}, {100, 37, 37, 100}, {1000, 3, 1024, 5}, {2, 77, 2, 512}};
        const struct {
            D3DFORMAT format;
            uint32_t bytes;
        } targets[] = {
            {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_R5G6B5, 2}, {D3DFMT_L8, 1}};
        const uint32_t filters[] = {FILTER_TRIANGLE, FILTER_TRIANGLE | FILTER_DITHER,
                                    FILTER_TRIANGLE | FILTER_CLAMP_U | FILTER_CLAMP_V,
                                    FILTER_TRIANGLE | FILTER_CLAMP_V | FILTER_DITHER};

        std::vector<std::array<uint32_t, 4>> cases;
        // Thins the 625 combinations of the five sizes. 1x2 to 3x5 adds up to 11 and is dropped,
        // 2x3 to 5x2 adds up to 12 and stays, and 2x3 to 1x2 adds up to 8 but stays because the
        // source width equals the destination height.
        for (uint32_t sw : sizes)
            for (uint32_t sh : sizes)
                for (uint32_t dw : sizes)
                    for (uint32_t dh : sizes)
                        if ((sw + sh + dw + dh) % 3 == 0 || sw == dh)
                            cases.push_back({sw, sh, dw, dh});
        for (const auto& r : ratios) cases.push_back({r.sw, r.sh, r.dw, r.dh});

        // The generator is seeded inside the lambda, so each time the lambda runs it works through
        // the same source pictures.
        std::mt19937 random(1500);
        for (const auto& c : cases) {
            TestImage source(c[0], c[1], 1, 4);
            source.Fill([&](uint32_t, uint32_t, uint32_t) { return uint32_t(random()); });
            for (const auto& target : targets) {
                for (uint32_t filter : filters) {
                    SCOPED_TRACE(testing::Message() << c[0] << "x" << c[1] << " to " << c[2] << "x"
                                                    << c[3] << ", format " << target.format
                                                    << ", filter 0x" << std::hex << filter);
                    const TestImage blank(c[2], c[3], 1, target.bytes);
                    const Resampled plain =
                        Resample(source, D3DFMT_A8R8G8B8, blank, target.format, filter, true);
                    const Resampled fast =
                        Resample(source, D3DFMT_A8R8G8B8, blank, target.format, filter, false);
                    // Both results are checked before the bytes, since two runs that failed early
                    // would leave equal blank pictures and pass as a match.
                    ASSERT_EQ(S_OK, plain.result);
                    ASSERT_EQ(S_OK, fast.result);
                    ASSERT_EQ(plain.bytes, fast.bytes);
                }
            }
        }
    });
}

}  // namespace
