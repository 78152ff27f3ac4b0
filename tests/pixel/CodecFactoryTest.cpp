// tests/pixel/CodecFactoryTest.cpp
// CreatePixelCodec: the class, bits per pixel and codec class of every format in its table, null
// for every other format and when the codec object cannot be allocated; the base fields it fills.
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

#include "pixel/BumpCodecs.h"
#include "pixel/CodecRows.h"
#include "pixel/DxtCodec.h"
#include "pixel/PaletteLuminanceCodecs.h"
#include "pixel/RgbCodecs.h"
#include "pixel/YuvCodec.h"
#include "tests/pixel/CodecTestSupport.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace codec_test;

// What the factory should produce for one format. A bytesPerPixel of 0 marks the formats stored as
// pairs or blocks, and the tests derive the expected isPixelAddressable and rowBytes from it.
struct TableRow {
    D3DFORMAT format;
    std::type_index type;
    int32_t bytesPerPixel;
    int32_t codecClass;
    uint32_t hasPalette;
};

// Two tests walk this table, the second to fail the allocation of each codec, so a format added
// here is covered by both; the count asserted in EveryFormatOfTheTable has to change with it.
const TableRow FACTORY_TABLE[] = {
    {D3DFMT_R8G8B8, typeid(PackedCodec<LAYOUT_R8G8B8>), 3, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A8R8G8B8, typeid(PackedCodec<LAYOUT_A8R8G8B8>), 4, CODEC_CLASS_COLOR, 0},
    {D3DFMT_X8R8G8B8, typeid(PackedCodec<LAYOUT_X8R8G8B8>), 4, CODEC_CLASS_COLOR, 0},
    {D3DFMT_R5G6B5, typeid(PackedCodec<LAYOUT_R5G6B5>), 2, CODEC_CLASS_COLOR, 0},
    {D3DFMT_X1R5G5B5, typeid(PackedCodec<LAYOUT_X1R5G5B5>), 2, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A1R5G5B5, typeid(PackedCodec<LAYOUT_A1R5G5B5>), 2, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A4R4G4B4, typeid(PackedCodec<LAYOUT_A4R4G4B4>), 2, CODEC_CLASS_COLOR, 0},
    {D3DFMT_R3G3B2, typeid(PackedCodec<LAYOUT_R3G3B2>), 1, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A8, typeid(PackedCodec<LAYOUT_A8>), 1, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A8R3G3B2, typeid(PackedCodec<LAYOUT_A8R3G3B2>), 2, CODEC_CLASS_COLOR, 0},
    {D3DFMT_X4R4G4B4, typeid(PackedCodec<LAYOUT_X4R4G4B4>), 2, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A8P8, typeid(PaletteCodec<LAYOUT_A8P8>), 2, CODEC_CLASS_COLOR, 1},
    {D3DFMT_P8, typeid(PaletteCodec<LAYOUT_P8>), 1, CODEC_CLASS_COLOR, 1},
    {D3DFMT_L8, typeid(LuminanceCodec<LAYOUT_L8>), 1, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A8L8, typeid(LuminanceCodec<LAYOUT_A8L8>), 2, CODEC_CLASS_COLOR, 0},
    {D3DFMT_A4L4, typeid(LuminanceCodec<LAYOUT_A4L4>), 1, CODEC_CLASS_COLOR, 0},
    {D3DFMT_V8U8, typeid(BumpCodec<LAYOUT_V8U8>), 2, CODEC_CLASS_BUMP, 0},
    {D3DFMT_L6V5U5, typeid(BumpCodec<LAYOUT_L6V5U5>), 2, CODEC_CLASS_BUMP, 0},
    {D3DFMT_X8L8V8U8, typeid(BumpCodec<LAYOUT_X8L8V8U8>), 4, CODEC_CLASS_BUMP, 0},
    {D3DFMT_Q8W8V8U8, typeid(BumpCodec<LAYOUT_Q8W8V8U8>), 4, CODEC_CLASS_BUMP, 0},
    {D3DFMT_V16U16, typeid(BumpCodec<LAYOUT_V16U16>), 4, CODEC_CLASS_BUMP, 0},
    {D3DFMT_W11V11U10, typeid(BumpCodec<LAYOUT_W11V11U10>), 4, CODEC_CLASS_BUMP, 0},
    {D3DFMT_UYVY, typeid(YuvCodec), 0, CODEC_CLASS_COLOR, 0},
    {D3DFMT_YUY2, typeid(YuvCodec), 0, CODEC_CLASS_COLOR, 0},
    {D3DFMT_DXT1, typeid(DXT1Codec), 0, CODEC_CLASS_COLOR, 0},
    {D3DFMT_DXT2, typeid(DXT2Codec), 0, CODEC_CLASS_COLOR, 0},
    {D3DFMT_DXT3, typeid(DXT3Codec), 0, CODEC_CLASS_COLOR, 0},
    {D3DFMT_DXT4, typeid(DXT4Codec), 0, CODEC_CLASS_COLOR, 0},
    {D3DFMT_DXT5, typeid(DXT5Codec), 0, CODEC_CLASS_COLOR, 0},
};

// A region of an 8 x 8 surface, box (2, 4)-(6, 8), big enough for every format.
struct Surface {
    // 1024 bytes, or 16 rows at the pitch of 64 used below. Eight pixels of the widest format, 4
    // bytes each, fill 32 bytes of a row.
    std::vector<uint8_t> memory = std::vector<uint8_t>(8 * 64 * 2);
    // The region only points into memory, so the Surface has to outlive the region and any codec
    // whose pixels are read or compared.
    PixelRegion Region(D3DFORMAT format) {
        return MakeRegion(format, memory.data(), 64, 0, {2, 4, 6, 8, 0, 1});
    }
};

TEST(CodecFactory, EveryFormatOfTheTable) {
    // Guards against a row being dropped from the table, which the loop below would not notice.
    ASSERT_EQ(29u, std::size(FACTORY_TABLE));
    Surface surface;
    for (const TableRow& row : FACTORY_TABLE) {
        SCOPED_TRACE(testing::Message() << "format " << std::hex << row.format);
        auto codec = MakeCodec(surface.Region(row.format));
        ASSERT_NE(nullptr, codec);
        // typeid applied to a reference to a polymorphic base gives the class of the object
        // itself, so this tells DXT2Codec from DXT3Codec, whose other table columns are equal.
        const PixelCodec& made = *codec;
        EXPECT_EQ(row.type, std::type_index(typeid(made)));
        EXPECT_EQ(row.format, codec->format);
        EXPECT_EQ(row.bytesPerPixel, codec->bytesPerPixel);
        EXPECT_EQ(row.codecClass, codec->codecClass);
        EXPECT_EQ(row.hasPalette, codec->hasPalette);
        EXPECT_EQ(uint32_t(row.bytesPerPixel != 0), codec->isPixelAddressable);
        EXPECT_EQ(4u, codec->width);
        EXPECT_EQ(4u, codec->height);
        EXPECT_EQ(1u, codec->depth);
        // Four pixels wide: 12 bytes for R8G8B8, and 0 for pairs and blocks because their
        // bytesPerPixel is 0.
        EXPECT_EQ(4u * uint32_t(row.bytesPerPixel), codec->rowBytes);
        // The box starts at column 2 of row 4, so for R8G8B8 the first pixel lies 4 * 64 + 2 * 3 =
        // 262 bytes into the memory.
        if (codec->isPixelAddressable) {
            // The box is rebased: pixels points at its first pixel.
            EXPECT_EQ(surface.memory.data() + 4 * 64 + 2 * row.bytesPerPixel, codec->pixels);
            EXPECT_EQ(0u, codec->box.Left);
            EXPECT_EQ(0u, codec->box.Top);
            EXPECT_EQ(4u, codec->box.Right);
            EXPECT_EQ(4u, codec->box.Bottom);
        } else {
            // Pairs and blocks keep the start of the resource and the absolute box.
            EXPECT_EQ(surface.memory.data(), codec->pixels);
            EXPECT_EQ(2u, codec->box.Left);
            EXPECT_EQ(4u, codec->box.Top);
            EXPECT_EQ(6u, codec->box.Right);
            EXPECT_EQ(8u, codec->box.Bottom);
        }
    }
}

TEST(CodecFactory, NullForFormatsWithoutACodec) {
    const struct {
        const char* why;
        D3DFORMAT format;
    } cases[] = {
        {"A2B10G10R10", D3DFMT_A2B10G10R10},
        {"G16R16", D3DFMT_G16R16},
        {"A2W10V10U10", D3DFMT_A2W10V10U10},
        {"D16", D3DFMT_D16},
        {"D16_LOCKABLE", D3DFMT_D16_LOCKABLE},
        {"D32", D3DFMT_D32},
        {"UNKNOWN", D3DFMT_UNKNOWN},
        {"an unknown four-character code", MakeFourCC('D', 'X', 'T', '6')},
    };
    Surface surface;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(nullptr, MakeCodec(surface.Region(c.format)));
    }
}

TEST(CodecFactory, NullWhenTheCodecCannotBeAllocated) {
    Surface surface;
    for (const TableRow& row : FACTORY_TABLE) {
        SCOPED_TRACE(testing::Message() << "format " << std::hex << row.format);
        const PixelRegion region = surface.Region(row.format);
        // Armed only after the surface, trace message and region exist, so the first allocation
        // counted is the one made inside CreatePixelCodec.
        testing_alloc::FailNthAllocation(1);
        PixelCodec* codec = CreatePixelCodec(region);
        // Distinguishes a null caused by the failed allocation from the null returned for a format
        // without a codec. The expectations wait until after Disarm, since reporting may itself
        // allocate.
        const bool failed = testing_alloc::FailureHappened();
        testing_alloc::Disarm();
        EXPECT_TRUE(failed);
        EXPECT_EQ(nullptr, codec);
        // Does nothing in the expected null case; it frees the codec if the expectation above
        // fails.
        delete codec;
    }
}

TEST(CodecFactory, ColorKeyInFloatForm) {
    Surface surface;
    PixelRegion region = surface.Region(D3DFMT_A8R8G8B8);
    // D3DCOLOR packs alpha, red, green, blue from the top byte down, while ColorF starts with red,
    // so 0x80 is expected last, as 128 * RECIP_255.
    region.colorKey = 0x80FF0102;
    auto codec = MakeCodec(region);
    EXPECT_EQ(1u, codec->hasColorKey);
    EXPECT_EQ(Exact(1.0f, 1.0f * RECIP_255, 2.0f * RECIP_255, 128.0f * RECIP_255),
              Exact(codec->colorKey));
}

TEST(CodecFactory, PaletteInFloatFormOrWhite) {
    PALETTEENTRY entries[256] = {};
    // The fourth member of PALETTEENTRY is peFlags, and the codec takes it as alpha: 40 becomes 40
    // * RECIP_255.
    entries[7] = {10, 20, 30, 40};
    entries[255] = {255, 255, 255, 255};
    Surface surface;
    PixelRegion region = surface.Region(D3DFMT_P8);
    region.palette = entries;
    auto codec = MakeCodec(region);
    EXPECT_EQ(Exact(10 * RECIP_255, 20 * RECIP_255, 30 * RECIP_255, 40 * RECIP_255),
              Exact(codec->palette[7]));
    // An entry left at zero stays fully transparent; alpha is not forced to 1.
    EXPECT_EQ(Exact(0, 0, 0, 0), Exact(codec->palette[0]));
    EXPECT_EQ(Exact(1, 1, 1, 1), Exact(codec->palette[255]));

    // Without a palette, all 256 entries are expected to be opaque white, not zero.
    region.palette = nullptr;
    codec = MakeCodec(region);
    for (const ColorF& entry : codec->palette) ASSERT_EQ(Exact(1, 1, 1, 1), Exact(entry));
}

TEST(CodecFactory, ThresholdTables) {
    Surface surface;
    PixelRegion region = surface.Region(D3DFMT_R5G6B5);
    EXPECT_EQ(RoundingThresholds, MakeCodec(region)->thresholds);
    // Any set bit seems enough to choose dithering: this test uses 0x80000, while EncodeColors
    // passes 1.
    region.dither = 0x80000;
    EXPECT_EQ(DitherThresholds, MakeCodec(region)->thresholds);

    // Numerators over 32. They are the sixteen odd numbers from 1 to 31, so no dither threshold
    // equals the rounding value 0.5, which would be 16.
    const float rows[4][4] = {{31, 15, 27, 11}, {7, 23, 3, 19}, {25, 9, 29, 13}, {1, 17, 5, 21}};
    // Each row of four fills eight consecutive entries, repeated once: entry 13 is row 1, column
    // 1, or 23 / 32 = 0.71875. Division by 32 is exact in a float, so plain equality holds.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(0.5f, RoundingThresholds[i]) << i;
        EXPECT_EQ(rows[i / 8][i % 4] / 32.0f, DitherThresholds[i]) << i;
    }
}

}  // namespace
