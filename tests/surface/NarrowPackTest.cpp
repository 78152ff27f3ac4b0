// tests/surface/NarrowPackTest.cpp
// The narrow-packing form of same-size conversion against the float rows, byte for byte over the
// whole destination buffer (padding and the pixels around the box included): every whole-byte
// source and packed destination of 16 bits or fewer, with and without dither and colour key, odd
// boxes, slices and pitches. Also that every covered pair gets fitted formulas, the vector rows
// against the table loop at every width, and where it declines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "surface/NarrowPack.h"
#include "surface/SurfaceBlitter.h"
#include "tests/support/CpuMasks.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::Picture;
using surface_test::TestImage;

// Checks the narrow-packing path at two levels. Whole conversions run through SurfaceBlitter
// twice, once with plainLoops set as the reference and once without, and the two destination
// buffers must agree byte for byte. Below that, a NarrowPackPlan is built from a source and a
// destination codec, and NarrowPackRowFast is held against NarrowPackRowPlain on single rows.
// Equal bytes alone would not show that the fast path ran, so the tests also check the accept
// result, the plan's flags, the returned pixel counts or the wide-form call counter.
struct FormatBytes {
    D3DFORMAT format;
    uint32_t bytes;
};

const FormatBytes SOURCES[] = {
    {D3DFMT_R8G8B8, 3}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_A8, 1}};
// VectorRowsMatchTheTableLoopAndStayInTheirRows picks entries 0, 5 and 6 by index, so reordering
// this table changes which formats that test covers.
const FormatBytes RGB_DESTINATIONS[] = {
    {D3DFMT_R5G6B5, 2},   {D3DFMT_X1R5G5B5, 2}, {D3DFMT_A1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2},
    {D3DFMT_X4R4G4B4, 2}, {D3DFMT_A8R3G3B2, 2}, {D3DFMT_R3G3B2, 1}};
const FormatBytes LUMINANCE_DESTINATIONS[] = {{D3DFMT_L8, 1}, {D3DFMT_A8L8, 2}, {D3DFMT_A4L4, 1}};

// Keys that pixels drawn from KEY_BYTES can equal: one for every source with red, green and blue,
// one for A8 (whose missing channels decode as white).
constexpr D3DCOLOR KEYS[] = {0xFF10FF20, 0x20FFFFFF};
// Three values keep key hits frequent. A pixel matches the red, green and blue of 0xFF10FF20 about
// once in 27 draws, and an A8 pixel matches the alpha of 0x20FFFFFF about once in 3. Bytes drawn
// from the full range would hardly ever hit a four-byte key.
constexpr uint8_t KEY_BYTES[] = {0x10, 0x20, 0xFF};

// Runs one conversion and returns the whole destination buffer, so a caller's comparison also sees
// stray writes outside the box. With plain set the result is the reference. When accepted is
// given, it receives what ConvertByNarrowPack answers for the same pair of codecs.
std::vector<uint8_t> Convert(Picture source, D3DFORMAT from, D3DCOLOR key, Picture destination,
                             D3DFORMAT to, bool dither, bool plain, bool* accepted = nullptr) {
    PixelRegion dst = destination.Region(to);
    dst.dither = dither;
    SurfaceBlitter blitter;
    blitter.source.reset(CreatePixelCodec(source.Region(from, key)));
    blitter.destination.reset(CreatePixelCodec(dst));
    if (accepted) *accepted = ConvertByNarrowPack(*blitter.source, *blitter.destination);
    // The direct ConvertByNarrowPack call above may already have written the pixels. Refilling
    // here makes the returned bytes the work of ConvertSameSize alone, and bytes it leaves
    // untouched read 0x5A in both runs.
    destination.image.bytes.assign(destination.image.bytes.size(), 0x5A);
    blitter.plainLoops = plain;
    EXPECT_EQ(S_OK, blitter.ConvertSameSize());
    return destination.image.bytes;
}

TEST(NarrowPack, MatchesTheFloatRowsForEveryPairBoxDitherAndKey) {
    // Widths sit on and beside 16 and 256, and two boxes have a single column or a single row.
    // Pixel counts differ widely: 5 x 3 is 15 and 31 x 5 x 2 is 310, while 16 x 256 and 64 x 64
    // are 4096 and 17 x 241 is 4097.
    const struct {
        uint32_t w, h, d;
    } boxes[] = {{1, 4097, 1}, {3, 1400, 1}, {15, 300, 1}, {16, 256, 1}, {17, 241, 1}, {17, 81, 3},
                 {31, 5, 2},   {257, 17, 1}, {257, 5, 5},  {4099, 1, 1}, {64, 64, 1},  {5, 3, 1}};
    // The fixed seed makes a failure repeatable. One generator feeds the whole nest of loops, so
    // adding or moving a box, format or key changes the pixels of the cases after it.
    std::mt19937 random(23);
    std::vector<FormatBytes> destinations(std::begin(RGB_DESTINATIONS), std::end(RGB_DESTINATIONS));
    destinations.insert(destinations.end(), std::begin(LUMINANCE_DESTINATIONS),
                        std::end(LUMINANCE_DESTINATIONS));
    for (const auto& box : boxes) {
        for (const auto& from : SOURCES) {
            for (const auto& to : destinations) {
                for (bool dither : {false, true}) {
                    // Zero stands for no key. Both keys are tried on each source, so some runs
                    // carry a key that cannot match, such as 0xFF10FF20 on A8, whose colour
                    // decodes as white.
                    for (D3DCOLOR key : {D3DCOLOR(0), KEYS[0], KEYS[1]}) {
                        SCOPED_TRACE(testing::Message()
                                     << box.w << "x" << box.h << "x" << box.d << " " << from.format
                                     << " to " << to.format << (dither ? " dithered" : "")
                                     << " key " << std::hex << key);
                        Picture source(box.w, box.h, box.d, from.bytes, 5 + box.w % 3);
                        Picture destination(box.w, box.h, box.d, to.bytes, 6 + box.h % 5);
                        for (uint8_t& b : source.image.bytes) {
                            // Without a key the bytes take the full range, to exercise the
                            // conversion itself; with one they come from the small set, so that
                            // matching and other pixels mix within a row.
                            b = key ? KEY_BYTES[random() % 3] : uint8_t(random());
                        }
                        bool accepted = false;
                        const std::vector<uint8_t> expected =
                            Convert(source, from.format, key, destination, to.format, dither, true);
                        const std::vector<uint8_t> got =
                            Convert(source, from.format, key, destination, to.format, dither, false,
                                    &accepted);
                        ASSERT_EQ(0, std::memcmp(expected.data(), got.data(), got.size()));
                        // The product is taken in 64 bits before the comparison. Size alone
                        // decides acceptance here, because each pair in the tables is a covered
                        // one; smaller boxes must be declined and still give the same bytes.
                        const bool large =
                            uint64_t(box.w) * box.h * box.d >= NARROW_PACK_MINIMUM_PIXELS;
                        // Without this check a path that declined everything would pass the byte
                        // comparison, since both runs could then take the same loops.
                        EXPECT_EQ(large, accepted);
                    }
                }
            }
        }
    }
}

// The fast rows must really run: every covered pair, cell and threshold gets its formula.
TEST(NarrowPack, EveryCoveredPairIsFittedAndKeyedPixelsAreFound) {
    std::vector<FormatBytes> destinations(std::begin(RGB_DESTINATIONS), std::end(RGB_DESTINATIONS));
    destinations.insert(destinations.end(), std::begin(LUMINANCE_DESTINATIONS),
                        std::end(LUMINANCE_DESTINATIONS));
    for (const auto& from : SOURCES) {
        for (const auto& to : destinations) {
            for (bool dither : {false, true}) {
                SCOPED_TRACE(testing::Message() << from.format << " to " << to.format << dither);
                // The images can be tiny because the plan is made from the two codecs and no row
                // is converted in this test.
                TestImage a(4, 4, 1, 4), b(4, 4, 1, 4);
                PixelRegion dst = b.Region(to.format);
                dst.dither = dither;
                // The key has to be one the source can produce, or hasKey would be false: A8
                // decodes as white, so its key needs white in red, green and blue.
                const D3DCOLOR key = from.format == D3DFMT_A8 ? KEYS[1] : KEYS[0];
                std::unique_ptr<PixelCodec> s(CreatePixelCodec(a.Region(from.format, key)));
                std::unique_ptr<PixelCodec> d(CreatePixelCodec(dst));
                auto plan = std::make_unique<NarrowPackPlan>();
                ASSERT_TRUE(BuildNarrowPackPlan(*s, *d, plan.get()));
                EXPECT_TRUE(plan->fitted);
                EXPECT_TRUE(plan->hasKey);
                const bool luminance =
                    to.format == D3DFMT_L8 || to.format == D3DFMT_A8L8 || to.format == D3DFMT_A4L4;
                // An A8 source has the same white colour in each pixel, so its luminance does not
                // vary and no weighing is expected, even for a luminance destination.
                EXPECT_EQ(luminance && from.format != D3DFMT_A8, plan->hasLuminance);
            }
        }
    }
    // An X8R8G8B8 pixel decodes with alpha 1.0, so a key with another alpha matches nothing.
    TestImage a(4, 4, 1, 4), b(4, 4, 1, 4);
    std::unique_ptr<PixelCodec> s(CreatePixelCodec(a.Region(D3DFMT_X8R8G8B8, 0x8010FF20)));
    std::unique_ptr<PixelCodec> d(CreatePixelCodec(b.Region(D3DFMT_R5G6B5)));
    auto plan = std::make_unique<NarrowPackPlan>();
    ASSERT_TRUE(BuildNarrowPackPlan(*s, *d, plan.get()));
    // The key differs from KEYS[0] only in its alpha, 0x80 against 0xFF, so it is the alpha that
    // makes the plan drop it.
    EXPECT_FALSE(plan->hasKey);
}

TEST(NarrowPack, VectorRowsMatchTheTableLoopAndStayInTheirRows) {
    UnderEachCpuMask(CPU_AVX2 | CPU_AVX512BW, [&] {
        // Lengths on and next to multiples of 16 leave tails of different sizes after the vector
        // groups; 0 is the empty row and 1, 4 and 15 are shorter than 16 pixels.
        constexpr uint32_t WIDTHS[] = {0,  1,  4,  15, 16, 17, 19, 20, 21,
                                       31, 32, 33, 47, 48, 63, 64, 65, 257};
        // Seeded inside the callback, so each CPU mask is tested on the same pixels.
        std::mt19937 random(2323);
        for (const auto& from : SOURCES) {
            for (const auto& to : {RGB_DESTINATIONS[0], RGB_DESTINATIONS[6], RGB_DESTINATIONS[5],
                                   LUMINANCE_DESTINATIONS[0], LUMINANCE_DESTINATIONS[1],
                                   LUMINANCE_DESTINATIONS[2]}) {
                TestImage a(4, 4, 1, 4), b(4, 4, 1, 4);
                PixelRegion dst = b.Region(to.format);
                dst.dither = true;
                const D3DCOLOR key = from.format == D3DFMT_A8 ? KEYS[1] : KEYS[0];
                std::unique_ptr<PixelCodec> s(CreatePixelCodec(a.Region(from.format, key)));
                std::unique_ptr<PixelCodec> d(CreatePixelCodec(dst));
                auto plan = std::make_unique<NarrowPackPlan>();
                ASSERT_TRUE(BuildNarrowPackPlan(*s, *d, plan.get()));
                for (uint32_t width : WIDTHS) {
                    // z serves both as the slice passed to the rows and as the number of pixels
                    // done by the plain head, so the fast rows begin at pixel 0, 3 or 5, the last
                    // one streamed.
                    for (const auto& [z, stream] :
                         {std::pair{0u, false}, {3u, false}, {5u, true}}) {
                        SCOPED_TRACE(testing::Message() << from.format << " to " << to.format
                                                        << " width " << width << " z " << z);
                        // Exactly the row's bytes, so a read past its end shows under the
                        // sanitizers.
                        std::vector<uint8_t> row(size_t(width) * from.bytes);
                        for (uint8_t& v : row) v = KEY_BYTES[random() % 3];
                        // Sixteen guard bytes follow the row. They hold 0x5A in both buffers and
                        // are part of the final comparison, so a store past the row's end shows
                        // up.
                        const size_t bytes = size_t(width) * to.bytes + 16;
                        std::vector<uint8_t> plain(bytes, 0x5A);
                        NarrowPackRowPlain(*plan, row.data(), plain.data(), 0, width, 2, z);
                        // The vector steps start at any pixel after a plain head; streamed, at one
                        // whose destination lies on a cache line.
                        const uint32_t start = std::min(width, z);
                        // The 64 spare bytes leave room to move fast forward by up to 63. With
                        // start 5 and two-byte pixels it stops 54 bytes past a cache line, which
                        // puts pixel 5 exactly on the next one.
                        std::vector<uint8_t> storage(bytes + 64, 0x5A);
                        uint8_t* fast = storage.data();
                        while ((reinterpret_cast<uintptr_t>(fast) + start * to.bytes) % 64) ++fast;
                        NarrowPackRowPlain(*plan, row.data(), fast, 0, start, 2, z);
                        // The result is the index of the first pixel not yet written, not a count
                        // from start, which is why the plain loop below can go on from it.
                        const uint32_t done =
                            NarrowPackRowFast(*plan, row.data(), fast, start, width, 2, z, stream);
                        EXPECT_LE(done, width);
                        NarrowPackRowPlain(*plan, row.data(), fast, done, width, 2, z);
                        ASSERT_EQ(0, std::memcmp(plain.data(), fast, bytes));
                    }
                }
            }
        }
    });
}

// The luminance level weighs three bytes, so no per-byte table proves it: the vector rows are
// compared with the table loop (the encoder's own arithmetic on the decoder's own values, both
// checked when the plan is made) over every colour at every threshold cell, at both scales. The
// sanitizer builds, unoptimised, take every 61st colour.
TEST(NarrowPack, LuminanceVectorRowsMatchTheTableLoopForEveryColourAndCell) {
#ifdef NDEBUG
    constexpr uint32_t COLOUR_STEP = 1;
#else
    // One row then spans 4096 * 61 = 249856 colours, so 68 rows cover the range instead of 4096.
    constexpr uint32_t COLOUR_STEP = 61;
#endif
    constexpr uint32_t W = 4096;
    std::vector<uint8_t> row(W * 4), plain(W), fast(W);
    for (const CpuMaskCase& c : {CPU_MASK_CASES[0], CPU_MASK_CASES[1]}) {
        SCOPED_TRACE(c.name);
        ScopedCpuFeatureMask mask(c.mask);
        // Read after the mask is set, because the mask decides which feature's counter applies.
        // The check at the end of the pass needs it to have grown when AVX2 is available and to be
        // unchanged otherwise.
        const uint64_t before =
            WideFormCalls(HasCpuFeature(CPU_AVX512BW) ? CPU_AVX512BW : CPU_AVX2);
        for (D3DFORMAT to : {D3DFMT_L8, D3DFMT_A4L4}) {
            for (bool dither : {false, true}) {
                TestImage a(4, 4, 1, 4), b(4, 4, 1, 4);
                PixelRegion dst = b.Region(to);
                dst.dither = dither;
                std::unique_ptr<PixelCodec> s(CreatePixelCodec(a.Region(D3DFMT_X8R8G8B8)));
                std::unique_ptr<PixelCodec> d(CreatePixelCodec(dst));
                auto plan = std::make_unique<NarrowPackPlan>();
                ASSERT_TRUE(BuildNarrowPackPlan(*s, *d, plan.get()));
                ASSERT_TRUE(plan->hasLuminance);
                // Without dither every cell has the same threshold.
                const uint32_t cells = dither ? 16 : 1;
                for (uint32_t first = 0; first < (1u << 24); first += W * COLOUR_STEP) {
                    for (uint32_t x = 0; x < W; ++x) {
                        // The mask wraps the last row back to low colours when the step runs past
                        // 24 bits, and keeps the unused top byte of the pixel zero.
                        const uint32_t colour = (first + x * COLOUR_STEP) & 0xFFFFFF;
                        std::memcpy(&row[x * 4], &colour, 4);
                    }
                    for (uint32_t cell = 0; cell < cells; ++cell) {
                        // Splits the index into row and slice, so the 16 cells are the pairs of y
                        // and z from 0 to 3; cell 6 is y 1, z 2.
                        const uint32_t y = cell / 4, z = cell % 4;
                        NarrowPackRowPlain(*plan, row.data(), plain.data(), 0, W, y, z);
                        const uint32_t done =
                            NarrowPackRowFast(*plan, row.data(), fast.data(), 0, W, y, z, false);
                        // W is a multiple of the vector groups, so no tail may remain. A shorter
                        // result would leave bytes of an earlier pass in fast, and the comparison
                        // below would read them.
                        ASSERT_EQ(W, done);
                        ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), W))
                            << to << " dither " << dither << " colours from " << first << " cell "
                            << cell;
                    }
                }
            }
        }
        EXPECT_EQ(HasCpuFeature(CPU_AVX2),
                  WideFormCalls(HasCpuFeature(CPU_AVX512BW) ? CPU_AVX512BW : CPU_AVX2) > before);
    }
}

// Destinations past the streaming size: with source and destination on cache lines the rows
// are stored around the caches, otherwise as usual; both give the float rows' bytes.
TEST(NarrowPack, LargeBoxesMatchTheFloatRowsStreamedOrNot) {
    // A row is 2048 * 2 = 4096 destination bytes, so H rows come to NARROW_PACK_STREAMING_BYTES,
    // rounded down to whole rows.
    constexpr uint32_t W = 2048, H = uint32_t(NARROW_PACK_STREAMING_BYTES / (2 * 2048));
    const auto freeBytes = [](uint8_t* p) { std::free(p); };
    // The extra 64 bytes hold the shift by offset 16 and keep the size a multiple of the
    // alignment, as aligned_alloc requires. Such memory must be released with free, hence the
    // deleter.
    std::unique_ptr<uint8_t, decltype(freeBytes)> source(
        static_cast<uint8_t*>(std::aligned_alloc(64, size_t(W) * H * 4 + 64)), freeBytes);
    std::unique_ptr<uint8_t, decltype(freeBytes)> plain(
        static_cast<uint8_t*>(std::aligned_alloc(64, size_t(W) * H * 2 + 64)), freeBytes);
    std::unique_ptr<uint8_t, decltype(freeBytes)> fast(
        static_cast<uint8_t*>(std::aligned_alloc(64, size_t(W) * H * 2 + 64)), freeBytes);
    ASSERT_TRUE(source && plain && fast);
    std::mt19937 random(99);
    for (size_t i = 0; i < size_t(W) * H * 4 + 64; ++i) source.get()[i] = uint8_t(random());
    // Offset 0 leaves source and destination on cache lines; 16 moves both off them.
    for (uint32_t offset : {0u, 16u}) {
        SCOPED_TRACE(offset);
        const auto region = [&](uint8_t* pixels, D3DFORMAT format, uint32_t bytes) {
            PixelRegion r = {};
            r.pixels = pixels + offset;
            r.format = format;
            // The pitch has no padding, so the destination is one contiguous block and a single
            // memcmp covers it.
            r.rowPitch = W * bytes;
            r.bounds = {0, 0, W, H, 0, 1};
            r.box = r.bounds;
            r.dither = 1;
            return r;
        };
        for (bool usePlain : {true, false}) {
            SurfaceBlitter blitter;
            blitter.source.reset(CreatePixelCodec(region(source.get(), D3DFMT_X8R8G8B8, 4)));
            blitter.destination.reset(
                CreatePixelCodec(region(usePlain ? plain.get() : fast.get(), D3DFMT_R5G6B5, 2)));
            blitter.plainLoops = usePlain;
            ASSERT_EQ(S_OK, blitter.ConvertSameSize());
        }
        ASSERT_EQ(0, std::memcmp(plain.get() + offset, fast.get() + offset, size_t(W) * H * 2));
    }
}

TEST(NarrowPack, DeclinesWhatTheTablesDoNotDescribe) {
    // 128 x 128 is 16384 pixels. The two accepted pairs show that this is large enough, so the
    // refusals below come from the formats or the memory and not from the size.
    constexpr uint32_t N = 128;
    TestImage a(N, N, 1, 4), b(N, N, 1, 4);
    const auto accepts = [](const PixelRegion& from, const PixelRegion& to) {
        std::unique_ptr<PixelCodec> s(CreatePixelCodec(from));
        std::unique_ptr<PixelCodec> d(CreatePixelCodec(to));
        return ConvertByNarrowPack(*s, *d);
    };
    EXPECT_TRUE(accepts(a.Region(D3DFMT_X8R8G8B8), b.Region(D3DFMT_R5G6B5)));
    EXPECT_TRUE(accepts(a.Region(D3DFMT_X8R8G8B8), b.Region(D3DFMT_L8)));
    // Refused for its source, whose channels are not whole bytes; the next pair is refused for a
    // 32-bit destination, and the one after for a palette source.
    EXPECT_FALSE(accepts(a.Region(D3DFMT_R5G6B5), b.Region(D3DFMT_X1R5G5B5)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_X8R8G8B8), b.Region(D3DFMT_X8R8G8B8)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_P8), b.Region(D3DFMT_R5G6B5)));
    EXPECT_FALSE(accepts(a.Region(D3DFMT_A8R8G8B8), a.Region(D3DFMT_R5G6B5)));  // shared memory
}

}  // namespace
