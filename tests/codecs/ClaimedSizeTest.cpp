// tests/codecs/ClaimedSizeTest.cpp
// What the decoders spend follows what the data can describe: run-length bitmaps whose stream
// could not describe the claimed picture are refused before their buffer exists, uncompressed
// bitmaps whose data holds every pixel are taken whatever the last row's padding, and a solid
// 4096 x 4096 picture, the best case of each format's compression, still loads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"
#include "tests/images/BmpBuilder.h"
#include "tests/support/FailingAllocator.h"

namespace {

HRESULT DecodeCounting(HRESULT (*decode)(DecodedImage*, const uint8_t*, uint32_t),
                       const std::vector<uint8_t>& file, uint64_t* allocations) {
    DecodedImage image;
    testing_alloc::FailNthAllocation(UINT64_MAX);
    const HRESULT hr = decode(&image, file.data(), uint32_t(file.size()));
    *allocations = testing_alloc::AllocationsSinceArmed();
    testing_alloc::Disarm();
    return hr;
}

// A solid RLE8 stream: full runs of 255 and a last short run on every row, then end of bitmap.
std::vector<uint8_t> SolidRle8(uint32_t width, uint32_t height, uint8_t index) {
    std::vector<uint8_t> stream;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t left = width; left > 0;) {
            const uint8_t run = uint8_t(left > 255 ? 255 : left);
            stream.insert(stream.end(), {run, index});
            left -= run;
        }
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return stream;
}

}  // namespace

TEST(ClaimedSize, RunLengthClaimsBeyondWhatTheStreamDescribesAreRefusedBeforeAllocating) {
    const struct {
        const char* why;
        uint32_t width;
        int32_t height;
        uint16_t bits;
        uint32_t compression;
    } cases[] = {
        {"RLE8 32768 x 16384, stream = end of bitmap", 32768, 16384, 8, 1},
        {"RLE8 into 24-bit rows 8192 x 8192", 8192, 8192, 24, 1},
        {"RLE4 4096 x 4096", 4096, 4096, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        BmpBuilder builder;
        builder.Size(c.width, c.height).Bits(c.bits).Compression(c.compression).Pixels({0, 1});
        if (c.bits <= 8) builder.ColorsUsed(1).Table({0x123456});
        uint64_t allocations = 0;
        EXPECT_EQ(E_FAIL, DecodeCounting(DecodeBmp, builder.Bytes(), &allocations));
        EXPECT_EQ(0u, allocations);
    }
}

TEST(ClaimedSize, SolidPicturesOfEveryRunLengthFormStillLoad) {
    // About 36 bytes a row describe 4096 pixels; the rows the stream skips by an end of line are
    // zero, and so is a picture that ends early.
    const std::vector<uint8_t> stream = SolidRle8(4096, 4096, 1);
    const std::vector<uint8_t> file = BmpBuilder()
                                          .Size(4096, 4096)
                                          .Bits(8)
                                          .Compression(1)
                                          .ColorsUsed(2)
                                          .Table({0, 0xFFFFFF})
                                          .Pixels(stream)
                                          .Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, DecodeBmp(&image, file.data(), uint32_t(file.size())));
    for (uint32_t y : {0u, 2047u, 4095u}) {
        const uint8_t* row = image.pixels + size_t(y) * image.pitch;
        for (uint32_t x : {0u, 254u, 255u, 4095u}) EXPECT_EQ(1, row[x]) << x << ", " << y;
    }

    // Rows skipped by end-of-line codes and the part after an end of bitmap read as 0, also when
    // the buffer's memory was used before (fresh pages, not leftovers).
    std::vector<uint8_t> sparse;
    for (uint32_t y = 0; y < 1024; ++y) sparse.insert(sparse.end(), {0, 0});
    sparse.insert(sparse.end(), {3, 7, 0, 1});
    const std::vector<uint8_t> sparseFile = BmpBuilder()
                                                .Size(4096, 2048)
                                                .Bits(8)
                                                .Compression(1)
                                                .ColorsUsed(1)
                                                .Table({0})
                                                .Pixels(sparse)
                                                .Bytes();
    for (int round = 0; round < 2; ++round) {
        {
            std::vector<uint8_t> dirty(size_t(4096) * 2048, 0xAB);  // leaves the heap unclean
            ASSERT_EQ(0xAB, dirty[12345]);
        }
        DecodedImage decoded;
        ASSERT_EQ(S_OK, DecodeBmp(&decoded, sparseFile.data(), uint32_t(sparseFile.size())));
        size_t nonZero = 0;
        for (size_t i = 0; i < size_t(decoded.pitch) * 2048; ++i) nonZero += decoded.pixels[i] != 0;
        EXPECT_EQ(3u, nonZero);
        EXPECT_EQ(7, decoded.pixels[size_t(2047 - 1024) * decoded.pitch]);
    }
}

TEST(ClaimedSize, UncompressedRowsNeedEveryPixelButNotTheLastRowsPadding) {
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12. The file ends after the last pixel.
    std::vector<uint8_t> pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9, 0, 0, 0,  //
                                   11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (int32_t height : {2, -2}) {
        SCOPED_TRACE(height);
        const std::vector<uint8_t> file = BmpBuilder().Size(3, height).Pixels(pixels).Bytes();
        DecodedImage image;
        ASSERT_EQ(S_OK, DecodeBmp(&image, file.data(), uint32_t(file.size())));
        EXPECT_EQ(1u, image.ownsPixels);  // copied: the in-place rows would end past the input
        const uint8_t* top = image.pixels + (height > 0 ? image.pitch : 0);
        const uint8_t* bottom = image.pixels + (height > 0 ? 0 : image.pitch);
        EXPECT_EQ(0, std::memcmp(top, pixels.data(), 9));
        EXPECT_EQ(0, std::memcmp(bottom, pixels.data() + 12, 9));
        // One byte of the last pixel missing: refused.
        const std::vector<uint8_t> shortFile =
            BmpBuilder()
                .Size(3, height)
                .Pixels(std::vector<uint8_t>(pixels.begin(), pixels.end() - 1))
                .Bytes();
        DecodedImage refused;
        EXPECT_EQ(E_FAIL, DecodeBmp(&refused, shortFile.data(), uint32_t(shortFile.size())));
    }
    // A 1-bit row of 9 pixels needs 2 bytes; its stride is 4.
    const std::vector<uint8_t> oneBit = BmpBuilder()
                                            .Size(9, 2)
                                            .Bits(1)
                                            .ColorsUsed(2)
                                            .Table({0, 0xFFFFFF})
                                            .Pixels({0xFF, 0x80, 0, 0, 0x01, 0x00})
                                            .Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, DecodeBmp(&image, oneBit.data(), uint32_t(oneBit.size())));
    EXPECT_EQ(1, image.pixels[7]);  // top row: the file's second, 0x01 then 0x00
    EXPECT_EQ(0, image.pixels[8]);
    EXPECT_EQ(1, image.pixels[image.pitch + 8]);
}
