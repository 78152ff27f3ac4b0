// tests/codecs/DecodeImageTest.cpp
// The decoder chain: its order (a bare bitmap is found only by the last decoder), the record
// left behind after total failure, ImageInfo, and the clean-up of a failed attempt.
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/TgaBuilder.h"
#include "tests/support/FailingAllocator.h"

namespace {

// Callers fill info with 0xAB before the decode, so a byte that still reads 0xAB was not written.
// Checking byte by byte also catches a decode that sets only some fields before it fails.
void ExpectUntouched(const ImageInfo& info) {
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) EXPECT_EQ(0xAB, raw[i]) << "byte " << i;
}

// Neither buffer nor chain: the record a failed decode leaves, as a fresh one is.
void ExpectEmpty(const DecodedImage& image) {
    EXPECT_EQ(nullptr, image.pixels);
    EXPECT_EQ(nullptr, image.palette);
    EXPECT_EQ(0u, image.ownsPixels);
    EXPECT_EQ(0u, image.ownsPalette);
    EXPECT_EQ(nullptr, image.nextLevel);
    EXPECT_EQ(nullptr, image.nextFace);
}

}  // namespace

// Five 4-byte fields at offsets 0, 4, 8, 12 and 16 fill the 20 bytes with no padding, so tests may
// compare an ImageInfo as raw bytes. These checks run at compile time; the body does nothing at
// run time.
TEST(DecodeImage, ImageInfoHasFiveWordsInOrder) {
    static_assert(sizeof(ImageInfo) == 20);
    static_assert(offsetof(ImageInfo, width) == 0 && offsetof(ImageInfo, height) == 4 &&
                  offsetof(ImageInfo, depth) == 8 && offsetof(ImageInfo, mipLevels) == 12 &&
                  offsetof(ImageInfo, format) == 16);
}

TEST(DecodeImage, DataNoDecoderAcceptsIsInvalidAndLeavesTheRecordEmpty) {
    // Two of these get past their header. The truncated TGA keeps 20 bytes: its 18-byte header and
    // 2 of its 12 pixel bytes. The colour-mapped one has a full one-entry palette (3 bytes), but
    // its pixel data is the single byte 0x80, a run packet with no value after it, so a palette
    // may already hang on the record when the decode fails.
    const struct {
        const char* why;
        std::vector<uint8_t> data;
    } cases[] = {
        {"junk", {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}},
        {"a BMP with a bad bit count", BmpBuilder().Bits(7).Bytes()},
        {"a grey map", BytesOf("P5 1 1 255 \x01")},
        {"a truncated TGA", TgaBuilder().Truncate(20).Bytes()},
        {"a colour-mapped TGA whose palette is filled before its data runs out",
         TgaBuilder()
             .ColourMapType(1)
             .ImageType(9)
             .ColourMap(0, 1, 24)
             .MapData({1, 2, 3})
             .Depth(8)
             .Pixels({0x80})
             .Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new record and a newly filled info for each case, so nothing left by one case can hide
        // or cause a failure in the next.
        DecodedImage image;
        ImageInfo info;
        std::memset(&info, 0xAB, sizeof info);
        // The chain reports one code for all of these inputs, whichever decoder came closest to
        // accepting the data.
        EXPECT_EQ(IMGERR_INVALIDDATA,
                  DecodeImage(&image, c.data.data(), uint32_t(c.data.size()), &info));
        ExpectEmpty(image);
        ExpectUntouched(info);
    }
}

TEST(DecodeImage, BareBitmapIsRecognisedOnlyByTheLastDecoder) {
    // Three pixels of 4 bytes need no row padding, so two rows take 3 * 4 * 2 = 24 bytes. Dib()
    // leaves out the 14-byte file header, so the data starts with the info header's size field and
    // not with a signature.
    const std::vector<uint8_t> dib =
        BmpBuilder().Size(3, 2).Bits(32).Pixels(std::vector<uint8_t>(24, 0x44)).Dib();
    const uint8_t* data = dib.data();
    const uint32_t size = uint32_t(dib.size());
    using Decoder = HRESULT (*)(DecodedImage*, const uint8_t*, uint32_t);
    const struct {
        const char* name;
        Decoder decode;
    } earlier[] = {{"DecodeBmp", DecodeBmp},   {"DecodePpm", DecodePpm}, {"DecodeDds", DecodeDds},
                   {"DecodeJpeg", DecodeJpeg}, {"DecodePng", DecodePng}, {"DecodeTga", DecodeTga}};
    for (const auto& d : earlier) {
        SCOPED_TRACE(d.name);
        DecodedImage image;
        // A failing HRESULT is negative, so this accepts whichever error a decoder uses to
        // decline.
        EXPECT_LT(d.decode(&image, data, size), 0);
    }
    DecodedImage direct;
    // With the six others shown to decline, success here means that the chain's result below can
    // only come from DecodeDib.
    EXPECT_EQ(S_OK, DecodeDib(&direct, data, size));

    DecodedImage image;
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(S_OK, DecodeImage(&image, data, size, &info));
    EXPECT_EQ(D3DFMT_X8R8G8B8, image.format);
    EXPECT_EQ(3u, info.width);
    EXPECT_EQ(2u, info.height);
    EXPECT_EQ(1u, info.depth);
    // A single image has no level chain, yet it counts as one level: the head itself is included.
    EXPECT_EQ(1u, info.mipLevels);
    EXPECT_EQ(D3DFMT_X8R8G8B8, info.format);
}

TEST(DecodeImage, TheSameBitmapWithItsFileHeaderIsTakenByTheFirstDecoder) {
    // A BMP file also parses as a TGA header only by accident; here it is the first decoder's.
    const std::vector<uint8_t> file = BmpBuilder().Size(1, -1).Pixels({1, 2, 3, 0}).Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, DecodeImage(&image, file.data(), uint32_t(file.size()), nullptr));
    EXPECT_EQ(D3DFMT_R8G8B8, image.format);
    // The pixels start after the 14-byte file header and the 40-byte info header, with no colour
    // table between them. The record points into file, which therefore has to outlive it.
    EXPECT_EQ(file.data() + 14 + 40, image.pixels);  // in place: the record does not own it
    EXPECT_EQ(0u, image.ownsPixels);
}

TEST(DecodeImage, InfoReportsTheHeadAndCountsItsLevelChain) {
    // The text gives width 2, height 1, maximum 255, then two pixels of three samples each.
    const std::vector<uint8_t> file = BytesOf("P3 2 1 255 1 2 3 4 5 6");
    DecodedImage image;
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(S_OK, DecodeImage(&image, file.data(), uint32_t(file.size()), &info));
    EXPECT_EQ(2u, info.width);
    EXPECT_EQ(1u, info.height);
    EXPECT_EQ(1u, info.depth);
    EXPECT_EQ(1u, info.mipLevels);
    EXPECT_EQ(D3DFMT_X8R8G8B8, info.format);
    DecodedImage again;
    // The info pointer is optional: the same file decodes with null in its place.
    EXPECT_EQ(S_OK, DecodeImage(&again, file.data(), uint32_t(file.size()), nullptr));
}

TEST(DecodedImage, DestructorFreesOwnedDataAndBothChainsButNeverBorrowedPixels) {
    // Under the sanitizers a missed free shows as a leak and a wrong one as a bad free.
    uint8_t borrowed[4] = {};
    // Builds a small tree: head has two further levels in a row and one face, and that face has a
    // level of its own. Freeing only the head's direct links would leak the deeper nodes and their
    // buffers.
    DecodedImage head;
    head.pixels = borrowed;
    head.ownsPixels = 0;
    // The head now borrows its pixels but owns its palette, so the clean-up has to consult the two
    // ownership flags separately.
    ASSERT_EQ(S_OK, AllocatePalette(&head));
    head.nextLevel = new DecodedImage;
    ASSERT_EQ(S_OK, AllocatePixels(head.nextLevel, 16));
    // This level has no pixels at all, so the walk also meets a node with nothing but itself to
    // free.
    head.nextLevel->nextLevel = new DecodedImage;
    head.nextFace = new DecodedImage;
    ASSERT_EQ(S_OK, AllocatePixels(head.nextFace, 16));
    head.nextFace->nextLevel = new DecodedImage;
    ASSERT_EQ(S_OK, AllocatePixels(head.nextFace->nextLevel, 4));
    head.format = D3DFMT_P8;
    head.pitch = 7;
    // The destructor runs on head again at the end of the test. Clear must therefore null the
    // pointers it frees, or the same memory would be freed twice.
    head.Clear();  // the clean-up between attempts
    EXPECT_EQ(nullptr, head.pixels);
    EXPECT_EQ(nullptr, head.palette);
    EXPECT_EQ(nullptr, head.nextLevel);
    EXPECT_EQ(nullptr, head.nextFace);
    EXPECT_EQ(0u, head.ownsPixels);
    EXPECT_EQ(0u, head.ownsPalette);
    EXPECT_EQ(D3DFMT_P8, head.format);  // format, pitch and rect stay for the next decoder
    EXPECT_EQ(7u, head.pitch);
    EXPECT_EQ(0, borrowed[0]);
}

TEST(DecodedImage, ConstructorStartsEmpty) {
    // A local object's memory is not zeroed by itself, so the null pointers and zero flags have to
    // come from construction. Destroying a record that was never filled relies on them.
    const DecodedImage image;
    EXPECT_EQ(D3DFMT_UNKNOWN, image.format);
    ExpectEmpty(image);
}

TEST(DecodeImage, MemoryFailureEndsAsInvalidDataWithTheInfoUntouched) {
    // Two 4-bit pixels fit in one byte, padded to 4, so the two rows take 8 bytes: 0x10 holds
    // indices 1 and 0, 0x01 holds 0 and 1. The image needs both a palette and an index buffer, so
    // one allocation can fail while the other is already held.
    const std::vector<uint8_t> file = BmpBuilder()
                                          .Bits(4)
                                          .ColorsUsed(2)
                                          .Table({1, 2})
                                          .Pixels({0x10, 0, 0, 0, 0x01, 0, 0, 0})
                                          .Bytes();
    testing_alloc::SweepAllocationFailures(
        [&] {
            // The record lives inside the callback, so each run starts empty and frees its memory
            // before the next begins.
            DecodedImage image;
            ImageInfo info;
            std::memset(&info, 0xAB, sizeof info);
            const HRESULT hr = DecodeImage(&image, file.data(), uint32_t(file.size()), &info);
            if (FAILED(hr)) {
                ExpectUntouched(info);
                EXPECT_EQ(nullptr, image.pixels);
                EXPECT_EQ(nullptr, image.palette);
            }
            return hr;
        },
        [](HRESULT hr, uint64_t failedAt) {
            // failedAt is 0 for the run in which no allocation failed, and only that run may
            // succeed. In the others the remaining decoders get the same bytes and decline them,
            // so the caller sees invalid data and not a memory error.
            EXPECT_EQ(failedAt ? IMGERR_INVALIDDATA : S_OK, hr) << "failed at " << failedAt;
        });
}
