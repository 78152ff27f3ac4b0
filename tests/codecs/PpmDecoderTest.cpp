// tests/codecs/PpmDecoderTest.cpp
// DecodePpm: "P3" and "P6" pixmaps, tokens and comments, the byte after a P6 maxval, maxval
// scaling, samples above maxval, and the rejections.
#include <gtest/gtest.h>

#include <string>

#include "codecs/image/Decoders.h"
#include "tests/images/ByteWriting.h"
#include "tests/support/FailingAllocator.h"

using namespace std::string_literals;

namespace {

// The byte vector dies when this returns, so callers may look at the pixels afterwards only
// because the decoder puts them in a buffer of its own, which the ownsPixels checks below confirm.
HRESULT Decode(DecodedImage* image, const std::string& text) {
    const std::vector<uint8_t> file = BytesOf(text);
    return DecodePpm(image, file.data(), uint32_t(file.size()));
}

// The pixels as 32-bit values, top row first.
std::vector<uint32_t> Pixels(const DecodedImage& image) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < image.rect.bottom; ++y)
        for (int32_t x = 0; x < image.rect.right; ++x) {
            // Rows are found through the pitch, and the four bytes are joined lowest first. Stored
            // blue, green, red, filler thus reads as 0xFFRRGGBB: bytes 30 20 10 FF (hex) become
            // 0xFF102030.
            const uint8_t* p = image.pixels + y * image.pitch + 4 * x;
            out.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                          uint32_t(p[3]) << 24);
        }
    return out;
}

}  // namespace

TEST(PpmDecoder, GoodPixmapsDecodeToExactPixels) {
    // The s suffix keeps the zero byte. As a plain literal the string would end after 0xFF and
    // lose the last two samples.
    const std::string sixBytes = "\x10\x20\x30\xFF\x00\x7F"s;
    // Scaling rounds down: at maxval 1000, 500 gives 127.5 and so 0x7F, 999 gives 254.7 and so
    // 0xFE, and 4 gives 1.02 and so 1. At maxval 4294967295 the product sample x 255 no longer
    // fits 32 bits, so the 0x7F expected for 2147483648 needs wider arithmetic. In the CR case the
    // first 0x0A belongs to the line end and the second is the red sample.
    const struct {
        const char* why;
        std::string file;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"P6 with a line feed after maxval", "P6\n2 1\n255\n" + sixBytes, {0xFF102030, 0xFFFF007F}},
        {"P6 with CR LF after maxval", "P6\n2 1\n255\r\n" + sixBytes, {0xFF102030, 0xFFFF007F}},
        {"P6 with a space after maxval", "P6 2 1 255 " + sixBytes, {0xFF102030, 0xFFFF007F}},
        {"P6 whose first sample is a line feed after CR",
         "P6\n1 1\n255\r\x0A\x0A\x0B\x0C",
         {0xFF0A0B0C}},
        {"P6 bytes after the last pixel are ignored",
         "P6\n1 1\n255\n\x01\x02\x03junk",
         {0xFF010203}},
        {"P6 maxval 15 scales", "P6 1 1 15\n\x0F\x00\x07"s, {0xFFFF0077}},
        {"P3 maxval 15: 7 x 255 / 15 = 119", "P3\n1 1\n15\n15 0 7\n", {0xFFFF0077}},
        {"P3 maxval 1000 scales down", "P3 2 1 1000 500 1000 0 999 1 4", {0xFF7FFF00, 0xFFFE0001}},
        {"P3 with every kind of white space",
         "P3\t2\v1\f255\r\n1 2 3\n4 5 6",
         {0xFF010203, 0xFF040506}},
        {"P3 last sample ended by the end of the data", "P3 1 1 255 9 8 7", {0xFF090807}},
        {"P3 text after the last sample is ignored", "P3 1 1 255 9 8 7 garbage", {0xFF090807}},
        {"comments wherever white space may stand",
         "P3# magic\n#\n1 # width\n1\n# between\n255\n#x\n1 #r\n2\n# g\n 3\n",
         {0xFF010203}},
        {"a comment right after the magic", "P6#c\n1 1 255\n\x01\x02\x03", {0xFF010203}},
        {"P3 leading zeros", "P3 0001 01 00255 007 0 0", {0xFF070000}},
        {"P3 maxval 1 spreads to full range", "P3 1 1 1 1 0 1", {0xFFFF00FF}},
        {"P3 maxval as large as 32 bits allow",
         "P3 1 1 4294967295 4294967295 2147483648 0",
         {0xFFFF7F00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        // A failed decode must end the test here, because the checks below read through
        // image.pixels.
        ASSERT_EQ(S_OK, Decode(&image, c.file));
        EXPECT_EQ(D3DFMT_X8R8G8B8, image.format);
        EXPECT_EQ(4u * uint32_t(image.rect.right), image.pitch);
        EXPECT_EQ(1u, image.ownsPixels);
        EXPECT_EQ(nullptr, image.palette);
        EXPECT_EQ(c.expected, Pixels(image));
    }
}

TEST(PpmDecoder, ImageOfSeveralRowsKeepsItsGeometry) {
    DecodedImage image;
    // Six different greys make a swapped width and height, or a wrong row order, show up in the
    // pixel list as well as in the rectangle.
    ASSERT_EQ(S_OK, Decode(&image, "P3 2 3 255 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6"));
    EXPECT_EQ(0, image.rect.left);
    EXPECT_EQ(0, image.rect.top);
    EXPECT_EQ(2, image.rect.right);
    EXPECT_EQ(3, image.rect.bottom);
    EXPECT_EQ(8u, image.pitch);
    EXPECT_EQ((std::vector<uint32_t>{0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404, 0xFF050505,
                                     0xFF060606}),
              Pixels(image));
}

// Every byte a binary pixmap can hold, at several maxvals: each sample scales to
// sample x 255 / maxval rounded down, in every channel, and the first value above maxval is
// refused.
TEST(PpmDecoder, BinarySamplesScaleExactlyAtEveryMaxval) {
    for (const uint32_t maxval : {1u, 2u, 3u, 7u, 100u, 128u, 254u, 255u}) {
        SCOPED_TRACE(testing::Message() << "maxval " << maxval);
        // A width of maxval + 1 gives one pixel to each value from 0 to maxval, so the red channel
        // runs through the whole legal range in a single row.
        std::string file =
            "P6 " + std::to_string(maxval + 1) + " 1 " + std::to_string(maxval) + "\n";
        std::vector<uint32_t> expected;
        for (uint32_t v = 0; v <= maxval; ++v) {
            const uint32_t w = maxval - v;  // the channels see the values in different orders
            file += char(v);
            file += char(w);
            file += char(v / 2);
            // The product is at most 255 x 255 = 65025, so 32 bits suffice here. At maxval 3 and v
            // = 1 the pixel is 85, 170, 0, which would also expose swapped channels.
            const auto scale = [maxval](uint32_t sample) { return sample * 255 / maxval; };
            expected.push_back(0xFF000000u | scale(v) << 16 | scale(w) << 8 | scale(v / 2));
        }
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, file));
        EXPECT_EQ(expected, Pixels(image));
        // With maxval 255 no byte can be too large, and char(256) would wrap to a legal 0.
        if (maxval == 255) continue;
        // The last byte is the blue sample of the last pixel, so the range check has to hold right
        // to the end of the data.
        file[file.size() - 1] = char(maxval + 1);
        DecodedImage refused;
        EXPECT_EQ(E_FAIL, Decode(&refused, file));
    }
}

TEST(PpmDecoder, BadPixmapsAreRejected) {
    // The size cases fail for different reasons. 65536 x 16384 x 4 is exactly 2^32 and would wrap
    // to 0 in 32 bits. 30000 x 30000 x 4 = 3600000000 still fits, so that image must be refused
    // for having too little data. 2147483648 is one more than a signed 32-bit rectangle edge can
    // hold. In "1 2 # 3" the comment swallows the third sample.
    const struct {
        const char* why;
        std::string file;
    } cases[] = {
        {"one byte", "P"},
        {"nothing after the magic", "P6"},
        {"grey map P5", "P5 1 1 255 \x01"},
        {"grey map P2", "P2 1 1 255 1"},
        {"bitmap P1", "P1 1 1 1"},
        {"lower-case magic", "p6 1 1 255 \x01\x02\x03"},
        {"width 0", "P3 0 1 255 1 2 3"},
        {"height 0", "P3 1 0 255 1 2 3"},
        {"maxval 0", "P3 1 1 0 0 0 0"},
        {"P6 maxval 256", "P6 1 1 256 \x01\x02\x03"},
        {"P6 maxval 1000", "P6 1 1 1000 \x01\x02\x03\x04\x05\x06"},
        {"comment right after the digits of a token", "P3 1# c\n 1 255 1 2 3"},
        {"letter inside a token", "P3 1 1x 255 1 2 3"},
        {"sign before a token", "P3 1 1 255 -1 2 3"},
        {"token value beyond 32 bits", "P3 4294967296 1 255 1 2 3"},
        {"data ends inside the header", "P3 1 1"},
        {"data ends inside a comment", "P3 1 1 255 1 2 # 3"},
        {"data ends between samples", "P3 1 1 255 1 2 "},
        {"P6 one byte short of its last pixel", "P6 2 1 255\n\x01\x02\x03\x04\x05"},
        {"P6 ends after maxval", "P6 1 1 255"},
        {"P6 ends after the CR", "P6 1 1 255\r"},
        {"P3 sample above maxval", "P3 1 1 15 16 0 0"},
        {"P6 sample above maxval", "P6 1 1 15\n\x10\x00\x00"s},
        {"pixel bytes overflow 32 bits", "P6 65536 16384 255\n\x01\x02\x03"},
        {"P6 claims a huge image in a few bytes", "P6 30000 30000 255\n\x01\x02\x03"},
        {"P3 claims a huge image in a few bytes", "P3 30000 30000 255 1 2 3"},
        {"width above the signed range", "P3 2147483648 1 255 1 2 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        testing_alloc::FailNthAllocation(2);  // a second allocation would be a fault anyway
        EXPECT_EQ(E_FAIL, Decode(&image, c.file));
        const uint64_t allocations = testing_alloc::AllocationsSinceArmed();
        testing_alloc::Disarm();
        // Only samples above maxval are found after the buffer exists.
        EXPECT_LE(allocations, 1u);
    }
}

TEST(PpmDecoder, HeaderFaultsAllocateNothing) {
    // These faults can be told from the header and the input length alone: the 2 x 1 file needs
    // six sample bytes and has five. Checking this before allocating keeps a tiny file from
    // claiming gigabytes.
    const std::string cases[] = {"P6 30000 30000 255\n\x01\x02\x03", "P3 30000 30000 255 1 2 3",
                                 "P6 1 1 1000 \x01\x02\x03", "P6 2 1 255\n\x01\x02\x03\x04\x05"};
    for (const auto& file : cases) {
        SCOPED_TRACE(file);
        DecodedImage image;
        // The limit is far beyond what a decode needs, so nothing is made to fail and the
        // allocator just counts.
        testing_alloc::FailNthAllocation(1000);
        EXPECT_EQ(E_FAIL, Decode(&image, file));
        // Zero can hold only because the std::vector built inside Decode is not part of this
        // count.
        EXPECT_EQ(0u, testing_alloc::AllocationsSinceArmed());
        testing_alloc::Disarm();
        EXPECT_EQ(nullptr, image.pixels);
    }
}

TEST(PpmDecoder, AllocationFailureIsCleanThroughTheChain) {
    const std::vector<uint8_t> file = BytesOf("P3 1 1 255 1 2 3");
    // The first lambda is one attempt with a fresh image, and the second judges its result, where
    // failedAt 0 stands for the run without a failure. Through DecodeImage a lack of memory
    // surfaces as IMGERR_INVALIDDATA, while the direct call further down still reports
    // E_OUTOFMEMORY.
    const uint64_t failures = testing_alloc::SweepAllocationFailures(
        [&] {
            DecodedImage image;
            return DecodeImage(&image, file.data(), uint32_t(file.size()), nullptr);
        },
        [](HRESULT hr, uint64_t failedAt) {
            EXPECT_EQ(failedAt ? IMGERR_INVALIDDATA : S_OK, hr) << "failed at " << failedAt;
        });
    // Without at least one injected failure the sweep would have proved nothing.
    EXPECT_GE(failures, 1u);
    DecodedImage image;
    testing_alloc::FailNthAllocation(1);
    EXPECT_EQ(E_OUTOFMEMORY, DecodePpm(&image, file.data(), uint32_t(file.size())));
    testing_alloc::Disarm();
    // After a failed allocation the record claims ownership of a null pointer, so ownsPixels alone
    // does not mean that there are pixels to read.
    EXPECT_EQ(1u, image.ownsPixels);
    EXPECT_EQ(nullptr, image.pixels);
}
