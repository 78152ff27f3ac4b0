// tests/surface/LinearRowsFastTest.cpp
// The vector form of the bilinear surface filter against the plain loop, byte for byte over the
// whole destination buffer: both 32-bit sources, boxes inside larger pictures, odd, thin and
// single-pixel sizes both ways, wrapping and clamped axes, dithered narrow destinations; and
// where it declines.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "surface/LinearRowsFast.h"
#include "surface/SurfaceBlitter.h"
#include "tests/support/CpuMasks.h"
#include "tests/surface/SurfaceTestImage.h"

namespace {

using surface_test::TestImage;

// A box of w x h inside a larger picture: three spare columns on the left, one on the right, a
// spare row above and below.
struct Picture {
    TestImage image;
    uint32_t w, h;
    Picture(uint32_t w_, uint32_t h_, uint32_t bpp)
        : image(w_ + 4, h_ + 2, 1, bpp, 5), w(w_), h(h_) {}
    PixelRegion Region(D3DFORMAT format, D3DCOLOR key = 0) {
        PixelRegion r = image.Region(format, key);
        // The box is half open: with w = 64 it holds columns 3 to 66, and column 67 is the spare
        // one on the right. Spare pixels lie directly beside the box, so a write that runs past it
        // lands in bytes the tests compare.
        r.box = {3, 1, 3 + w, 1 + h, 0, 1};
        return r;
    }
};

// Runs the strategy itself instead of Blit, so codecs, filter and loop choice are all set here by
// hand. The destination comes by value: each call starts from the caller's bytes and leaves them
// alone, which lets a plain and a fast run be compared over the whole buffer.
std::vector<uint8_t> Resample(Picture& source, D3DFORMAT from, Picture destination, D3DFORMAT to,
                              uint32_t filter, bool plain, D3DCOLOR key = 0) {
    PixelRegion dst = destination.Region(to);
    dst.dither = filter & FILTER_DITHER;
    SurfaceBlitter blitter;
    blitter.source.reset(CreatePixelCodec(source.Region(from, key)));
    blitter.destination.reset(CreatePixelCodec(dst));
    blitter.filter = filter;
    blitter.plainLoops = plain;
    EXPECT_EQ(S_OK, blitter.ResampleLinear2D());
    // The codec is deleted before the bytes are read, as the destination counts as final only
    // then.
    blitter.destination.reset();
    return destination.image.bytes;
}

TEST(LinearRowsFast, MatchesThePlainLoop) {
    UnderEachCpuMask(CPU_AVX2 | CPU_AVX512BW, [&] {
        const struct {
            // Some destination areas sit right around 4096 pixels, that of a 64x64 box: 4096x1
            // meets it, 4097x1 passes it by one and 91x45 = 4095 stays one short.
            uint32_t sw, sh, dw, dh;
        } sizes[] = {{1, 1, 64, 64},     {1, 7, 4096, 1},       {7, 1, 1, 4096},
                     {3, 2, 65, 67},     {300, 5, 97, 61},      {33, 97, 129, 127},
                     {640, 480, 91, 45}, {1000, 750, 123, 131}, {64, 64, 4097, 1},
                     {511, 513, 64, 64}, {2, 4096, 3, 2048},    {129, 3, 4095, 2}};
        const struct {
            D3DFORMAT format;
            uint32_t bytes;
        } destinations[] = {
            {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_R5G6B5, 2}, {D3DFMT_A4R4G4B4, 2}};
        const uint32_t filters[] = {FILTER_LINEAR, FILTER_LINEAR | FILTER_CLAMP_U | FILTER_CLAMP_V,
                                    FILTER_LINEAR | FILTER_CLAMP_V | FILTER_DITHER};
        // Seeded inside the body, so each run of it draws the same pictures.
        std::mt19937 random(42);
        for (const auto& size : sizes) {
            for (D3DFORMAT from : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
                Picture source(size.sw, size.sh, 4);
                for (uint8_t& b : source.image.bytes) b = uint8_t(random());
                for (const auto& to : destinations) {
                    for (uint32_t filter : filters) {
                        SCOPED_TRACE(testing::Message()
                                     << size.sw << "x" << size.sh << " to " << size.dw << "x"
                                     << size.dh << " " << from << " to " << to.format
                                     << " filter 0x" << std::hex << filter);
                        Picture destination(size.dw, size.dh, to.bytes);
                        // Random bytes also fill the spare pixels around the box; both runs copy
                        // them, so a stray write by just one form shows up as a difference.
                        for (uint8_t& b : destination.image.bytes) b = uint8_t(random());
                        const auto expected =
                            Resample(source, from, destination, to.format, filter, true);
                        const auto got =
                            Resample(source, from, destination, to.format, filter, false);
                        ASSERT_EQ(expected, got);
                    }
                }
            }
        }
    });
}

TEST(LinearRowsFast, AcceptsLargeBoxesAndDeclinesTheRest) {
    Picture source(40, 30, 4);
    // Calls the vector form directly and returns whether it took the job. The picture is declared
    // before the codecs, so it is destroyed after them and the memory they work on outlives them.
    const auto accepts = [&](D3DFORMAT from, uint32_t dw, uint32_t dh, D3DCOLOR key) {
        Picture destination(dw, dh, 4);
        std::unique_ptr<PixelCodec> s(CreatePixelCodec(source.Region(from, key)));
        PixelRegion dst = destination.Region(D3DFMT_X8R8G8B8);
        std::unique_ptr<PixelCodec> d(CreatePixelCodec(dst));
        const auto u = BuildLinearTaps(s->width, dw, true);
        const auto v = BuildLinearTaps(s->height, dh, true);
        return ResampleLinearRowsFast(*s, *d, u.get(), v.get());
    };
    // Without AVX2 even this box must be declined, so the expected answer is the feature test
    // itself and not a plain true.
    EXPECT_EQ(HasCpuFeature(CPU_AVX2), accepts(D3DFMT_A8R8G8B8, 64, 64, 0));
    EXPECT_FALSE(accepts(D3DFMT_A8R8G8B8, 63, 64, 0));           // below the minimum
    EXPECT_FALSE(accepts(D3DFMT_A8R8G8B8, 64, 64, 0xFF000000));  // colour key: plain loop
    EXPECT_FALSE(accepts(D3DFMT_R5G6B5, 64, 64, 0));             // not a 32-bit source
}

// With a colour key the plain loop runs and blackens the keyed pixels.
TEST(LinearRowsFast, KeyedSourcesTakeThePlainLoop) {
    Picture source(2, 2, 4);
    // Every pixel in the box equals the key, so whatever the weights, only blackened pixels are
    // mixed and the result is 0 in all four channels.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) source.image.Set(3 + x, 1 + y, 0, 0xFF102030);
    Picture destination(64, 64, 4);
    const auto got = Resample(source, D3DFMT_A8R8G8B8, destination, D3DFMT_A8R8G8B8, FILTER_LINEAR,
                              false, 0xFF102030);
    const auto expected = Resample(source, D3DFMT_A8R8G8B8, destination, D3DFMT_A8R8G8B8,
                                   FILTER_LINEAR, true, 0xFF102030);
    EXPECT_EQ(expected, got);
    // Resample worked on a copy, so its bytes go back into the picture before Get can read one;
    // the offsets 3 and 1 skip the spare columns and row.
    destination.image.bytes = got;
    EXPECT_EQ(0u, destination.image.Get(3 + 10, 1 + 10));
}

}  // namespace
