// tests/pixel/FormatLayoutsTest.cpp
// The rows of layout/ against a hand-written table: unit bytes, block size and each channel's
// mask, kind and absent value. The masks of the uncompressed formats are those of their DDS pixel
// formats (RGB, alpha, luminance and bump masks), an independent statement of each layout. Then
// every packed row reaches its AVX2 kernels.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "layout/FormatLayouts.h"
#include "pixel/CodecRows.h"
#include "pixel/FormatTable.h"
#include "tests/support/CpuMasks.h"

namespace {

// Checks the format layouts from three sides. First each hand-written ExpectedRow is looked up
// with LayoutOf, and ExpectChannel turns the row's shift and bit count into a mask to compare.
// Then the layouts are held against FormatTable for order, uniqueness and pixel size, with
// unlisted formats expected to yield LAYOUT_UNKNOWN. Last, the rows made of plain unsigned or
// luminance fields are passed to the AVX2 decode and encode kernels under each CPU mask, where the
// returned pixel count tells whether the kernel did the work.
struct ExpectedChannel {
    uint32_t mask;  // 0: absent
    ChannelKind kind;
    float absent;  // checked only where mask is 0
};

// A missing channel that must read as 1, used for absent alpha and for the colours of A8. ZERO
// below is its counterpart for the missing blue of the two-channel bump formats.
constexpr ExpectedChannel NONE = {0, CHANNEL_ABSENT, 1.0f};
constexpr ExpectedChannel ZERO = {0, CHANNEL_ABSENT, 0.0f};
// The last value in this and the following helpers is a filler: ExpectChannel compares absent only
// when the mask is 0.
constexpr ExpectedChannel U(uint32_t mask) {
    return {mask, CHANNEL_UNSIGNED, 0.0f};
}
constexpr ExpectedChannel S(uint32_t mask) {
    return {mask, CHANNEL_SIGNED, 0.0f};
}
constexpr ExpectedChannel L(uint32_t mask) {
    return {mask, CHANNEL_LUMINANCE, 0.0f};
}
constexpr ExpectedChannel I(uint32_t mask) {
    return {mask, CHANNEL_INDEX, 0.0f};
}
constexpr ExpectedChannel B(uint32_t mask) {
    return {mask, CHANNEL_BLOCK, 0.0f};
}

struct ExpectedRow {
    D3DFORMAT format;
    uint32_t bytes;
    uint32_t blockWidth, blockHeight;
    bool premultiplied;
    ExpectedChannel r, g, b, a;
};

// Rows are found by format, so their order here is free. Masks apply to the whole unit: in R5G6B5,
// 0xF800 is five bits from bit 11, 0x7E0 six bits from bit 5 and 0x1F five bits from bit 0.
// Channels may share a mask, as the three luminance channels of L8 do.
const ExpectedRow EXPECTED[] = {
    {D3DFMT_R8G8B8, 3, 1, 1, false, U(0xFF0000), U(0xFF00), U(0xFF), NONE},
    {D3DFMT_A8R8G8B8, 4, 1, 1, false, U(0xFF0000), U(0xFF00), U(0xFF), U(0xFF000000)},
    {D3DFMT_X8R8G8B8, 4, 1, 1, false, U(0xFF0000), U(0xFF00), U(0xFF), NONE},
    {D3DFMT_R5G6B5, 2, 1, 1, false, U(0xF800), U(0x7E0), U(0x1F), NONE},
    {D3DFMT_X1R5G5B5, 2, 1, 1, false, U(0x7C00), U(0x3E0), U(0x1F), NONE},
    {D3DFMT_A8P8, 2, 1, 1, false, I(0xFF), I(0xFF), I(0xFF), U(0xFF00)},
    {D3DFMT_P8, 1, 1, 1, false, I(0xFF), I(0xFF), I(0xFF), I(0xFF)},
    {D3DFMT_A1R5G5B5, 2, 1, 1, false, U(0x7C00), U(0x3E0), U(0x1F), U(0x8000)},
    {D3DFMT_A4R4G4B4, 2, 1, 1, false, U(0xF00), U(0xF0), U(0xF), U(0xF000)},
    {D3DFMT_R3G3B2, 1, 1, 1, false, U(0xE0), U(0x1C), U(0x3), NONE},
    {D3DFMT_A8, 1, 1, 1, false, NONE, NONE, NONE, U(0xFF)},
    {D3DFMT_A8R3G3B2, 2, 1, 1, false, U(0xE0), U(0x1C), U(0x3), U(0xFF00)},
    {D3DFMT_X4R4G4B4, 2, 1, 1, false, U(0xF00), U(0xF0), U(0xF), NONE},
    {D3DFMT_L8, 1, 1, 1, false, L(0xFF), L(0xFF), L(0xFF), NONE},
    {D3DFMT_A8L8, 2, 1, 1, false, L(0xFF), L(0xFF), L(0xFF), U(0xFF00)},
    {D3DFMT_A4L4, 1, 1, 1, false, L(0xF), L(0xF), L(0xF), U(0xF0)},
    {D3DFMT_V8U8, 2, 1, 1, false, S(0xFF), S(0xFF00), ZERO, NONE},
    {D3DFMT_L6V5U5, 2, 1, 1, false, S(0x1F), S(0x3E0), ZERO, U(0xFC00)},
    {D3DFMT_X8L8V8U8, 4, 1, 1, false, S(0xFF), S(0xFF00), ZERO, U(0xFF0000)},
    {D3DFMT_Q8W8V8U8, 4, 1, 1, false, S(0xFF), S(0xFF00), S(0xFF0000), S(0xFF000000)},
    {D3DFMT_V16U16, 4, 1, 1, false, S(0xFFFF), S(0xFFFF0000), ZERO, NONE},
    {D3DFMT_W11V11U10, 4, 1, 1, false, S(0x3FF), S(0x1FFC00), S(0xFFE00000), NONE},
    // Y0, U and V of a pair; Y1 and V sit 16 bits above Y0 and U.
    {D3DFMT_UYVY,
     4,
     2,
     1,
     false,
     {0xFF00, CHANNEL_LUMA, 0.0f},
     {0xFF, CHANNEL_CHROMA, 0.0f},
     {0xFF0000, CHANNEL_CHROMA, 0.0f},
     NONE},
    {D3DFMT_YUY2,
     4,
     2,
     1,
     false,
     {0xFF, CHANNEL_LUMA, 0.0f},
     {0xFF00, CHANNEL_CHROMA, 0.0f},
     {0xFF000000, CHANNEL_CHROMA, 0.0f},
     NONE},
    // The R5G6B5 endpoints, then the alpha bits per pixel.
    {D3DFMT_DXT1, 8, 4, 4, false, B(0xF800), B(0x7E0), B(0x1F), B(0x1)},
    {D3DFMT_DXT2, 16, 4, 4, true, B(0xF800), B(0x7E0), B(0x1F), B(0xF)},
    {D3DFMT_DXT3, 16, 4, 4, false, B(0xF800), B(0x7E0), B(0x1F), B(0xF)},
    {D3DFMT_DXT4, 16, 4, 4, true, B(0xF800), B(0x7E0), B(0x1F), B(0x7)},
    {D3DFMT_DXT5, 16, 4, 4, false, B(0xF800), B(0x7E0), B(0x1F), B(0x7)},
};

uint32_t MaskOf(const Channel& c) {
    // With 5 bits and shift 11, (1 << 5) - 1 is 31, and 31 << 11 is 0xF800. Zero bits give mask 0,
    // which is how the table writes an absent channel. The 64-bit one keeps the shift defined even
    // for a 32-bit field.
    return uint32_t(((uint64_t(1) << c.bits) - 1) << c.shift);
}

void ExpectChannel(const char* name, const Channel& actual, const ExpectedChannel& expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(MaskOf(actual), expected.mask) << std::hex << "mask";
    EXPECT_EQ(actual.kind, expected.kind);
    // Checked in both directions: an absent channel may not have bits, and a channel of any other
    // kind may not have zero bits.
    EXPECT_EQ(actual.bits == 0, actual.kind == CHANNEL_ABSENT) << "bits 0 marks an absent channel";
    if (expected.mask == 0) {
        EXPECT_EQ(actual.absent, expected.absent);
    }
}

TEST(FormatLayouts, EveryRowMatchesTheHandWrittenTable) {
    // The loop visits only the rows of EXPECTED, so without this a layout added to FormatLayouts
    // alone would go unnoticed.
    ASSERT_EQ(std::size(EXPECTED), std::size(FormatLayouts));
    for (const ExpectedRow& e : EXPECTED) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << e.format);
        const FormatLayout& row = LayoutOf(e.format);
        // Stops here if the lookup fell back to LAYOUT_UNKNOWN, since the remaining comparisons
        // would then describe the wrong row.
        ASSERT_EQ(row.format, e.format);
        EXPECT_EQ(row.bytes, e.bytes);
        EXPECT_EQ(row.blockWidth, e.blockWidth);
        EXPECT_EQ(row.blockHeight, e.blockHeight);
        EXPECT_EQ(row.premultiplied, e.premultiplied);
        ExpectChannel("r", row.r, e.r);
        ExpectChannel("g", row.g, e.g);
        ExpectChannel("b", row.b, e.b);
        ExpectChannel("a", row.a, e.a);
    }
}

TEST(FormatLayouts, OneRowPerCatalogueFormatAndNoneForOthers) {
    std::set<D3DFORMAT> seen;
    for (uint32_t i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        const FormatInfo& info = FormatTable[i];
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << info.format);
        const FormatLayout& row = LayoutOf(D3DFORMAT(info.format));
        EXPECT_EQ(row.format, D3DFORMAT(info.format));
        // Compares addresses, not contents: LayoutOf must return the very object that
        // FormatLayouts points to at the same index as the catalogue row.
        EXPECT_EQ(FormatLayouts[i], &row) << "rows follow the catalogue's order";
        // The insertion fails on a repeated format, which catches a catalogue that lists one
        // twice.
        EXPECT_TRUE(seen.insert(row.format).second);
        // The catalogue's bits per pixel, where pixels are addressed one by one.
        if (!row.SharesUnits()) {
            // For example, R5G6B5 has 2 bytes per pixel and must be listed with 16 bits.
            EXPECT_EQ(8 * row.PixelBytes(), info.bitsPerPixel);
        }
    }
    // Formats without a row must share the one LAYOUT_UNKNOWN object, whose zero bytes mark it as
    // having no pixel size.
    for (D3DFORMAT other :
         {D3DFMT_UNKNOWN, D3DFORMAT(0x7FFFFFFF), D3DFORMAT(0x36545844) /* "DXT6" */}) {
        const FormatLayout& row = LayoutOf(other);
        EXPECT_EQ(&row, &LAYOUT_UNKNOWN);
        EXPECT_EQ(row.bytes, 0u);
        EXPECT_FALSE(row.SharesUnits());
    }
}

// Every row whose channels are all unsigned or luminance fields of one pixel is served by AVX2
// kernels: a row added or edited without them leaves the wide-form tally still.
TEST(FormatLayouts, EveryPackedRowReachesItsAvx2Kernels) {
    std::vector<const FormatLayout*> packed;
    for (const FormatLayout* row : FormatLayouts) {
        // One signed, index, luma, chroma or block channel is enough to rule a row out, and so are
        // pixels that share a unit. A8P8 drops out for its index channels although its alpha is a
        // plain field.
        bool plainFields = !row->SharesUnits();
        for (const Channel& c : {row->r, row->g, row->b, row->a}) {
            plainFields = plainFields && (c.kind == CHANNEL_ABSENT || c.kind == CHANNEL_UNSIGNED ||
                                          c.kind == CHANNEL_LUMINANCE);
        }
        if (plainFields) packed.push_back(row);
    }
    // Guards the loop below, which would pass without testing anything if the filter let no row
    // through. Adding a packed format means raising this number.
    EXPECT_EQ(packed.size(), 14u) << "the eleven RGB and alpha rows and the three luminance rows";
    // Room for 8 pixels of the widest packed unit, 4 bytes.
    std::vector<uint8_t> units(8 * 4);
    std::vector<ColorF> colors(8, ColorF{0.5f, 0.25f, 0.75f, 1.0f});
    for (const FormatLayout* row : packed) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << row->format);
        UnderEachCpuMask(CPU_AVX2, [&] {
            // Worked out inside the callback because the answer depends on the mask in force: all
            // 8 pixels are expected where AVX2 is visible, and 0 where the kernel has to decline.
            const uint32_t expected = HasCpuFeature(CPU_AVX2) ? 8 : 0;
            EXPECT_EQ(DecodePackedPixelsAvx2(*row, units.data(), 8, colors.data()), expected);
        });
        UnderEachCpuMask(CPU_AVX2, [&] {
            const uint32_t expected = HasCpuFeature(CPU_AVX2) ? 8 : 0;
            // Only the returned count is compared, here and for decoding; the converted values are
            // not examined by this test.
            EXPECT_EQ(
                EncodePackedPixelsAvx2(*row, units.data(), 8, RoundingThresholds, colors.data()),
                expected);
        });
    }
}

}  // namespace
