// tests/codecs/TgaDecoderTest.cpp
// DecodeTga: the header checks in order, formats by type and depth, colour maps into the
// palette, in place versus copied, every origin, run-length packets kept inside their row.
#include <gtest/gtest.h>

#include "codecs/image/Decoders.h"
#include "tests/codecs/DecodeSweep.h"
#include "tests/codecs/DecodedRows.h"
#include "tests/images/TgaBuilder.h"
#include "tests/support/FailingAllocator.h"

namespace {

// The fixed part of a TGA file. The image ID and then the colour map follow it, so pixel data
// begins at 18 plus the lengths of those two.
constexpr size_t TGA_HEADER = 18;

// The file is not copied, and the decoded pixels may point straight into it. A test that passes a
// temporary may therefore read the pixels afterwards only if the image owns them; otherwise the
// vector has to outlive the image.
HRESULT Decode(DecodedImage* image, const std::vector<uint8_t>& file) {
    return DecodeTga(image, file.data(), uint32_t(file.size()));
}

// Palette entries are four bytes each, in the order red, green, blue, alpha, whatever the entry
// size in the file was.
std::vector<uint8_t> PaletteEntry(const DecodedImage& image, uint32_t j) {
    return std::vector<uint8_t>(image.palette + 4 * j, image.palette + 4 * j + 4);
}

// A 3 x 2 image of 32-bit pixels numbered 1 to 6 in file order (pixel n = bytes n, n, n, n).
std::vector<uint8_t> NumberedPixels() {
    std::vector<uint8_t> out;
    for (uint8_t n = 1; n <= 6; ++n) out.insert(out.end(), 4, n);
    return out;
}

// The first byte of each output pixel, top row first.
std::vector<uint8_t> PixelNumbers(const DecodedImage& image) {
    // One byte identifies a pixel because NumberedPixels gives all four bytes the same value. The
    // step of 4 makes this valid for 32-bit images only.
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < image.rect.bottom; ++y)
        for (int32_t x = 0; x < image.rect.right; ++x)
            out.push_back(image.pixels[y * image.pitch + x * 4]);
    return out;
}

}  // namespace

TEST(TgaDecoder, UncompressedTopLeftIsUsedInPlace) {
    // In descriptor 0x28 the bit 0x20 says that the top row comes first and the low four bits give
    // 8 alpha bits. Rows already in output order and not compressed need no rearranging, which is
    // what makes use in place possible.
    const std::vector<uint8_t> file = TgaBuilder()
                                          .IdBytes(3)
                                          .Size(3, 2)
                                          .Depth(32)
                                          .Descriptor(0x28)
                                          .Pixels(NumberedPixels())
                                          .Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    EXPECT_EQ(D3DFMT_A8R8G8B8, image.format);
    EXPECT_EQ(12u, image.pitch);
    EXPECT_EQ(3, image.rect.right);
    EXPECT_EQ(2, image.rect.bottom);
    // The pointer must lie inside the input, past the header and the three ID bytes, at offset 21.
    EXPECT_EQ(file.data() + TGA_HEADER + 3, image.pixels);
    EXPECT_EQ(0u, image.ownsPixels);
    EXPECT_EQ(nullptr, image.palette);
}

TEST(TgaDecoder, EveryOriginLandsTopLeftFirst) {
    // Bit 0x20 means top row first and bit 0x10 means right to left. The file holds rows 1 2 3 and
    // 4 5 6, so 0x18 (right to left, bottom row first) turns both ways and gives 6 5 4 3 2 1.
    // Top-left run-length data is in the right order but still has to be expanded, so it needs a
    // buffer too.
    const struct {
        const char* why;
        uint8_t descriptor;
        bool runLength;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"bottom-left: rows reversed", 0x08, false, {4, 5, 6, 1, 2, 3}},
        {"top-right: each row mirrored", 0x38, false, {3, 2, 1, 6, 5, 4}},
        {"bottom-right: both", 0x18, false, {6, 5, 4, 3, 2, 1}},
        {"top-left run-length: copied as is", 0x20, true, {1, 2, 3, 4, 5, 6}},
        {"bottom-right run-length", 0x10, true, {6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> pixels = NumberedPixels();
        if (c.runLength) {  // one literal packet of three pixels per row
            // A header of 0x02 announces 2 + 1 literal pixels. The second row starts at byte 12 (3
            // pixels of 4 bytes), and its header goes in first because inserting at the front
            // would shift that offset.
            pixels.insert(pixels.begin() + 12, 0x02);
            pixels.insert(pixels.begin(), 0x02);
        }
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, TgaBuilder()
                                           .ImageType(c.runLength ? 10 : 2)
                                           .Size(3, 2)
                                           .Depth(32)
                                           .Descriptor(c.descriptor)
                                           .Pixels(pixels)
                                           .Bytes()));
        // A reordered or expanded image cannot point into the input, so it has to own its pixels.
        // That also makes the temporary file passed above harmless to the check that follows.
        EXPECT_EQ(1u, image.ownsPixels);
        EXPECT_EQ(c.expected, PixelNumbers(image));
    }
}

TEST(TgaDecoder, FormatsByImageTypeAndDepth) {
    // Depths 15 and 16 take the same two bytes per pixel and differ in whether the top bit counts
    // as alpha. Type 1 needs both a map and 8-bit indices, so it is refused with colour map type 0
    // and at depth 16.
    const struct {
        uint8_t imageType, depth, colourMapType;
        D3DFORMAT format;  // D3DFMT_UNKNOWN: rejected
    } cases[] = {
        {2, 15, 0, D3DFMT_X1R5G5B5}, {2, 16, 0, D3DFMT_A1R5G5B5}, {2, 24, 0, D3DFMT_R8G8B8},
        {2, 32, 0, D3DFMT_A8R8G8B8}, {3, 8, 0, D3DFMT_L8},        {1, 8, 1, D3DFMT_P8},
        {2, 8, 0, D3DFMT_UNKNOWN},   {3, 16, 0, D3DFMT_UNKNOWN},  {1, 8, 0, D3DFMT_UNKNOWN},
        {1, 16, 1, D3DFMT_UNKNOWN},  {0, 8, 0, D3DFMT_UNKNOWN},   {2, 31, 0, D3DFMT_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.imageType) << " depth " << int(c.depth)
                                        << " map " << int(c.colourMapType));
        TgaBuilder builder;
        builder.ImageType(c.imageType).Depth(c.depth).ColourMapType(c.colourMapType);
        if (c.colourMapType) builder.ColourMap(0, 1, 24).MapData({1, 2, 3});
        // Sixteen bytes fill the builder's 2 x 2 image at 32 bits, the deepest format here.
        // Shallower images leave bytes over, so a refusal cannot come from missing pixel data.
        builder.Pixels(std::vector<uint8_t>(16));
        DecodedImage image;
        const HRESULT hr = Decode(&image, builder.Bytes());
        if (c.format == D3DFMT_UNKNOWN) {
            EXPECT_EQ(E_FAIL, hr);
        } else {
            ASSERT_EQ(S_OK, hr);
            EXPECT_EQ(c.format, image.format);
            // Depth is rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2 bytes, hence 4 for
            // a row of two pixels, with no padding.
            EXPECT_EQ(2u * ((c.depth + 7u) / 8), image.pitch);
        }
    }
}

TEST(TgaDecoder, ColourMapEntriesBecomePaletteEntries) {
    // The bytes 0x21, 0x44 form the little-endian value 0x4421, whose five-bit fields are red 17,
    // green 1 and blue 1. Widening repeats the top bits at the bottom: 17 x 8 + (17 >> 2) = 140 =
    // 0x8C, and 1 becomes 8. In a 15-bit entry the top bit is ignored and alpha is 0xFF; in a
    // 16-bit entry that bit alone decides between alpha 0 and 0xFF.
    const struct {
        const char* why;
        uint8_t bits;
        std::vector<uint8_t> entry;
        std::vector<uint8_t> expected;  // red, green, blue, alpha
    } cases[] = {
        {"15-bit 0x7FFF is white, opaque", 15, {0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"15-bit fields widen by their top bits", 15, {0x21, 0x44}, {0x8C, 0x08, 0x08, 0xFF}},
        {"16-bit 0x7FFF is white with alpha 0", 16, {0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0x00}},
        {"16-bit 0x8000 is black with alpha 0xFF", 16, {0x00, 0x80}, {0x00, 0x00, 0x00, 0xFF}},
        {"24-bit blue, green, red", 24, {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10, 0xFF}},
        {"32-bit blue, green, red, alpha", 32, {0x10, 0x20, 0x30, 0x40}, {0x30, 0x20, 0x10, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, TgaBuilder()
                                           .ColourMapType(1)
                                           .ImageType(1)
                                           .ColourMap(7, 1, c.bits)
                                           .MapData(c.entry)
                                           .Depth(8)
                                           .Pixels({7, 7, 7, 7})
                                           .Bytes()));
        EXPECT_EQ(1u, image.ownsPalette);
        // The map starts at index 7, so its single entry must land in palette entry 7 and not in
        // entry 0.
        EXPECT_EQ(c.expected, PaletteEntry(image, 7));
        // The neighbours on both sides stay opaque white, so an index outside the map still finds
        // a defined colour.
        EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), PaletteEntry(image, 6));
        EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), PaletteEntry(image, 8));
    }
}

TEST(TgaDecoder, SixteenEntryMapLeavesTheRestOfThePaletteWhite) {
    std::vector<uint8_t> map;
    // Entry j is stored as blue j, green j + 1, red j + 2. Entry 15 therefore comes out as 17, 16,
    // 15 once red is moved to the front.
    for (uint8_t j = 0; j < 16; ++j) map.insert(map.end(), {j, uint8_t(j + 1), uint8_t(j + 2)});
    const std::vector<uint8_t> file = TgaBuilder()
                                          .ColourMapType(1)
                                          .ImageType(1)
                                          .ColourMap(0, 16, 24)
                                          .MapData(map)
                                          .Depth(8)
                                          .Pixels({0, 1, 2, 15})
                                          .Bytes();
    DecodedImage image;  // in place: file outlives it
    ASSERT_EQ(S_OK, Decode(&image, file));
    EXPECT_EQ(D3DFMT_P8, image.format);
    // Ownership of pixels and palette is separate: the indices are used where they lie in the
    // file, although the palette had to be built.
    EXPECT_EQ(0u, image.ownsPixels);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 15}), RowBytes(image.pixels, 2, 2, 2));
    EXPECT_EQ((std::vector<uint8_t>{17, 16, 15, 0xFF}), PaletteEntry(image, 15));
    for (uint32_t j = 16; j < 256; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), PaletteEntry(image, j));
    }
}

TEST(TgaDecoder, RunLengthPacketsStayInsideTheirRow) {
    // A set top bit in a packet header means a run, and the low seven bits hold the count less
    // one. 0x84 is thus five equal pixels: in a row of two, three are dropped and the next packet
    // starts the next row. The third pixel of the overlong literal 0x02 must still be consumed, or
    // its byte 3 would be taken for a header. 0xFF asks for 128 pixels where the last row has room
    // for two.
    const struct {
        const char* why;
        uint16_t width;
        std::vector<uint8_t> packets;
        std::vector<uint8_t> expected;  // 24-bit pixels, top row first, 2 rows
        uint8_t descriptor = 0x20;      // rows top row first unless cleared
    } cases[] = {
        {"0x82 packets give three equal pixels",
         3,
         {0x82, 1, 2, 3, 0x82, 4, 5, 6},
         {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6}},
        {"runs and literals mix within a row",
         3,
         {0x01, 1, 1, 1, 2, 2, 2, 0x80, 3, 3, 3, 0x82, 9, 9, 9},
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"a run past the row end drops its excess",
         2,
         {0x84, 7, 7, 7, 0x81, 8, 8, 8},
         {7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8}},
        {"a literal packet past the row end is read but dropped",
         2,
         {0x02, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0x81, 4, 4, 4},
         {1, 1, 1, 2, 2, 2, 4, 4, 4, 4, 4, 4}},
        {"a run past the last row's end cannot leave the buffer",
         2,
         {0x81, 5, 5, 5, 0xFF, 6, 6, 6},
         {5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6}},
        // Rows bottom row first: the second file row is the top one, so anything it spilled
        // would land on the row decoded before it.
        {"a literal packet from the middle of a row drops what passes its end",
         2,
         {0x81, 5, 5, 5, 0x00, 6, 6, 6, 0x01, 7, 7, 7, 8, 8, 8},
         {6, 6, 6, 7, 7, 7, 5, 5, 5, 5, 5, 5},
         0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, TgaBuilder()
                                           .ImageType(10)
                                           .Size(c.width, 2)
                                           .Descriptor(c.descriptor)
                                           .Pixels(c.packets)
                                           .Bytes()));
        // Passing the pitch as the row length compares whole rows, so padding bytes would show up
        // as a mismatch.
        EXPECT_EQ(c.expected, RowBytes(image.pixels, image.pitch, image.pitch, 2));
    }
}

TEST(TgaDecoder, BadFilesAreRejected) {
    const std::vector<uint8_t> cmap16(48, 0);
    // 0xFFFF x 0xFFFF x 4 does not fit 32 bits, but 0x8000 x 0x8000 x 3 = 3221225472 does, so the
    // second must fail on the length of the input. Map entries 250 to 259 are all present in the
    // file and fail on the palette's 256 places instead. In the last run-length case 0x83 fills
    // the first row and drops two pixels, then 0x81 finds two of the three bytes it needs.
    const struct {
        const char* why;
        std::vector<uint8_t> file;
    } cases[] = {
        {"shorter than its header", TgaBuilder().Truncate(17).Bytes()},
        {"colour map type 2", TgaBuilder().ColourMapType(2).Bytes()},
        {"image type bit 2 set", TgaBuilder().ImageType(6).Bytes()},
        {"image type bit 4 set", TgaBuilder().ImageType(0x12).Bytes()},
        {"width 0", TgaBuilder().Size(0, 2).Bytes()},
        {"height 0", TgaBuilder().Size(2, 0).Bytes()},
        {"true-colour image with a map of 8-bit entries",
         TgaBuilder().ColourMapType(1).ColourMap(0, 2, 8).MapData({1, 2}).Bytes()},
        {"image ID beyond the input", TgaBuilder().IdBytes(40).Truncate(TGA_HEADER + 39).Bytes()},
        {"colour map beyond the input",
         TgaBuilder().ColourMapType(1).ColourMap(0, 200, 24).MapData({1, 2, 3}).Bytes()},
        {"map of a type-0 file still beyond the input",
         TgaBuilder().ColourMap(0, 100, 32).MapData({}).Pixels({}).Bytes()},
        {"map entries 250 to 259 do not fit the palette", TgaBuilder()
                                                              .ColourMapType(1)
                                                              .ImageType(1)
                                                              .ColourMap(250, 10, 24)
                                                              .MapData(std::vector<uint8_t>(30))
                                                              .Depth(8)
                                                              .Pixels({0, 0, 0, 0})
                                                              .Bytes()},
        {"uncompressed top-left data one byte short",
         TgaBuilder().Truncate(TGA_HEADER + 11).Bytes()},
        {"uncompressed bottom-left data one byte short",
         TgaBuilder().Descriptor(0).Truncate(TGA_HEADER + 11).Bytes()},
        {"run-length data ending at a packet header",
         TgaBuilder().ImageType(10).Pixels({0x81, 1, 2, 3}).Bytes()},
        {"run-length data ending inside a pixel",
         TgaBuilder().ImageType(10).Pixels({0x83, 1, 2, 3, 0x81, 4, 5}).Bytes()},
        {"pixel bytes overflow 32 bits", TgaBuilder().Size(0xFFFF, 0xFFFF).Depth(32).Bytes()},
        {"a huge raw image in a few bytes", TgaBuilder().Size(0x8000, 0x8000).Depth(24).Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        EXPECT_EQ(E_FAIL, Decode(&image, c.file));
    }
    // Colour map type 0 skips its map by its length whatever the entry size says.
    const std::vector<uint8_t> file = TgaBuilder().ColourMap(0, 2, 9).MapData({0, 0, 0, 0}).Bytes();
    // Nine-bit entries are rounded up one by one to two bytes, so two of them take 4 bytes.
    // Rounding the total of 18 bits would give 3 and put the pixels one byte too early.
    DecodedImage skipped;
    ASSERT_EQ(S_OK, Decode(&skipped, file));
    EXPECT_EQ(file.data() + TGA_HEADER + 4, skipped.pixels);
    // A map that is merely skipped must not produce a palette.
    EXPECT_EQ(nullptr, skipped.palette);
}

TEST(TgaDecoder, EveryAllocationFailureIsCleanAndTheLastRunSucceeds) {
    // The first file needs a palette and, because its rows must be reversed, a pixel buffer as
    // well. When the later of the two allocations fails, the earlier one already exists and has to
    // be released. The second file has no map and needs its buffer for expanding the packets.
    const struct {
        const char* why;
        std::vector<uint8_t> file;
    } cases[] = {
        {"colour-mapped bottom-left: palette and pixels", TgaBuilder()
                                                              .ColourMapType(1)
                                                              .ImageType(1)
                                                              .ColourMap(0, 1, 24)
                                                              .MapData({1, 2, 3})
                                                              .Depth(8)
                                                              .Descriptor(0)
                                                              .Pixels({0, 0, 0, 0})
                                                              .Bytes()},
        {"run-length true colour",
         TgaBuilder().ImageType(10).Pixels({0x81, 1, 2, 3, 0x81, 4, 5, 6}).Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A result of 0 would mean that no allocation was made to fail, leaving the error paths
        // untested.
        EXPECT_GE(SweepDecodeImage(c.file), 1u);
    }
}
