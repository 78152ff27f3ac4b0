// tests/codecs/ImageCapTest.cpp
// The decoders' size cap and early failure: every decoder takes an image MAX_IMAGE_SIDE pixels
// wide; those whose data may leave most of the image undescribed (PNG, JPEG, DDS, run-length
// bitmaps) refuse one a pixel wider, those whose data must hold every pixel take it; no node's
// buffer exceeds MAX_IMAGE_BYTES, and a few bytes that claim a huge image fail without
// allocating it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/images/JpegFiles.h"
#include "tests/images/PngFiles.h"
#include "tests/images/TgaBuilder.h"
#include "tests/support/FailingAllocator.h"

namespace {

// A one-row 8-bit grey image from each writer.
std::vector<uint8_t> GreyRowPng(uint32_t width) {
    PngOptions o;
    o.width = width;
    o.colorType = PNG_COLOR_TYPE_GRAY;
    return WritePng(o, [width](uint32_t, uint8_t* row) { std::memset(row, 0x40, width); });
}

std::vector<uint8_t> GreyRowJpeg(uint32_t width) {
    JpegOptions o;
    o.width = width;
    o.height = 1;
    o.components = 1;
    return WriteJpeg(o, [width](uint32_t, uint8_t* row) { std::memset(row, 0x40, width); });
}

std::vector<uint8_t> RowPpm(uint32_t width) {
    std::vector<uint8_t> file = BytesOf("P6 " + std::to_string(width) + " 1 255\n");
    file.resize(file.size() + size_t(width) * 3, 0x40);
    return file;
}

std::vector<uint8_t> RowDds(uint32_t width) {
    std::vector<uint8_t> file = DdsBuilder().Size(width, 1).Header();
    file.resize(file.size() + size_t(width) * 4, 0x40);
    return file;
}

using Decoder = HRESULT (*)(DecodedImage*, const uint8_t*, uint32_t);

HRESULT Decode(Decoder decode, const std::vector<uint8_t>& file) {
    DecodedImage image;
    return decode(&image, file.data(), uint32_t(file.size()));
}

// Runs decode with the nothrow allocations counted; returns how many it made.
uint64_t AllocationsOf(Decoder decode, const std::vector<uint8_t>& file, HRESULT* result) {
    testing_alloc::FailNthAllocation(UINT64_MAX);
    *result = Decode(decode, file);
    const uint64_t made = testing_alloc::AllocationsSinceArmed();
    testing_alloc::Disarm();
    return made;
}

}  // namespace

TEST(ImageCap, EveryDecoderTakesTheLargestSideAndOnlyDataBackedOnesTakeMore) {
    struct Case {
        const char* name;
        Decoder decode;
        std::function<std::vector<uint8_t>(uint32_t)> make;
        bool dataBacked;  // every pixel must be present in the file
    };
    const Case cases[] = {
        {"BMP width", DecodeBmp,
         [](uint32_t w) {
             return BmpBuilder().Size(w, 1).Pixels(std::vector<uint8_t>((w * 3 + 3) & ~3u)).Bytes();
         },
         true},
        {"BMP height", DecodeBmp,
         [](uint32_t h) {
             return BmpBuilder().Size(1, int32_t(h)).Pixels(std::vector<uint8_t>(4 * h)).Bytes();
         },
         true},
        {"DIB width", DecodeDib,
         [](uint32_t w) {
             return BmpBuilder()
                 .Size(w, 1)
                 .Bits(8)
                 .ColorsUsed(1)
                 .Table({0})
                 .Pixels(std::vector<uint8_t>((w + 3) & ~3u))
                 .Dib();
         },
         true},
        {"TGA width", DecodeTga,
         [](uint32_t w) {
             return TgaBuilder()
                 .ImageType(3)
                 .Depth(8)
                 .Size(uint16_t(w), 1)
                 .Pixels(std::vector<uint8_t>(w))
                 .Bytes();
         },
         true},
        {"PPM width", DecodePpm, RowPpm, true},
        {"DDS width", DecodeDds, RowDds, false},
        {"PNG width", DecodePng, GreyRowPng, false},
        {"JPEG width", DecodeJpeg, GreyRowJpeg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S_OK, Decode(c.decode, c.make(MAX_IMAGE_SIDE)));
        EXPECT_EQ(c.dataBacked ? S_OK : E_FAIL, Decode(c.decode, c.make(MAX_IMAGE_SIDE + 1)));
    }
    // A complete 40000 x 1 P6: 120 KB of samples back every pixel.
    DecodedImage wide;
    const std::vector<uint8_t> ppm = RowPpm(40000);
    ASSERT_EQ(S_OK, DecodePpm(&wide, ppm.data(), uint32_t(ppm.size())));
    EXPECT_EQ(40000, wide.rect.right);
    EXPECT_EQ(0xFF404040u, *reinterpret_cast<const uint32_t*>(wide.pixels + 4 * 39999));
}

TEST(ImageCap, APixelBufferBeyondTheCapIsRefusedWithTheRecordUntouched) {
    DecodedImage image;
    EXPECT_EQ(E_FAIL, AllocatePixels(&image, MAX_IMAGE_BYTES + 1));
    EXPECT_EQ(nullptr, image.pixels);
    EXPECT_EQ(0u, image.ownsPixels);
}

TEST(ImageCap, AFewBytesClaimingAHugeImageFailWithoutAllocatingIt) {
    struct Case {
        const char* name;
        Decoder decode;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        // An RLE4 bitmap of 6 x 135 million pixels in 159 bytes (found by fuzzing).
        {"BMP RLE4, 6 x 135266338", DecodeBmp,
         BmpBuilder()
             .Size(6, 0x08120022)
             .Bits(4)
             .Compression(2)
             .Table(std::vector<uint32_t>(16))
             .Pixels({0, 1})
             .Bytes()},
        {"BMP RLE8 just over the side cap", DecodeBmp,
         BmpBuilder()
             .Size(MAX_IMAGE_SIDE + 1, 8)
             .Bits(8)
             .Compression(1)
             .Table({0})
             .Pixels({0, 1})
             .Bytes()},
        // 32768 x 32768 run-length grey needs at least 256 packets of 2 bytes per row.
        {"TGA RLE grey 32768 x 32768 in three packets", DecodeTga,
         TgaBuilder()
             .ImageType(11)
             .Depth(8)
             .Size(32768, 32768)
             .Pixels({0xFF, 1, 0xFF, 2, 0xFF, 3})
             .Bytes()},
        {"TGA RLE 24-bit 1000 x 1000 one byte short of a packet per row", DecodeTga,
         TgaBuilder()
             .ImageType(10)
             .Size(1000, 1000)
             .Pixels(std::vector<uint8_t>(8 * 4 * 1000 - 1, 0xFF))
             .Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT result = S_OK;
        EXPECT_EQ(0u, AllocationsOf(c.decode, c.file, &result));
        EXPECT_EQ(E_FAIL, result);
    }
}
