// tests/surface/LinearTriangleResampleTest.cpp
// The linear and triangle filters through SurfaceBlitter::Blit with real codecs on padded memory:
// their edge behaviour, the clamp flag of each axis, volumes, which strategy serves a request,
// how often source rows are decoded, allocation failures, and odd sizes against a reference
// written here from the filter formulas and compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "surface/SurfaceBlitter.h"
#include "tests/support/FailingAllocator.h"
#include "tests/surface/ProbeCodec.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::SENTINEL;
using surface_test::TestImage;

// Tests set all three flags and clear just the one under test, so a strategy that looks at the
// wrong axis's flag gives a visibly wrong picture.
constexpr uint32_t CLAMP_ALL = FILTER_CLAMP_U | FILTER_CLAMP_V | FILTER_CLAMP_W;
constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// The default of 2 serves the 16-bit formats used below (R5G6B5, X1R5G5B5, A4R4G4B4, A8L8). A
// format of another size needs its own case, or its test image is built with the wrong pixel size.
uint32_t BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_L8:
        case D3DFMT_A8:
            return 1;
        default:
            return 2;
    }
}

// Goes through the dispatcher with regions over the whole images. The complete filter word is
// handed to Blit, dither flag included, whereas the helpers that make a codec themselves put the
// dither request into the region first.
HRESULT Convert(TestImage* to, D3DFORMAT toFormat, TestImage* from, D3DFORMAT fromFormat,
                uint32_t filter) {
    PixelRegion dst = to->Region(toFormat);
    const PixelRegion src = from->Region(fromFormat);
    SurfaceBlitter blitter;
    return blitter.Blit(&dst, &src, filter);
}

// The source pixels of every fill below are opaque, so filtered alpha stays 255 wherever the
// weights sum to 1.
void FillRandom(TestImage* image, uint32_t seed) {
    // The standard fixes the sequence mt19937 gives for a seed, so a seed stands for one picture
    // and a failing case can be repeated.
    std::mt19937 random(seed);
    image->Fill([&](uint32_t, uint32_t, uint32_t) { return uint32_t(random()); });
}

// ---- Reference filters, written from the formulas: per channel, one rounding per line. ----

float& Channel(ColorF& c, int k) {
    // Returns a reference, so the filters below write a channel through it as well as read it. Any
    // k other than 0, 1 or 2 selects alpha.
    return k == 0 ? c.r : (k == 1 ? c.g : (k == 2 ? c.b : c.a));
}

// A decoded picture or volume in one array, x running fastest, then y, then z. It starts at zero
// in all channels, which ReferenceTriangle relies on because it only ever adds to its output.
struct Pixels {
    uint32_t w, h, d;
    std::vector<ColorF> p;
    Pixels(uint32_t w_, uint32_t h_, uint32_t d_)
        : w(w_), h(h_), d(d_), p(size_t(w_) * h_ * d_, ColorF{0.0f, 0.0f, 0.0f, 0.0f}) {}
    // With w = 3 and h = 2, At(1, 1, 1) is element (1 * 2 + 1) * 3 + 1 = 10. A row is contiguous,
    // so the address of its first pixel can be passed to DecodeRow and EncodeRow as a row buffer.
    // The size_t cast keeps the product out of 32-bit arithmetic.
    ColorF& At(uint32_t x, uint32_t y, uint32_t z) { return p[(size_t(z) * h + y) * w + x]; }
};

// Decoding and encoding go through the real codecs: the reference covers the filter only.
Pixels DecodeAll(TestImage* image, D3DFORMAT format) {
    const PixelRegion region = image->Region(format);
    std::unique_ptr<PixelCodec> codec(CreatePixelCodec(region));
    Pixels out(image->width, image->height, image->depth);
    for (uint32_t z = 0; z < out.d; ++z)
        for (uint32_t y = 0; y < out.h; ++y) codec->DecodeRow(y, z, &out.At(0, y, z));
    return out;
}

// Writes only through the codec, so bytes it does not touch keep what the image held. The codec is
// a local and is deleted on return, which makes the image bytes final before the caller reads
// them.
void EncodeAll(Pixels& in, TestImage* image, D3DFORMAT format, uint32_t filter) {
    PixelRegion region = image->Region(format);
    region.dither = filter & FILTER_DITHER;
    std::unique_ptr<PixelCodec> codec(CreatePixelCodec(region));
    for (uint32_t z = 0; z < in.d; ++z)
        for (uint32_t y = 0; y < in.h; ++y) codec->EncodeRow(y, z, &in.At(0, y, z));
}

// The two source indices one destination position samples, with their weights. Both indices can
// name the same source: at a clamped edge, or when the axis has a single pixel.
struct RefTap {
    uint32_t i0;
    float w0;
    uint32_t i1;
    float w1;
};

// Maps destination i to source position i * n / m - 0.5. For 2 onto 4 that gives -0.5, 0, 0.5 and
// 1: a half-and-half mix across the edge, source 0 alone, the mean of 0 and 1, and source 1 alone.
std::vector<RefTap> ReferenceTaps(uint32_t n, uint32_t m, bool wrap) {
    std::vector<RefTap> taps;
    const float scale = float(n) / float(m);
    for (uint32_t i = 0; i < m; ++i) {
        const float position = float(i) * scale;
        const float x = position - 0.5f;
        const float f = std::floor(x);
        // Signed, because position 0 lies at -0.5 and its floor is -1. That is the lowest value
        // possible, so one replacement is enough: the last source when wrapping, source 0 when
        // clamped. At the other end j + 1 reaches n at most and is replaced by 0 or n - 1.
        const int64_t j = int64_t(f);
        RefTap t;
        t.i0 = j >= 0 ? uint32_t(j) : (wrap ? n - 1 : 0);
        t.i1 = j + 1 < int64_t(n) ? uint32_t(j + 1) : (wrap ? 0 : n - 1);
        const float fraction = x - f;
        t.w0 = 1.0f - fraction;
        // Derived from w0 rather than taken from fraction, since the two can differ in the last
        // bits: a fraction of 2^-30 rounds w0 to 1, and w1 is then 0. The byte comparison needs
        // the same rounding as the filter.
        t.w1 = 1.0f - t.w0;
        taps.push_back(t);
    }
    return taps;
}

// x0 * row[c0] + x1 * row[c1] for one channel.
float Lerp(const RefTap& tx, float p0, float p1) {
    // Products are stored before they are added. Written as one expression, the compiler could
    // fuse a multiplication with the addition and round once instead of twice, and a last-bit
    // change can tip an encoded byte.
    const float a = tx.w0 * p0;
    const float b = tx.w1 * p1;
    return a + b;
}

// Mixes along x within each of the two rows first, then between the rows. The other order is equal
// on paper but rounds differently, so it must stay like this for an exact match.
float Bilinear(Pixels& s, uint32_t slice, const RefTap& tx, const RefTap& ty, int k) {
    const float upper =
        Lerp(tx, Channel(s.At(tx.i0, ty.i0, slice), k), Channel(s.At(tx.i1, ty.i0, slice), k));
    const float lower =
        Lerp(tx, Channel(s.At(tx.i0, ty.i1, slice), k), Channel(s.At(tx.i1, ty.i1, slice), k));
    const float p = ty.w0 * upper;
    const float q = ty.w1 * lower;
    return p + q;
}

// Builds one tap table per axis and evaluates every destination channel on its own. A cleared
// clamp flag means that the axis wraps, hence the negations.
Pixels ReferenceLinear(Pixels& s, uint32_t w, uint32_t h, uint32_t d, uint32_t filter) {
    const auto u = ReferenceTaps(s.w, w, !(filter & FILTER_CLAMP_U));
    const auto v = ReferenceTaps(s.h, h, !(filter & FILTER_CLAMP_V));
    const auto t = ReferenceTaps(s.d, d, !(filter & FILTER_CLAMP_W));
    // Both depths must be 1: a volume of three slices reduced to one still has to blend slices and
    // takes the other branch.
    const bool flat = s.d == 1 && d == 1;  // the surface filter has no slice step
    Pixels out(w, h, d);
    for (uint32_t z = 0; z < d; ++z) {
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                for (int k = 0; k < 4; ++k) {
                    float value;
                    if (flat) {
                        value = Bilinear(s, 0, u[x], v[y], k);
                    } else {
                        // Each of the two source slices is filtered completely in x and y, and the
                        // slice weights come last.
                        const float front = t[z].w0 * Bilinear(s, t[z].i0, u[x], v[y], k);
                        const float back = t[z].w1 * Bilinear(s, t[z].i1, u[x], v[y], k);
                        value = front + back;
                    }
                    Channel(out.At(x, y, z), k) = value;
                }
            }
        }
    }
    return out;
}

using RefEntry = std::vector<std::pair<uint32_t, float>>;

// The tent areas, pair by pair in the order they are met.
std::vector<RefEntry> ReferenceWeights(uint32_t n, uint32_t m, bool wrap) {
    // The table is indexed by source: entries[i] lists the destination indices that source i gives
    // to, each with its weight. The triangle filter therefore scatters source pixels, while the
    // linear taps gather them.
    std::vector<RefEntry> entries(n);
    const float scale = float(m) / float(n);
    // Multiplying lo + hi by h halves the sum and divides it by scale, which is the middle of a
    // piece carried back to source units.
    const float h = 0.5f / scale;
    int64_t pendingIndex = 0;
    float pendingWeight = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        // The tent of source i has two halves, each one source pixel wide: s = 0 rises from i -
        // 0.5 to i + 0.5 and s = 1 falls from there to i + 1.5. For 5 onto 5, source 2 gives
        // destination 1 an area of 0.125, destination 2 gets 0.375 from each half, and destination
        // 3 gets 0.125, hence 0.125/0.75/0.125.
        for (uint32_t s = 0; s < 2; ++s) {
            const float f = float(i + s) - 0.5f;
            float start = f * scale;
            float end = start + scale;
            if (!wrap) {
                // Clamped, the part of the tent beyond the picture is cut off, so k stays within 0
                // to m - 1 and the index correction below changes nothing.
                start = std::max(start, 0.0f);
                end = std::min(end, float(m));
            }
            for (int64_t k = int64_t(std::floor(start)); float(k) < end; ++k) {
                // One addition or subtraction of m is enough: the tents reach at most m / (2n)
                // beyond either end, which is never more than half the destination.
                const int64_t u = k < 0 ? k + m : (k < int64_t(m) ? k : k - m);
                // Neighbouring pieces that fall on the same destination are summed and stored as
                // one entry when the index moves on; sums of 0.00001 or less are dropped. A
                // destination met again later gets a second entry: one pixel wrapped onto three
                // gives column 1 the weights 1/24, 11/12 and 1/24. Merging those would change the
                // order of the additions.
                if (u != pendingIndex) {
                    if (pendingWeight > 0.00001f)
                        entries[i].push_back({pendingIndex, pendingWeight});
                    pendingIndex = u;
                    pendingWeight = 0.0f;
                }
                const float lo = std::max(float(k), start);
                const float hi = std::min(float(k + 1), end);
                float a;
                // Clamped edges are flat. The outer half of the first tent (f = -0.5) has height
                // 1, and so has the outer half of the last one, where a = 0 is turned into 1
                // below. For 5 onto 5, source 0 thus gives row 0 an area of 0.5 + 0.375 = 0.875
                // and row 1 the remaining 0.125.
                if (!wrap && f < 0.0f) {
                    a = 1.0f;
                } else if (!wrap && f + 1.0f >= float(n)) {
                    a = 0.0f;
                } else {
                    // The height is taken at the middle of the piece. The tent is straight there,
                    // so height times width is the exact area apart from rounding.
                    const float sum = hi + lo;
                    const float middle = sum * h;
                    a = middle - f;
                }
                // The formula above describes a rising side; the second half of the tent falls, so
                // its height is the complement.
                if (s == 1) a = 1.0f - a;
                const float width = hi - lo;
                const float area = width * a;
                pendingWeight = pendingWeight + area;
            }
        }
        if (pendingWeight > 0.00001f) entries[i].push_back({pendingIndex, pendingWeight});
        // Only the weight is cleared. The index may keep its value from the previous source: if
        // the next piece falls elsewhere, the zero weight is below the threshold and no entry is
        // stored for it.
        pendingWeight = 0.0f;
    }
    return entries;
}

// acc = t * source + acc.
void Accumulate(ColorF& acc, float t, ColorF& source) {
    for (int k = 0; k < 4; ++k) {
        const float product = t * Channel(source, k);
        Channel(acc, k) = product + Channel(acc, k);
    }
}

// Dense sums instead of streamed rows; a row (or slice) takes nothing more once its weight counts
// as 1, and what never gets there is written as it stands.
Pixels ReferenceTriangle(Pixels& s, uint32_t w, uint32_t h, uint32_t d, uint32_t filter) {
    // Reads the source in storage order and adds each pixel to every destination it has an entry
    // for. The order of the loops is part of the reference, because floating-point sums depend on
    // the order of their terms.
    const auto u = ReferenceWeights(s.w, w, !(filter & FILTER_CLAMP_U));
    const auto v = ReferenceWeights(s.h, h, !(filter & FILTER_CLAMP_V));
    Pixels out(w, h, d);
    if (s.d == 1 && d == 1) {
        std::vector<float> weight(h, 0.0f);
        std::vector<bool> done(h, false);
        for (uint32_t y = 0; y < s.h; ++y) {
            for (uint32_t x = 0; x < s.w; ++x)
                for (const auto& [r, vr] : v[y])
                    if (!done[r])
                        for (const auto& [c, uc] : u[x])
                            Accumulate(out.At(c, r, 0), uc * vr, s.At(x, y, 0));
            // Weights are booked only after the whole source row has been added. Doing it inside
            // the pixel loop would mark a destination row as done halfway through and lose the
            // rest of the columns.
            for (const auto& [r, vr] : v[y]) {
                if (done[r]) continue;
                weight[r] = weight[r] + vr;
                // The tolerance lets a sum that rounding left slightly under 1 count as complete.
                // From then on the row ignores further small weights, which would otherwise
                // brighten it.
                done[r] = weight[r] + 0.00001f >= 1.0f;
            }
        }
        return out;
    }
    const auto t = ReferenceWeights(s.d, d, !(filter & FILTER_CLAMP_W));
    // In a volume the running weight belongs to destination slices alone; rows are added without a
    // check of their own.
    std::vector<float> weight(d, 0.0f);
    std::vector<bool> done(d, false);
    for (uint32_t z = 0; z < s.d; ++z) {
        for (uint32_t y = 0; y < s.h; ++y)
            for (uint32_t x = 0; x < s.w; ++x)
                for (const auto& [sd, wd] : t[z])
                    if (!done[sd])
                        for (const auto& [r, vr] : v[y])
                            for (const auto& [c, uc] : u[x]) {
                                // Column weight times slice weight comes first, then the row
                                // weight. Another grouping of the three factors may round
                                // differently and break the byte comparison.
                                const float uw = uc * wd;
                                Accumulate(out.At(c, r, sd), uw * vr, s.At(x, y, z));
                            }
        for (const auto& [sd, wd] : t[z]) {
            if (done[sd]) continue;
            weight[sd] = weight[sd] + wd;
            done[sd] = weight[sd] + 0.00001f >= 1.0f;
        }
    }
    return out;
}

// The destination bytes the reference gives for a conversion, padding left as it was.
std::vector<uint8_t> ReferenceBytes(TestImage* from, D3DFORMAT fromFormat, const TestImage& to,
                                    D3DFORMAT toFormat, uint32_t filter) {
    // Decodes the source, filters it in floating point and encodes it into a copy of the
    // destination, so padding is part of the comparison. Every type other than linear is computed
    // as a triangle filter; a box request may therefore be passed only for sizes that are not
    // halvings.
    Pixels source = DecodeAll(from, fromFormat);
    const bool linear = (filter & FILTER_TYPE_MASK) == FILTER_LINEAR;
    Pixels out = linear ? ReferenceLinear(source, to.width, to.height, to.depth, filter)
                        : ReferenceTriangle(source, to.width, to.height, to.depth, filter);
    TestImage expected = to;
    EncodeAll(out, &expected, toFormat, filter);
    return expected.bytes;
}

// ---- Edge behaviour ----

TEST(LinearResample, EdgesClampOrWrapOnEachAxis) {
    // Channels chosen so that every mean of two sources is an exact byte.
    constexpr uint32_t S0 = 0xFF102030u, S1 = 0xFF204060u, S2 = 0xFF6080A0u, S3 = 0xFFC0E000u;
    constexpr uint32_t MEAN01 = 0xFF183048u, MEAN12 = 0xFF406080u, MEAN30 = 0xFF688018u;
    // Traced for 4 onto 2: the samples lie at -0.5 and 1.5. The first mixes source 3 with source 0
    // when wrapping and is plain S0 when clamped; the second is the mean of sources 1 and 2 either
    // way.
    const struct {
        const char* why;
        std::vector<uint32_t> source;
        bool clamped;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"2 to 4 clamped: the first sample repeats", {S0, S1}, true, {S0, S0, MEAN01, S1}},
        {"2 to 4 wrapping: the first pixel mixes the last source and the first",
         {S0, S1},
         false,
         {MEAN01, S0, MEAN01, S1}},
        {"4 to 2 clamped: source 3 is not used", {S0, S1, S2, S3}, true, {S0, MEAN12}},
        {"4 to 2 wrapping", {S0, S1, S2, S3}, false, {MEAN30, MEAN12}},
    };
    for (const auto& c : cases) {
        // Each case runs twice, as a single row and as a single column, so both axes must give the
        // same numbers.
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.why << (vertical ? ", rows" : ", columns"));
            const uint32_t n = uint32_t(c.source.size()), m = uint32_t(c.expected.size());
            const uint32_t axisClamp = vertical ? FILTER_CLAMP_V : FILTER_CLAMP_U;
            // The other axes' flags never matter here: each variant sets all of them.
            const uint32_t flags = c.clamped ? CLAMP_ALL : CLAMP_ALL & ~axisClamp;
            TestImage source(vertical ? 1 : n, vertical ? n : 1, 1, 4);
            TestImage destination(vertical ? 1 : m, vertical ? m : 1, 1, 4);
            for (uint32_t i = 0; i < n; ++i)
                source.Set(vertical ? 0 : i, vertical ? i : 0, 0, c.source[i]);
            ASSERT_EQ(S_OK, Convert(&destination, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8,
                                    FILTER_LINEAR | flags));
            for (uint32_t i = 0; i < m; ++i) {
                EXPECT_EQ(c.expected[i], destination.Get(vertical ? 0 : i, vertical ? i : 0))
                    << std::hex << "pixel " << i;
            }
        }
    }
}

TEST(TriangleResample, UnchangedAxisIsStillBlurred) {
    // 8x5 to 4x5: one white row among black ones spreads 0.875/0.125 at the ends and
    // 0.125/0.75/0.125 inside; wrapping, row 0 also gives to row 4.
    const struct {
        const char* why;
        uint32_t whiteRow;
        uint32_t flags;
        uint8_t expected[5];
    } cases[] = {
        {"middle row, clamped", 2, CLAMP_ALL, {0x00, 0x20, 0xBF, 0x20, 0x00}},
        {"top row, clamped: the flat edge keeps 0.875", 0, CLAMP_ALL, {0xDF, 0x20, 0, 0, 0}},
        {"top row, wrapping rows only",
         0,
         FILTER_CLAMP_U | FILTER_CLAMP_W,
         {0xBF, 0x20, 0, 0, 0x20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The rows are what is tested. The width is halved so that the two sizes differ, and since
        // each source row has one colour the column weights do not show in the result.
        TestImage source(8, 5, 1, 4), destination(4, 5, 1, 4);
        source.Fill(
            [&](uint32_t, uint32_t y, uint32_t) { return y == c.whiteRow ? WHITE : BLACK; });
        ASSERT_EQ(S_OK, Convert(&destination, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8,
                                FILTER_TRIANGLE | c.flags));
        for (uint32_t y = 0; y < 5; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                // Multiplying by 0x010101 copies the grey byte into red, green and blue, with
                // alpha coming from BLACK. The bytes are rounded weights: 0.125 * 255 = 31.9 gives
                // 0x20, 0.75 gives 0xBF and 0.875 gives 0xDF.
                EXPECT_EQ(BLACK | c.expected[y] * 0x010101u, destination.Get(x, y))
                    << std::hex << x << ", " << y;
            }
        }
    }
}

TEST(TriangleResample, OnePixelCoversEveryDestinationPixel) {
    for (uint32_t flags : {0u, CLAMP_ALL}) {
        SCOPED_TRACE(flags ? "clamped" : "wrapping");
        TestImage source(1, 1, 1, 4), destination(3, 3, 1, 4);
        // Four different channel values, alpha not opaque, show that each channel is weighted
        // alike. The weights reaching any destination pixel add up to 1, so the colour must come
        // back exactly, even where wrapping makes it arrive in several pieces.
        source.Set(0, 0, 0, 0x80402010u);
        ASSERT_EQ(S_OK, Convert(&destination, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8,
                                FILTER_TRIANGLE | flags));
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(0x80402010u, destination.Get(x, y));
    }
}

// Clamped, no edge pixel takes colour from the opposite edge, whichever flags the other axes
// carry (a cube face sets all three); wrapping, the last source sample reaches destination 0.
TEST(LinearTriangleResample, EachClampFlagGuardsItsOwnAxis) {
    const struct {
        const char* why;
        uint32_t axisClamp;
        uint32_t filterType;
        // With 4 onto 2, linear sampling at -0.5 takes half of the white source 3, so 127.5 rounds
        // to 0x80. The triangle's last tent reaches a quarter pixel past the end with a mean
        // height of 0.25, an area of 0.0625, and 15.9 rounds to 0x10.
        uint8_t wrapped;  // red of destination pixel 0 when the axis wraps
    } cases[] = {
        {"linear, columns", FILTER_CLAMP_U, FILTER_LINEAR, 0x80},
        {"linear, rows", FILTER_CLAMP_V, FILTER_LINEAR, 0x80},
        {"linear, slices", FILTER_CLAMP_W, FILTER_LINEAR, 0x80},
        {"triangle, columns", FILTER_CLAMP_U, FILTER_TRIANGLE, 0x10},
        {"triangle, rows", FILTER_CLAMP_V, FILTER_TRIANGLE, 0x10},
        {"triangle, slices", FILTER_CLAMP_W, FILTER_TRIANGLE, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Four samples along the axis onto two, the last one white.
        const uint32_t sw = c.axisClamp == FILTER_CLAMP_U ? 4 : 1;
        const uint32_t sh = c.axisClamp == FILTER_CLAMP_V ? 4 : 1;
        const uint32_t sd = c.axisClamp == FILTER_CLAMP_W ? 4 : 1;
        TestImage source(sw, sh, sd, 4);
        // Two of the three coordinates are always 0 here, so a sum of 3 picks the last sample
        // whichever axis is in use.
        source.Fill(
            [](uint32_t x, uint32_t y, uint32_t z) { return x + y + z == 3 ? WHITE : BLACK; });
        for (bool clamped : {true, false}) {
            SCOPED_TRACE(clamped ? "clamped" : "wrapping");
            TestImage destination(sw == 4 ? 2 : 1, sh == 4 ? 2 : 1, sd == 4 ? 2 : 1, 4);
            // The wrapping run clears just the flag under test while the other two stay set, so a
            // mixed-up axis would still clamp and miss the expected grey.
            const uint32_t flags = clamped ? CLAMP_ALL : CLAMP_ALL & ~c.axisClamp;
            ASSERT_EQ(S_OK, Convert(&destination, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8,
                                    c.filterType | flags));
            EXPECT_EQ(BLACK | (clamped ? 0 : c.wrapped * 0x010101u), destination.Get(0, 0, 0))
                << std::hex << destination.Get(0, 0, 0);
        }
    }
}

TEST(LinearResample, VolumesFillEverySlice) {
    // Slices black then white, 2x2x2 to 4x4x4: slices take sources 0, 0, their mean, 1 when
    // clamped; wrapping, slice 0 is the mean of the last source slice and the first.
    for (bool clamped : {true, false}) {
        SCOPED_TRACE(clamped ? "clamped" : "wrapping");
        TestImage source(2, 2, 2, 4), destination(4, 4, 4, 4);
        source.Fill([](uint32_t, uint32_t, uint32_t z) { return z ? WHITE : BLACK; });
        const uint32_t flags = clamped ? CLAMP_ALL : FILTER_CLAMP_U | FILTER_CLAMP_V;
        ASSERT_EQ(S_OK, Convert(&destination, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8,
                                FILTER_LINEAR | flags));
        const uint8_t slices[4] = {uint8_t(clamped ? 0x00 : 0x80), 0x00, 0x80, 0xFF};
        for (uint32_t z = 0; z < 4; ++z)
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                    EXPECT_EQ(BLACK | slices[z] * 0x010101u, destination.Get(x, y, z))
                        << x << ", " << y << ", " << z;
        // Column 4 is one past the width, in the last row of the last slice, where an overrun at
        // the end of the writing would land.
        EXPECT_EQ(SENTINEL, destination.At(4, 3, 3)[0]) << "row padding untouched";
    }
}

TEST(TriangleResample, BoxRequestsThatAreNotHalvingsAreTentFiltered) {
    TestImage source(6, 6, 1, 4);
    FillRandom(&source, 6);
    const struct {
        const char* why;
        uint32_t size;
        bool servedByTriangle;
    } cases[] = {
        {"6x6 to 4x4 is no halving", 4, true},
        {"6x6 to 3x3 halves with the 2x2 mean", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage box(c.size, c.size, 1, 4), triangle(c.size, c.size, 1, 4);
        ASSERT_EQ(S_OK, Convert(&box, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8, FILTER_BOX));
        ASSERT_EQ(S_OK,
                  Convert(&triangle, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8, FILTER_TRIANGLE));
        // Equality is checked in both directions: 6 onto 4 must give the triangle's bytes, and 6
        // onto 3 must not, which shows that a true halving is served by a different filter.
        EXPECT_EQ(c.servedByTriangle, box.bytes == triangle.bytes);
        if (c.servedByTriangle) {
            EXPECT_EQ(ReferenceBytes(&source, D3DFMT_A8R8G8B8, box, D3DFMT_A8R8G8B8, FILTER_BOX),
                      box.bytes);
        }
    }
}

// Rounding can leave a row whose weights already count as 1 with one more weight just above the
// smallest kept one (77 rows onto 512: row 388 from source row 59). Such a row is finished once;
// it is not started again and written nearly black at the end.
TEST(TriangleResample, FinishedRowsAndSlicesStayFinished) {
    const struct {
        const char* why;
        uint32_t sw, sh, sd, dw, dh, dd, flags;
    } cases[] = {
        {"rows, clamped", 2, 77, 1, 2, 512, 1, CLAMP_ALL},
        {"rows, wrapping", 2, 77, 1, 2, 512, 1, 0},
        {"rows, wrapping downwards", 1, 300, 1, 1, 41, 1, 0},
        {"slices, clamped", 1, 1, 77, 1, 1, 512, CLAMP_ALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage source(c.sw, c.sh, c.sd, 4), destination(c.dw, c.dh, c.dd, 4);
        // One grey everywhere makes the expected result independent of how the weights are spread:
        // any row whose weights sum to 1 is the same grey, and one started afresh with a tiny
        // weight would stand out as almost black.
        source.Fill([](uint32_t, uint32_t, uint32_t) { return 0xFF808080u; });
        ASSERT_EQ(S_OK, Convert(&destination, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8,
                                FILTER_TRIANGLE | c.flags));
        for (uint32_t z = 0; z < c.dd; ++z)
            for (uint32_t y = 0; y < c.dh; ++y)
                for (uint32_t x = 0; x < c.dw; ++x)
                    ASSERT_EQ(0xFF808080u, destination.Get(x, y, z)) << x << ", " << y << ", " << z;
        EXPECT_EQ(ReferenceBytes(&source, D3DFMT_A8R8G8B8, destination, D3DFMT_A8R8G8B8,
                                 FILTER_TRIANGLE | c.flags),
                  destination.bytes);
    }
}

// Nothing to write is served at once by every filter; nothing to sample from is refused.
TEST(LinearTriangleResample, EmptyBoxes) {
    const struct {
        const char* why;
        uint32_t sw, sh, sd, dw, dh, dd;
        HRESULT expected;
    } cases[] = {
        {"empty destination width", 4, 4, 1, 0, 3, 1, S_OK},
        {"empty destination height", 4, 4, 1, 3, 0, 1, S_OK},
        {"empty destination depth, volume source", 4, 4, 2, 3, 3, 0, S_OK},
        {"empty source width", 0, 4, 1, 3, 3, 1, E_FAIL},
        {"empty source height", 4, 0, 1, 3, 3, 1, E_FAIL},
        {"empty source depth", 4, 4, 0, 3, 3, 2, E_FAIL},
    };
    for (const auto& c : cases) {
        for (uint32_t filter : {FILTER_LINEAR, FILTER_TRIANGLE, FILTER_BOX,
                                FILTER_LINEAR | CLAMP_ALL, FILTER_TRIANGLE | FILTER_DITHER}) {
            SCOPED_TRACE(testing::Message() << c.why << ", filter 0x" << std::hex << filter);
            TestImage source(c.sw, c.sh, c.sd, 4), destination(c.dw, c.dh, c.dd, 4);
            FillRandom(&source, 1);
            // The region's box is empty; the memory behind it is a pixel larger on every side.
            TestImage backing(c.dw + 1, c.dh + 1, c.dd + 1, 4);
            PixelRegion dst = backing.Region(D3DFMT_A8R8G8B8);
            // Only the box is narrowed to the wanted size. With a zero extent its two edges
            // coincide, while the memory around it stays valid, so a stray access would hit real
            // pixels and show.
            dst.box = {0, 0, c.dw, c.dh, 0, c.dd};
            TestImage sourceBacking(c.sw + 1, c.sh + 1, c.sd + 1, 4);
            FillRandom(&sourceBacking, 2);
            PixelRegion src = sourceBacking.Region(D3DFMT_A8R8G8B8);
            src.box = {0, 0, c.sw, c.sh, 0, c.sd};
            const std::vector<uint8_t> before = backing.bytes;
            SurfaceBlitter blitter;
            EXPECT_EQ(c.expected, blitter.Blit(&dst, &src, filter));
            // Holds for both outcomes: an empty request writes nothing, and neither does a refused
            // one.
            EXPECT_EQ(before, backing.bytes);
        }
    }
}

// ---- Decoding, strategy by strategy ----

struct DirectCall {
    SurfaceBlitter blitter;
    ProbeCodec* counting;  // the source, decoded by its own codec, logging each row it gives
    DirectCall(TestImage* from, TestImage* to, uint32_t filter) {
        const PixelRegion src = from->Region(D3DFMT_A8R8G8B8);
        PixelRegion dst = to->Region(D3DFMT_A8R8G8B8);
        dst.dither = filter & FILTER_DITHER;
        counting = ProbeCodec::Decoding(src);
        blitter.source.reset(counting);
        blitter.destination.reset(CreatePixelCodec(dst));
        blitter.filter = filter;
    }
    // Deletes the codecs, as the dispatcher does, so the destination is final.
    void Finish() {
        blitter.destination.reset();
        blitter.source.reset();
    }
};

TEST(TriangleResample, DecodesEachSourceRowOnce) {
    const struct {
        const char* why;
        uint32_t sw, sh, sd, dw, dh, dd, filter;
        HRESULT (SurfaceBlitter::*strategy)();
    } cases[] = {
        {"surface, shrinking, wrapping", 5, 7, 1, 3, 4, 1, FILTER_TRIANGLE,
         &SurfaceBlitter::ResampleTriangle2D},
        {"surface, growing, clamped", 3, 4, 1, 5, 9, 1, FILTER_TRIANGLE | CLAMP_ALL,
         &SurfaceBlitter::ResampleTriangle2D},
        {"volume, slices growing", 3, 3, 3, 2, 2, 5, FILTER_TRIANGLE,
         &SurfaceBlitter::ResampleTriangle3D},
        {"volume, slices shrinking", 3, 2, 5, 2, 3, 2, FILTER_TRIANGLE | CLAMP_ALL,
         &SurfaceBlitter::ResampleTriangle3D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage source(c.sw, c.sh, c.sd, 4), direct(c.dw, c.dh, c.dd, 4);
        FillRandom(&source, 3);
        // Copied before any writing, so both routes start from identical bytes, padding included.
        TestImage viaBlit = direct;
        DirectCall call(&source, &direct, c.filter);
        ASSERT_EQ(S_OK, (call.blitter.*c.strategy)());
        // Slices in the outer loop, rows in the inner one, each pair once. The comparison checks
        // the order as well as the count, so a strategy that returned to an earlier row would
        // fail.
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        for (uint32_t z = 0; z < c.sd; ++z)
            for (uint32_t y = 0; y < c.sh; ++y) expected.push_back({y, z});
        EXPECT_EQ(expected, call.counting->decodes);
        call.Finish();
        ASSERT_EQ(S_OK, Convert(&viaBlit, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8, c.filter));
        EXPECT_EQ(viaBlit.bytes, direct.bytes) << "the dispatcher chose this strategy";
    }
}

// Rows 4 onto 8: when the lower row becomes the upper one the slots swap, and only the new lower
// row is decoded.
TEST(LinearResample, SwapsRowSlotsInsteadOfDecodingAgain) {
    using Decodes = std::vector<std::pair<uint32_t, uint32_t>>;
    {
        SCOPED_TRACE("surface, clamped");
        TestImage source(3, 4, 1, 4), destination(3, 8, 1, 4);
        DirectCall call(&source, &destination, FILTER_LINEAR | CLAMP_ALL);
        ASSERT_EQ(S_OK, call.blitter.ResampleLinear2D());
        // The upper and lower rows run 0/0, 0/1, 0/1, 1/2, 1/2, 2/3, 2/3, 3/3. At the start and
        // the end both slots need the same row, and it is decoded for each of them, so rows 0 and
        // 3 appear twice.
        EXPECT_EQ((Decodes{{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}}),
                  call.counting->decodes);
    }
    {
        SCOPED_TRACE("surface, wrapping: row 0 starts as the lower row of row 3");
        TestImage source(3, 4, 1, 4), destination(3, 8, 1, 4);
        DirectCall call(&source, &destination, FILTER_LINEAR);
        ASSERT_EQ(S_OK, call.blitter.ResampleLinear2D());
        // Here the pairs begin with 3/0 and end with 3/0. Row 0 is decoded as the lower row, moves
        // up by a swap for destination row 1, and is needed again as the lower row at the very
        // end.
        EXPECT_EQ((Decodes{{3, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}}),
                  call.counting->decodes);
    }
    {
        SCOPED_TRACE("volume: each slice starts afresh and decodes both of its source slices");
        TestImage source(1, 4, 2, 4), destination(1, 8, 2, 4);
        DirectCall call(&source, &destination, FILTER_LINEAR | CLAMP_ALL);
        ASSERT_EQ(S_OK, call.blitter.ResampleLinear3D());
        // Slice 0 samples source slices 0 and 0, slice 1 slices 0 and 1.
        Decodes expected;
        // Two destination slices with six row decodes each, every one for a front and a back
        // source slice: 24 in all. Front is slice 0 both times; back is 0 for the first
        // destination slice and 1 for the second.
        for (uint32_t back : {0u, 1u})
            for (uint32_t row : {0u, 0u, 1u, 2u, 3u, 3u}) {
                expected.push_back({row, 0});
                expected.push_back({row, back});
            }
        EXPECT_EQ(expected, call.counting->decodes);
    }
}

// ---- Allocation failure ----

// Inside a strategy (codecs made beforehand): every filter answers E_OUTOFMEMORY; the linear
// filters and a triangle filter still missing a weight table (the first allocations) write
// nothing, a triangle filter failing later may have written some rows.
TEST(LinearTriangleResample, AllocationFailureInsideEachStrategy) {
    const struct {
        const char* why;
        HRESULT (SurfaceBlitter::*strategy)();
        uint32_t sw, sh, sd, dw, dh, dd, filter;
        // One table per filtered axis, so 2 for a surface and 3 for a volume. It stays 0 for the
        // linear filters, whose check goes by filter type instead.
        uint64_t tables;  // allocations whose failure leaves a weight table missing
    } cases[] = {
        {"linear 2-D", &SurfaceBlitter::ResampleLinear2D, 3, 5, 1, 4, 2, 1, FILTER_LINEAR, 0},
        {"linear 3-D", &SurfaceBlitter::ResampleLinear3D, 3, 5, 3, 4, 2, 2, FILTER_LINEAR, 0},
        {"triangle 2-D", &SurfaceBlitter::ResampleTriangle2D, 4, 6, 1, 3, 9, 1, FILTER_TRIANGLE, 2},
        {"triangle 3-D", &SurfaceBlitter::ResampleTriangle3D, 3, 2, 5, 2, 3, 7,
         FILTER_TRIANGLE | FILTER_CLAMP_U, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage source(c.sw, c.sh, c.sd, 4), blank(c.dw, c.dh, c.dd, 4);
        FillRandom(&source, 4);
        TestImage expected = blank;
        ASSERT_EQ(S_OK, Convert(&expected, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8, c.filter));
        // The codecs are made before the sweep, so it covers the strategy's own allocations;
        // the destination memory is reset in place, where the codec points.
        TestImage destination = blank;
        DirectCall call(&source, &destination, c.filter);
        const uint64_t failedRuns = testing_alloc::SweepAllocationFailures(
            [&] {
                // Copies into the existing buffer, since the destination codec was made once for
                // this memory and serves every run. It also restores rows that an earlier failed
                // run may have written.
                std::copy(blank.bytes.begin(), blank.bytes.end(), destination.bytes.begin());
                return (call.blitter.*c.strategy)();
            },
            [&](HRESULT hr, uint64_t failedAt) {
                // A failedAt of 0 marks the run in which no allocation failed; it must still give
                // the full picture after all the failed ones, using the same codecs.
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, hr);
                    EXPECT_EQ(expected.bytes, destination.bytes);
                    return;
                }
                SCOPED_TRACE(testing::Message() << "allocation " << failedAt);
                EXPECT_EQ(E_OUTOFMEMORY, hr);
                if ((c.filter & FILTER_TYPE_MASK) == FILTER_LINEAR || failedAt <= c.tables) {
                    EXPECT_EQ(blank.bytes, destination.bytes) << "failed before writing";
                }
            });
        // Demands at least two failing allocations beyond the weight tables, so that the sweep
        // also covers failures after the tables exist.
        EXPECT_GE(failedRuns, c.tables + 2);
    }
}

// Through the dispatcher: a failing allocation ends the conversion (E_OUTOFMEMORY inside a
// strategy, E_FAIL for a codec), never a different filter's picture reported as success.
TEST(LinearTriangleResample, AllocationFailureEndsTheConversion) {
    const struct {
        const char* why;
        uint32_t sw, sh, sd, dw, dh, dd, filter;
    } cases[] = {
        {"linear surface", 3, 5, 1, 4, 2, 1, FILTER_LINEAR},
        {"linear volume", 3, 2, 3, 2, 3, 2, FILTER_LINEAR | FILTER_CLAMP_W},
        {"triangle surface", 4, 6, 1, 3, 9, 1, FILTER_TRIANGLE},
        {"triangle volume", 3, 2, 5, 2, 3, 7, FILTER_TRIANGLE | FILTER_DITHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestImage source(c.sw, c.sh, c.sd, 4), blank(c.dw, c.dh, c.dd, 4);
        FillRandom(&source, 5);
        TestImage expected = blank;
        ASSERT_EQ(S_OK, Convert(&expected, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8, c.filter));
        uint32_t outOfMemory = 0;
        testing_alloc::SweepAllocationFailures(
            [&] {
                // A fresh copy for each run, because here the codecs are made inside Blit and no
                // pointer to the memory is kept between runs.
                TestImage destination = blank;
                const HRESULT hr =
                    Convert(&destination, D3DFMT_A8R8G8B8, &source, D3DFMT_A8R8G8B8, c.filter);
                return std::make_pair(hr, destination.bytes);
            },
            [&](std::pair<HRESULT, std::vector<uint8_t>> result, uint64_t failedAt) {
                SCOPED_TRACE(testing::Message() << "allocation " << failedAt);
                // Success is accepted even when an allocation failed, but only together with the
                // right picture.
                if (result.first == S_OK) {
                    EXPECT_EQ(expected.bytes, result.second);
                } else {
                    EXPECT_TRUE(result.first == E_OUTOFMEMORY || result.first == E_FAIL);
                    outOfMemory += result.first == E_OUTOFMEMORY;
                }
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, result.first);
                }
            });
        // Without this, a sweep that met nothing but E_FAIL from codec creation would pass without
        // having failed inside a strategy.
        EXPECT_GT(outOfMemory, 0u);
    }
}

// ---- Odd and large sizes against the reference ----

struct Formats {
    D3DFORMAT from, to;
};

void CompareWithReference(uint32_t sw, uint32_t sh, uint32_t sd, uint32_t dw, uint32_t dh,
                          uint32_t dd, uint32_t filter, Formats formats, uint32_t seed) {
    SCOPED_TRACE(testing::Message()
                 << sw << "x" << sh << "x" << sd << " to " << dw << "x" << dh << "x" << dd
                 << ", filter 0x" << std::hex << filter << ", formats " << std::dec << formats.from
                 << " to " << formats.to);
    TestImage source(sw, sh, sd, BytesPerPixel(formats.from));
    TestImage destination(dw, dh, dd, BytesPerPixel(formats.to));
    FillRandom(&source, seed);
    // Computed before the conversion, because the reference copies the destination's untouched
    // padding. An ASSERT below leaves only this helper, so the caller goes on with its next size.
    const std::vector<uint8_t> expected =
        ReferenceBytes(&source, formats.from, destination, formats.to, filter);
    ASSERT_EQ(S_OK, Convert(&destination, formats.to, &source, formats.from, filter));
    ASSERT_EQ(expected, destination.bytes);
}

TEST(LinearTriangleResample, OddSurfaceSizesMatchTheReference) {
    const uint32_t sizes[] = {1, 2, 3, 5, 17};
    const uint32_t filters[] = {FILTER_LINEAR, FILTER_LINEAR | CLAMP_ALL, FILTER_TRIANGLE,
                                FILTER_TRIANGLE | FILTER_CLAMP_V};
    uint32_t seed = 0;
    // 625 size combinations less the 25 with equal sizes leave 600, each with four filters, so
    // 2400 comparisons. Every one has its own seed and thus its own picture.
    for (uint32_t sw : sizes)
        for (uint32_t sh : sizes)
            for (uint32_t dw : sizes)
                for (uint32_t dh : sizes) {
                    if (sw == dw && sh == dh) continue;  // a same-size conversion
                    for (uint32_t filter : filters)
                        CompareWithReference(sw, sh, 1, dw, dh, 1, filter,
                                             {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, ++seed);
                }
}

TEST(LinearTriangleResample, OtherFormatsAndDitherMatchTheReference) {
    const struct {
        Formats formats;
        uint32_t filter;
    } cases[] = {
        {{D3DFMT_R5G6B5, D3DFMT_A8R8G8B8}, FILTER_LINEAR},
        {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, FILTER_TRIANGLE | FILTER_DITHER},
        {{D3DFMT_X1R5G5B5, D3DFMT_R5G6B5}, FILTER_LINEAR | FILTER_DITHER | CLAMP_ALL},
        {{D3DFMT_A8R8G8B8, D3DFMT_R8G8B8}, FILTER_TRIANGLE | CLAMP_ALL},
        {{D3DFMT_A8L8, D3DFMT_A8R8G8B8}, FILTER_BOX},
        {{D3DFMT_A8R8G8B8, D3DFMT_L8}, FILTER_TRIANGLE},
    };
    uint32_t seed = 1000;
    // None of the three sizes is a halving, which the box case needs because the reference
    // computes it as a triangle. Each size shrinks one axis and grows another, and the last one is
    // a volume.
    for (const auto& c : cases) {
        CompareWithReference(17, 5, 1, 3, 17, 1, c.filter, c.formats, ++seed);
        CompareWithReference(2, 3, 1, 5, 2, 1, c.filter, c.formats, ++seed);
        CompareWithReference(3, 2, 3, 5, 3, 2, c.filter, c.formats, ++seed);
    }
}

TEST(LinearTriangleResample, OddVolumeSizesMatchTheReference) {
    const uint32_t depths[] = {1, 2, 3, 5};
    const struct {
        uint32_t sw, sh, dw, dh;
    } planes[] = {{3, 2, 5, 1}, {1, 5, 2, 3}, {17, 1, 3, 1}, {2, 2, 2, 2}};
    const uint32_t filters[] = {FILTER_LINEAR, FILTER_LINEAR | CLAMP_ALL,
                                FILTER_TRIANGLE | FILTER_CLAMP_U, FILTER_TRIANGLE | CLAMP_ALL};
    uint32_t seed = 2000;
    for (const auto& p : planes)
        for (uint32_t sd : depths)
            for (uint32_t dd : depths) {
                // Only the 2x2 plane with equal depths is skipped. Where both depths are 1 the
                // other planes run as surfaces, so this sweep also crosses the border between the
                // surface and the volume filters.
                if (p.sw == p.dw && p.sh == p.dh && sd == dd) continue;
                for (uint32_t filter : filters)
                    CompareWithReference(p.sw, p.sh, sd, p.dw, p.dh, dd, filter,
                                         {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, ++seed);
            }
}

TEST(LinearTriangleResample, LargeSizesMatchTheReference) {
    // Scales far from 1 both ways, wrapping and clamped.
    CompareWithReference(3, 200, 1, 256, 7, 1, FILTER_TRIANGLE, {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
                         1);
    CompareWithReference(300, 2, 1, 41, 64, 1, FILTER_TRIANGLE | CLAMP_ALL,
                         {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, 2);
    CompareWithReference(5, 300, 1, 130, 3, 1, FILTER_LINEAR, {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
                         3);
    // Linear sampling reads two sources however strong the reduction: 129 columns onto 2 sample at
    // -0.5 and 64, so nearly all columns go unused.
    CompareWithReference(129, 3, 1, 2, 100, 1, FILTER_LINEAR | CLAMP_ALL,
                         {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, 4);
}

}  // namespace
