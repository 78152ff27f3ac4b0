// tests/codecs/BmpDecoderTest.cpp
// DecodeBmp and DecodeDib: header checks with their codes, formats by bit count and masks, the
// palette, in-place versus copied rows, 1- and 4-bit expansion, run-length streams, and
// allocation failures.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "codecs/image/Decoders.h"
#include "tests/codecs/DecodeSweep.h"
#include "tests/codecs/DecodedRows.h"
#include "tests/images/BmpBuilder.h"
#include "tests/support/FailingAllocator.h"

namespace {

// The sizes of the two standard BMP headers. Tests add them up to find where the pixels must
// start: 14 + 40 = 54 in a file with no colour table.
constexpr size_t FILE_HEADER = 14;
constexpr size_t INFO_HEADER = 40;

// The image may point into the file's bytes instead of owning a copy, so a caller that reads
// pixels afterwards must keep the vector alive.
HRESULT Decode(DecodedImage* image, const std::vector<uint8_t>& file) {
    return DecodeBmp(image, file.data(), uint32_t(file.size()));
}
// The same for a bitmap that starts at its info header, with no file header before it.
HRESULT DecodeBare(DecodedImage* image, const std::vector<uint8_t>& dib) {
    return DecodeDib(image, dib.data(), uint32_t(dib.size()));
}

// A palette entry is four bytes in the order red, green, blue, alpha. The palette has 256 entries,
// so j must stay below 256, and the image must have a palette.
std::vector<uint8_t> PaletteEntry(const DecodedImage& image, uint32_t j) {
    return std::vector<uint8_t>(image.palette + 4 * j, image.palette + 4 * j + 4);
}

}  // namespace

// With a positive height the first row in the file is the bottom of the picture. The output runs
// from the top down, so the rows have to be copied in reverse.
TEST(BmpDecoder, BottomUp24BitRowsAreReversedIntoAnOwnedBuffer) {
    // 3 x 2: rows of 9 bytes padded to 12 in the file and in the output.
    const std::vector<uint8_t> file = BmpBuilder()
                                          .Size(3, 2)
                                          .Pixels({1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,  //
                                                   11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0})
                                          .Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    EXPECT_EQ(D3DFMT_R8G8B8, image.format);
    // Three pixels of 3 bytes make 9, rounded up to the next multiple of four.
    EXPECT_EQ(12u, image.pitch);
    EXPECT_EQ(0, image.rect.left);
    EXPECT_EQ(0, image.rect.top);
    EXPECT_EQ(3, image.rect.right);
    EXPECT_EQ(2, image.rect.bottom);
    EXPECT_EQ(nullptr, image.palette);
    EXPECT_EQ(0u, image.ownsPalette);
    EXPECT_EQ(1u, image.ownsPixels);
    // Takes the 9 pixel bytes of each row and leaves the padding out, as its content is not part
    // of the result.
    EXPECT_EQ((std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19,  //
                                    1, 2, 3, 4, 5, 6, 7, 8, 9}),
              RowBytes(image.pixels, image.pitch, 9, 2));
    EXPECT_EQ(nullptr, image.nextLevel);
    EXPECT_EQ(nullptr, image.nextFace);
}

// A negative height marks rows stored from the top down. They already have the output's order and
// padding, so the decoder can point into the file and own nothing.
TEST(BmpDecoder, TopDownRowsOfEightBitsOrMoreAreUsedInPlace) {
    const struct {
        const char* why;
        uint16_t bits;
        uint32_t compression;
        uint32_t headerBytes;
        D3DFORMAT format;
        uint32_t pitch;
    } cases[] = {
        {"8-bit palettised", 8, 0, 40, D3DFMT_P8, 4},
        {"16-bit", 16, 0, 40, D3DFMT_X1R5G5B5, 8},
        {"24-bit", 24, 0, 40, D3DFMT_R8G8B8, 12},
        {"32-bit", 32, 0, 40, D3DFMT_X8R8G8B8, 12},
        {"32-bit bit fields", 32, 3, 108, D3DFMT_A8R8G8B8, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        BmpBuilder builder;
        // Rows of 3 pixels take 3, 6, 9 or 12 bytes, padded to 4, 8, 12 and 12. Two rows of the
        // widest need the 24 bytes given below.
        builder.Size(3, -2).Bits(c.bits).Compression(c.compression).HeaderBytes(c.headerBytes);
        if (c.bits == 8) builder.ColorsUsed(1).Table({0x123456});
        // The masks count only with compression 3. The plain 32-bit case is given an alpha mask as
        // well and must still come out as X8R8G8B8.
        builder.Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000).Pixels(std::vector<uint8_t>(24, 0x5A));
        const std::vector<uint8_t> file = builder.Bytes();
        // The 8-bit case has a single table entry of four bytes, which moves its pixels from byte
        // 54 to byte 58.
        const size_t tableBytes = c.bits == 8 ? 4 : 0;
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, file));
        EXPECT_EQ(c.format, image.format);
        EXPECT_EQ(c.pitch, image.pitch);
        EXPECT_EQ(2, image.rect.bottom);
        // Comparing addresses, not contents, proves that nothing was copied. In the bit-field case
        // the masks lie inside the 108-byte header, so the pixels follow it directly at byte 122.
        EXPECT_EQ(file.data() + FILE_HEADER + c.headerBytes + tableBytes, image.pixels);
        EXPECT_EQ(0u, image.ownsPixels);
    }
}

// One picture stored in both row orders: the bytes must agree although one image borrows its
// pixels and the other owns them.
TEST(BmpDecoder, TopDownAndBottomUpGiveTheSameImage) {
    // Two rows of 6 pixel bytes and 2 of padding; the second list is the same two rows swapped.
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const std::vector<uint8_t> flipped = {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    const std::vector<uint8_t> downFile = BmpBuilder().Size(2, -2).Pixels(rows).Bytes();
    const std::vector<uint8_t> upFile = BmpBuilder().Size(2, 2).Pixels(flipped).Bytes();
    DecodedImage down, up;  // down points into downFile, which outlives it
    ASSERT_EQ(S_OK, Decode(&down, downFile));
    ASSERT_EQ(S_OK, Decode(&up, upFile));
    EXPECT_EQ(down.format, up.format);
    EXPECT_EQ(down.pitch, up.pitch);
    EXPECT_EQ(0u, down.ownsPixels);
    EXPECT_EQ(1u, up.ownsPixels);
    EXPECT_EQ(RowBytes(down.pixels, down.pitch, 6, 2), RowBytes(up.pixels, up.pitch, 6, 2));
}

// A height of -1 would allow use in place at 8 bits or more, so owned pixels here come from the
// expansion alone.
TEST(BmpDecoder, FourBitImageExpandsNibblesAndFillsThePaletteWithWhite) {
    // 9 pixels a row: 5 bytes of nibbles, a source stride of 8; output rows of 9 bytes, pitch 12.
    std::vector<uint32_t> table;
    // Each colour channel has its own value, so a swapped channel shows. The largest entry is 15 *
    // 0x010203 = 0x0F1E2D, with no carry from one channel into the next.
    for (uint32_t j = 0; j < 16; ++j) table.push_back(j * 0x010203);
    // The high half of a byte is the left pixel: 0x01 gives 0, then 1. The ninth pixel is the high
    // half of 0xF0, and neither its low half nor the 0xEE padding may reach the output.
    const std::vector<uint8_t> file = BmpBuilder()
                                          .Size(9, -1)
                                          .Bits(4)
                                          .Table(table)
                                          .Pixels({0x01, 0x23, 0x45, 0x67, 0xF0, 0xEE, 0xEE, 0xEE})
                                          .Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    EXPECT_EQ(D3DFMT_P8, image.format);
    EXPECT_EQ(12u, image.pitch);
    EXPECT_EQ(1u, image.ownsPixels);  // below 8 bits: always expanded
    EXPECT_EQ(1u, image.ownsPalette);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 15}),
              RowBytes(image.pixels, image.pitch, 9, 1));
    // Entry 5 = 0x050A0F: red, green, blue, opaque.
    EXPECT_EQ((std::vector<uint8_t>{0x05, 0x0A, 0x0F, 0xFF}), PaletteEntry(image, 5));
    EXPECT_EQ((std::vector<uint8_t>{0x0F, 0x1E, 0x2D, 0xFF}), PaletteEntry(image, 15));
    // Entries past the file's table are opaque white, so a pixel index beyond the table still has
    // a defined colour.
    for (uint32_t j = 16; j < 256; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), PaletteEntry(image, j));
    }
}

// 33 bits need 5 bytes, padded to 8 in the file, while the output takes one byte a pixel: 33,
// padded to a pitch of 36. The one pixel past 32 catches a stride worked out from whole 32-bit
// groups rounded down.
TEST(BmpDecoder, OneBitImageOf33PixelsReadsStridesOf8Bytes) {
    // Row 0 (the bottom row in the file): bits 1010..., then bit 32 set; row 1: all zero but the
    // last pixel. Each row takes 5 bytes plus 3 of padding.
    const std::vector<uint8_t> file = BmpBuilder()
                                          .Size(33, 2)
                                          .Bits(1)
                                          .Table({0x000000, 0xFFFFFF})
                                          .Pixels({0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0, 0, 0,  //
                                                   0x00, 0x00, 0x00, 0x00, 0x80, 0, 0, 0})
                                          .Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    EXPECT_EQ(36u, image.pitch);
    std::vector<uint8_t> expected(33 * 2, 0);
    expected[32] = 1;  // top row: the file's last row
    // 0xAA is 10101010 in binary with the leftmost pixel in the top bit, so the even pixels are
    // set. The offset of 33 selects the second output row, which is the file's first.
    for (uint32_t i = 0; i < 32; i += 2) expected[33 + i] = 1;
    // Pixel 32 is the top bit of the fifth byte, 0x80.
    expected[33 + 32] = 1;
    EXPECT_EQ(expected, RowBytes(image.pixels, image.pitch, 33, 2));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0xFF}), PaletteEntry(image, 0));
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), PaletteEntry(image, 1));
}

TEST(BmpDecoder, ColourCountComesFromClrUsedOrTheBitCount) {
    // 8-bit with two entries: the rest of the palette is white and the pixels start after 8
    // bytes of table. 24-bit with two entries: the table is skipped and there is no palette.
    DecodedImage paletted;
    // The file is a temporary that is gone after this statement. The checks below therefore rely
    // on the rows of a bottom-up bitmap, even a single one, and its palette being copied.
    ASSERT_EQ(S_OK, Decode(&paletted, BmpBuilder()
                                          .Size(1, 1)
                                          .Bits(8)
                                          .ColorsUsed(2)
                                          .Table({0x112233, 0x445566})
                                          .Pixels({1, 0, 0, 0})
                                          .Bytes()));
    // The value 1 is the first byte after two table entries. Assuming a full table of 256 entries
    // would put the pixels 1024 bytes in, far beyond the end of this file.
    EXPECT_EQ(1, paletted.pixels[0]);
    EXPECT_EQ((std::vector<uint8_t>{0x44, 0x55, 0x66, 0xFF}), PaletteEntry(paletted, 1));
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), PaletteEntry(paletted, 2));

    // Kept in a variable, because this image is top-down and points into it.
    const std::vector<uint8_t> file = BmpBuilder()
                                          .Size(1, -1)
                                          .ColorsUsed(2)
                                          .Table({0x112233, 0x445566})
                                          .Pixels({7, 8, 9, 0})
                                          .Bytes();
    DecodedImage direct;
    ASSERT_EQ(S_OK, Decode(&direct, file));
    EXPECT_EQ(D3DFMT_R8G8B8, direct.format);
    EXPECT_EQ(nullptr, direct.palette);
    EXPECT_EQ(0u, direct.ownsPalette);
    // The table is of no use to a 24-bit image but still takes room, so the pixels start at 14 +
    // 40 + 8 = 62.
    EXPECT_EQ(file.data() + FILE_HEADER + INFO_HEADER + 8, direct.pixels);
}

// A format is chosen from the bit count and all four masks together. The same colour masks give
// X1R5G5B5 without an alpha mask and A1R5G5B5 with 0x8000, and a set that matches no row of the
// accepted kind is refused.
TEST(BmpDecoder, BitFieldMasksChooseTheFormat) {
    // Three equal colour masks mean one grey value shared by red, green and blue, which is how a
    // 16-bit image becomes A8L8.
    const struct {
        uint16_t bits;
        uint32_t r, g, b, a;
        D3DFORMAT format;  // D3DFMT_UNKNOWN: rejected
    } cases[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
        {16, 0xFF, 0xFF, 0xFF, 0xFF00, D3DFMT_A8L8},
        {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
        {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
        {16, 0xE0, 0x1C, 0x3, 0xFF00, D3DFMT_A8R3G3B2},
        {32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_UNKNOWN},           // red and blue swapped
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF, D3DFMT_UNKNOWN},        // alpha overlaps blue
        {24, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_UNKNOWN},  // 24 bits have no alpha
        {16, 0xF800, 0x7E0, 0x1F, 0x8000, D3DFMT_UNKNOWN},         // alpha overlaps red
        {16, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_UNKNOWN},           // 32-bit masks on 16 bits
        {8, 0xE0, 0x1C, 0x3, 0, D3DFMT_UNKNOWN},                   // 8 bits are never bit fields
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, masks " << std::hex << c.r << " "
                                        << c.g << " " << c.b << " " << c.a);
        DecodedImage image;
        // A header of 108 bytes has room for all four masks. The 16 pixel bytes are enough for the
        // builder's 2 x 2 image at 32 bits, the widest case here.
        const HRESULT hr = Decode(&image, BmpBuilder()
                                              .HeaderBytes(108)
                                              .Compression(3)
                                              .Bits(c.bits)
                                              .Masks(c.r, c.g, c.b, c.a)
                                              .Pixels(std::vector<uint8_t>(16))
                                              .Bytes());
        if (c.format == D3DFMT_UNKNOWN) {
            EXPECT_EQ(E_FAIL, hr);
        } else {
            ASSERT_EQ(S_OK, hr);
            EXPECT_EQ(c.format, image.format);
            EXPECT_EQ(nullptr, image.palette);
        }
    }
}

// No compression means no masks, so 16 bits have a fixed meaning. Rows of 2 pixels are exactly 4
// bytes and need no padding; the expected bytes are the file's two rows swapped.
TEST(BmpDecoder, SixteenBitRgbIsX1R5G5B5) {
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, BmpBuilder().Bits(16).Pixels({1, 2, 3, 4, 5, 6, 7, 8}).Bytes()));
    EXPECT_EQ(D3DFMT_X1R5G5B5, image.format);
    EXPECT_EQ(4u, image.pitch);
    EXPECT_EQ((std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}),
              RowBytes(image.pixels, image.pitch, 4, 2));
}

// Each file breaks one rule, or two where the order of the checks matters. Compression 4 and 5
// give E_NOTIMPL only if the earlier checks pass, so moving a check can change the code a caller
// sees.
TEST(BmpDecoder, BadHeadersAreRejectedWithTheirCodes) {
    // The builder's plain file is 54 + 16 = 70 bytes, so a claimed size of 71 is one too many. The
    // overflow cases would wrap to harmless-looking sizes in 32 bits: 0x40000001 entries of 4
    // bytes become 4, 0x10000 x 0x10000 pixels of 4 bytes become 0, and 0x8000000 pixels of 32
    // bits also become 0. The truncated rows need 8 + 6 = 14 bytes and have 13.
    const struct {
        const char* why;
        std::vector<uint8_t> file;
        HRESULT expected;
    } cases[] = {
        {"shorter than its file header", BmpBuilder().Truncate(13).Bytes(), E_FAIL},
        {"signature is not BM", BmpBuilder().Signature(0x4D41).Bytes(), E_FAIL},
        {"bfSize beyond the input", BmpBuilder().FileSize(71).Bytes(), E_FAIL},
        {"info header cut short", BmpBuilder().Truncate(FILE_HEADER + 39).Bytes(), E_FAIL},
        {"biSize below 40", BmpBuilder().HeaderBytes(36).Bytes(), E_FAIL},
        {"biSize beyond the input", BmpBuilder().HeaderBytes(200).Truncate(120).Bytes(), E_FAIL},
        {"colour table beyond the input",
         BmpBuilder().Bits(8).Size(1, 1).Table({1, 2}).Pixels({}).Bytes(), E_FAIL},
        {"colour table size overflows", BmpBuilder().ColorsUsed(0x40000001).Bytes(), E_FAIL},
        {"257 colours do not fit the palette",
         BmpBuilder()
             .Bits(8)
             .Size(1, 1)
             .ColorsUsed(257)
             .Table(std::vector<uint32_t>(257))
             .Pixels({0, 0, 0, 0})
             .Bytes(),
         E_FAIL},
        {"two planes", BmpBuilder().Planes(2).Bytes(), E_FAIL},
        {"top-down RLE8", BmpBuilder().Size(2, -2).Bits(8).Compression(1).Bytes(), E_FAIL},
        {"top-down RLE4", BmpBuilder().Size(2, -2).Bits(4).Compression(2).Bytes(), E_FAIL},
        {"bit count 0", BmpBuilder().Bits(0).Bytes(), E_FAIL},
        {"bit count 2", BmpBuilder().Bits(2).Bytes(), E_FAIL},
        {"bit count 64", BmpBuilder().Bits(64).Bytes(), E_FAIL},
        {"bit fields with masks after a 40-byte header",
         BmpBuilder().Bits(16).Compression(3).Table({0xF800, 0x7E0, 0x1F}).Bytes(), E_FAIL},
        {"bit fields with a 107-byte header",
         BmpBuilder()
             .HeaderBytes(107)
             .Bits(16)
             .Compression(3)
             .Masks(0xF800, 0x7E0, 0x1F, 0)
             .Bytes(),
         E_FAIL},
        {"compression 4 (embedded JPEG)", BmpBuilder().Compression(4).Bytes(), E_NOTIMPL},
        {"compression 5 (embedded PNG)", BmpBuilder().Compression(5).Bytes(), E_NOTIMPL},
        {"top-down compression 4", BmpBuilder().Size(2, -2).Compression(4).Bytes(), E_FAIL},
        // Compression is judged after the header, table and plane checks, before the bit count.
        {"biSize below 40 with compression 4", BmpBuilder().HeaderBytes(36).Compression(4).Bytes(),
         E_FAIL},
        {"colour table beyond the input with compression 4",
         BmpBuilder().Bits(8).Compression(4).Pixels({}).Bytes(), E_FAIL},
        {"two planes with compression 4", BmpBuilder().Planes(2).Compression(4).Bytes(), E_FAIL},
        {"bit count 2 with compression 4", BmpBuilder().Bits(2).Compression(4).Bytes(), E_NOTIMPL},
        {"width 0", BmpBuilder().Size(0, 2).Bytes(), E_FAIL},
        {"height 0", BmpBuilder().Size(2, 0).Bytes(), E_FAIL},
        {"negative width read as unsigned", BmpBuilder().Size(0xFFFFFFFE, 2).Bytes(), E_FAIL},
        {"width above the signed range", BmpBuilder().Size(0x80000000, 1).Bits(1).Bytes(), E_FAIL},
        {"height of INT_MIN", BmpBuilder().Size(1, INT_MIN).Bytes(), E_FAIL},
        {"pixel bytes overflow 32 bits", BmpBuilder().Size(0x10000, 0x10000).Bits(32).Bytes(),
         E_FAIL},
        {"row bits overflow 32 bits", BmpBuilder().Size(0x8000000, 1).Bits(32).Bytes(), E_FAIL},
        // Rows of 6 bytes padded to 8: the last row needs its pixels, not its padding.
        {"in-place rows one byte short of the last pixel",
         BmpBuilder().Size(2, -2).Truncate(FILE_HEADER + INFO_HEADER + 13).Bytes(), E_FAIL},
        {"copied rows one byte short of the last pixel",
         BmpBuilder().Truncate(FILE_HEADER + INFO_HEADER + 13).Bytes(), E_FAIL},
        {"claims a huge image in a few bytes", BmpBuilder().Size(30000, 30000).Bytes(), E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        // The exact code is compared, since E_FAIL and E_NOTIMPL would both pass a mere test for
        // failure.
        EXPECT_EQ(c.expected, Decode(&image, c.file));
        EXPECT_EQ(nullptr, image.pixels);  // every header check comes before any allocation
        EXPECT_EQ(nullptr, image.palette);
    }
}

// The two entry points do not stand in for each other: each refuses the other's input, so a caller
// must know whether a file header is present.
TEST(BmpDecoder, BareDibIsReadOnlyWithoutTheFileHeader) {
    const BmpBuilder builder = BmpBuilder().Size(1, -1).Pixels({1, 2, 3, 0});
    const std::vector<uint8_t> dib = builder.Dib();
    DecodedImage bare, asFile, fileAsDib;
    // A bare bitmap starts with its header size, 40, where the file decoder looks for the letters
    // BM.
    EXPECT_EQ(E_FAIL, Decode(&bare, dib));
    // Here the letters BM land in the header-size field and make it at least 0x4D42 = 19778, far
    // beyond the 58 bytes of input.
    EXPECT_EQ(E_FAIL, DecodeBare(&fileAsDib, builder.Bytes()));
    ASSERT_EQ(S_OK, DecodeBare(&asFile, dib));
    // Without the file header the pixels follow the 40-byte info header, and this top-down row is
    // again used in place.
    EXPECT_EQ(dib.data() + INFO_HEADER, asFile.pixels);
}

// Run-length streams: bottom-up 4 x 3 bitmaps (pitch 4), so buffer row 2 is the first file row.
namespace {

// Wraps a code stream in a bitmap three rows high and returns the whole buffer, padding included:
// 12 bytes at width 4, and 24 at width 7, where the pitch is 8. A failed decode gives an empty
// vector, which then fails the caller's comparison too.
std::vector<uint8_t> DecodeRle(uint32_t compression, std::vector<uint8_t> stream,
                               uint32_t width = 4, uint16_t bits = 8) {
    DecodedImage image;
    // One table entry is enough even for larger pixel values, because the output keeps the indices
    // and does not look the colours up.
    const HRESULT hr = Decode(&image, BmpBuilder()
                                          .Size(width, 3)
                                          .Bits(bits)
                                          .ColorsUsed(1)
                                          .Table({0})
                                          .Compression(compression)
                                          .Pixels(std::move(stream))
                                          .Bytes());
    EXPECT_EQ(S_OK, hr);
    if (FAILED(hr)) return {};
    // The rows must be owned, as they are expanded from codes and the file's bytes are already
    // gone by now.
    EXPECT_EQ(1u, image.ownsPixels);
    return std::vector<uint8_t>(image.pixels, image.pixels + image.pitch * 3);
}

}  // namespace

// Codes come in pairs. A count above 0 repeats the value that follows; a count of 0 makes the
// second byte a command: 0 ends the line, 1 ends the bitmap, 2 moves by the next two bytes, and 3
// or more copies that many values as they stand.
TEST(BmpDecoder, RunLengthStreamsDecodeEveryCode) {
    const struct {
        const char* why;
        uint32_t compression;
        // The delta case, traced: 1 goes to the left of the bottom row, leaving x at 1. The move
        // of 2 right and 1 up leads to x = 3 in the middle row, where 2 is written. The end of
        // line goes to the start of the top row, which takes the 3.
        std::vector<uint8_t> stream;
        // Pixels that no code reaches are 0. The file's first line is the last group of four here,
        // so a stream reads from the bottom group up.
        std::vector<uint8_t> expected;  // buffer rows top to bottom, 4 bytes each
    } cases[] = {
        {"RLE8 encoded runs and end of line",
         1,
         {2, 7, 2, 8, 0, 0, 4, 9, 0, 0, 1, 5, 0, 1},
         {5, 0, 0, 0, 9, 9, 9, 9, 7, 7, 8, 8}},
        {"RLE8 absolute run of 3 skips one pad byte",
         1,
         {0, 3, 1, 2, 3, 0xEE, 1, 4, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
        {"RLE8 delta moves right and up, the next end of line starts the row above",
         1,
         {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 1, 3, 0, 1},
         {3, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0}},
        {"RLE8 end of bitmap stops before later codes",
         1,
         {4, 1, 0, 1, 4, 2, 4, 2},
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"RLE8 run past the row end is dropped, not carried into the next row",
         1,
         {6, 3, 0, 0, 1, 4, 0, 1},
         {0, 0, 0, 0, 4, 0, 0, 0, 3, 3, 3, 3}},
        {"RLE8 delta past the top of the buffer ends the bitmap",
         1,
         {1, 1, 0, 2, 0, 5, 1, 9},
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"RLE8 end of line past the top ends the bitmap",
         1,
         {0, 0, 0, 0, 0, 0, 1, 9},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"RLE8 stream ending inside an absolute run keeps what arrived",
         1,
         {1, 6, 0, 5, 1, 2},
         {0, 0, 0, 0, 0, 0, 0, 0, 6, 1, 2, 0}},
        {"RLE8 stream ending inside a code", 1, {3, 4, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 0}},
        {"RLE4 encoded run alternates the nibbles",
         2,
         {3, 0x5A, 0, 0, 4, 0xC3, 0, 1},
         {0, 0, 0, 0, 0xC, 3, 0xC, 3, 5, 0xA, 5, 0}},
        {"RLE4 absolute run of 3 takes two bytes, no pad",
         2,
         {0, 3, 0x12, 0x30, 1, 0xF0, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0xF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A stream that ends early or runs off the bitmap is still a success: DecodeRle expects
        // S_OK, and what was written before that point is kept.
        EXPECT_EQ(c.expected, DecodeRle(c.compression, c.stream));
    }
}

// Literal data is padded to an even number of bytes. If the padding were miscounted, the 0xEE byte
// would be taken as part of the next code and the two 9s would not follow.
TEST(BmpDecoder, AbsoluteRunsOfFiveConsumeTheirPaddedDataBytes) {
    // RLE8: 2 code bytes and 6 data bytes, then a run of 9s. RLE4: 2 code bytes and 4 data bytes.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                    1, 2, 3, 4, 5, 9, 9, 0}),
              DecodeRle(1, {0, 5, 1, 2, 3, 4, 5, 0xEE, 2, 9, 0, 1}, 7));
    // Five 4-bit values fill two and a half bytes, so three are read and one is padding. The spare
    // low half of 0x5E must not become a sixth pixel.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                    1, 2, 3, 4, 5, 9, 9, 0}),
              DecodeRle(2, {0, 5, 0x12, 0x34, 0x5E, 0xEE, 2, 0x99, 0, 1}, 7, 4));
}

// Run-length values are written as single bytes whatever the bit count, so a run counts bytes here
// and not whole pixels.
TEST(BmpDecoder, RunLengthOnWideBitCountsWritesOneByteAValue) {
    // A 24-bit RLE8 bitmap 2 pixels wide: 6 bytes a row, pitch 8.
    DecodedImage image;
    ASSERT_EQ(
        S_OK,
        Decode(
            &image,
            BmpBuilder().Size(2, 1).Compression(1).Pixels({0, 3, 1, 2, 3, 0, 9, 4, 0, 1}).Bytes()));
    EXPECT_EQ(D3DFMT_R8G8B8, image.format);
    EXPECT_EQ(8u, image.pitch);
    // The literal run gives 1, 2, 3 and skips its pad byte. The run of nine 4s then has room for
    // only three in the 6 bytes of the row; the excess is no error.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 4, 4}), RowBytes(image.pixels, 8, 6, 1));
}

// The files differ in what they allocate: a palette and copied rows, a palette and run-length
// output, and copied rows with no palette.
TEST(BmpDecoder, EveryAllocationFailureIsCleanAndTheLastRunSucceeds) {
    const struct {
        const char* why;
        std::vector<uint8_t> file;
    } cases[] = {
        {"8-bit bottom-up: palette and pixels", BmpBuilder()
                                                    .Bits(8)
                                                    .Size(2, 2)
                                                    .ColorsUsed(1)
                                                    .Table({0})
                                                    .Pixels(std::vector<uint8_t>(8, 1))
                                                    .Bytes()},
        {"RLE4", BmpBuilder()
                     .Bits(4)
                     .Compression(2)
                     .ColorsUsed(1)
                     .Table({0})
                     .Pixels({2, 0x12, 0, 1})
                     .Bytes()},
        {"24-bit bottom-up", BmpBuilder().Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_GE(SweepDecodeImage(c.file), 1u);
    }
}

// Pins down the state after a failure halfway: the palette stays with the image, and the pixel
// flag is set though there is no buffer. Code that handles a failed image must therefore look at
// the pointer and not at the flag alone.
TEST(BmpDecoder, FailedPixelAllocationLeavesTheFlagWithANullPointer) {
    // Built before the failure is armed, so that making the file cannot use up the count.
    const std::vector<uint8_t> file =
        BmpBuilder().Bits(8).ColorsUsed(1).Table({0}).Pixels(std::vector<uint8_t>(8)).Bytes();
    DecodedImage image;
    testing_alloc::FailNthAllocation(2);  // the palette gets through, the pixels do not
    const HRESULT hr = Decode(&image, file);
    // Disarmed before the first check, so that no later allocation, such as one for a failure
    // message, can be hit.
    testing_alloc::Disarm();
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    EXPECT_EQ(1u, image.ownsPalette);
    EXPECT_NE(nullptr, image.palette);
    EXPECT_EQ(1u, image.ownsPixels);
    EXPECT_EQ(nullptr, image.pixels);
}
