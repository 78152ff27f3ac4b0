// tests/texture/TextureLoadPlanTest.cpp
// The choices texture creation makes from a decoded image before the device is asked anything:
// the format taken from the image, the default filters by the image's kind, the generate rule on
// the filters' low bytes, the working palette with its keyed entries and the palette formats.
#include <gtest/gtest.h>

#include <cstring>

#include "pixel/PixelRegion.h"
#include "texture/TextureLoading.h"

namespace {

// A head node of the given format, optionally pointing at a palette it does not own.
struct Image {
    // The node keeps the palette pointer as given, so the caller's array must outlive the Image.
    // Format, rectangle and palette are all that is set here, and the plan has to be made from
    // these.
    explicit Image(D3DFORMAT format, uint8_t* palette = nullptr) {
        node.format = format;
        node.rect = {0, 0, 4, 4};
        node.palette = palette;
    }
    DecodedImage node;
};

// Runs PlanTextureLoad on the head node and hands the plan back by value, so a temporary Image may
// be passed and the plan read after it is gone. Key and palette out come before the filters here,
// while PlanTextureLoad takes the filters first; mind the order when adding an argument.
TextureLoadPlan Plan(const Image& image, D3DFORMAT format, D3DCOLOR key = 0,
                     PALETTEENTRY* paletteOut = nullptr, DWORD filter = USE_DEFAULT,
                     DWORD mipFilter = USE_DEFAULT) {
    TextureLoadPlan plan;
    PlanTextureLoad(image.node, format, filter, mipFilter, key, paletteOut, &plan);
    return plan;
}

// Packs an entry with red in the top byte and peFlags, which holds the alpha, in the lowest: bytes
// 10 20 30 FF become 0x102030FF. A D3DCOLOR has alpha on top instead, so the same colour as a key
// is 0xFF102030.
uint32_t Entry(const PALETTEENTRY& e) {
    return uint32_t(e.peRed) << 24 | uint32_t(e.peGreen) << 16 | uint32_t(e.peBlue) << 8 |
           e.peFlags;
}

// Entries 0-3: opaque black, half-transparent black, an opaque colour, transparent black; the
// rest opaque white. Bytes in the order red, green, blue, alpha.
struct TestPalette {
    TestPalette() {
        // The white fill has to come first, as the copy below then overwrites just the 16 bytes of
        // entries 0-3.
        std::memset(bytes, 0xFF, sizeof bytes);
        const uint8_t first[16] = {0,    0,    0,    0xFF, 0, 0, 0, 0x80,
                                   0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0};
        std::memcpy(bytes, first, sizeof first);
    }
    uint8_t bytes[256 * 4];
};

}  // namespace

TEST(TextureLoadPlan, TheFormatFromTheImage) {
    // A key needs a format with alpha to show its transparent pixels, so the keyed column differs
    // from the unkeyed one just where the image format has no alpha and is neither DXT1 nor V8U8.
    // R8G8B8 changes even without a key, to X8R8G8B8.
    const struct {
        D3DFORMAT image, keyed, unkeyed;
    } cases[] = {
        {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
        {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5},
        {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5},
        {D3DFMT_R3G3B2, D3DFMT_A1R5G5B5, D3DFMT_R3G3B2},
        {D3DFMT_X4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_X4R4G4B4},
        {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_L8},
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4},
        {D3DFMT_A8L8, D3DFMT_A8L8, D3DFMT_A8L8},
        {D3DFMT_DXT1, D3DFMT_DXT1, D3DFMT_DXT1},
        {D3DFMT_V8U8, D3DFMT_V8U8, D3DFMT_V8U8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const Image image(c.image);
        // Opaque black is written with its alpha byte because a key of 0 means that no key is in
        // force, as the next line uses it.
        EXPECT_EQ(c.keyed, Plan(image, D3DFMT_UNKNOWN, 0xFF000000u).format);
        EXPECT_EQ(c.unkeyed, Plan(image, D3DFMT_UNKNOWN, 0).format);
    }
    // Only D3DFMT_UNKNOWN is filled in from the image; any other format, USE_DEFAULT included,
    // goes on unchanged.
    const Image rgb(D3DFMT_R8G8B8);
    // The key does not widen a format the caller named: R5G6B5 stays here, although an R5G6B5
    // image with D3DFMT_UNKNOWN and the same key gives A8R8G8B8 in the table above.
    EXPECT_EQ(D3DFMT_R5G6B5, Plan(rgb, D3DFMT_R5G6B5, 0xFF000000u).format);
    EXPECT_EQ(D3DFORMAT(USE_DEFAULT), Plan(rgb, D3DFORMAT(USE_DEFAULT), 0xFF000000u).format);
}

TEST(TextureLoadPlan, DefaultFiltersFollowTheImagesKindAndGenerateReadsTheLowBytes) {
    // In these cases generate is true when the low byte of the mip filter is box or point, or when
    // that of the filter is none. FILTER_NONE | FILTER_DITHER with a linear mip filter therefore
    // generates, while a point filter with a mip filter of none does not.
    const struct {
        const char* why;
        D3DFORMAT image, format;
        DWORD filter, mipFilter;
        DWORD outFilter, outMipFilter;
        bool generate;
    } cases[] = {
        {"colour image: dithered triangle, box", D3DFMT_R8G8B8, D3DFMT_UNKNOWN, USE_DEFAULT,
         USE_DEFAULT, FILTER_DITHER | FILTER_TRIANGLE, FILTER_BOX, true},
        {"bump image: dithered point, point", D3DFMT_V8U8, D3DFMT_UNKNOWN, USE_DEFAULT, USE_DEFAULT,
         FILTER_DITHER | FILTER_POINT, FILTER_POINT, true},
        {"a bump texture of a colour image keeps the colour defaults", D3DFMT_X8R8G8B8, D3DFMT_V8U8,
         USE_DEFAULT, USE_DEFAULT, FILTER_DITHER | FILTER_TRIANGLE, FILTER_BOX, true},
        {"a colour texture of a bump image keeps the bump defaults", D3DFMT_Q8W8V8U8,
         D3DFMT_A8R8G8B8, USE_DEFAULT, USE_DEFAULT, FILTER_DITHER | FILTER_POINT, FILTER_POINT,
         true},
        {"given filters stay; linear mip levels are resampled", D3DFMT_R8G8B8, D3DFMT_UNKNOWN,
         FILTER_LINEAR, FILTER_TRIANGLE, FILTER_LINEAR, FILTER_TRIANGLE, false},
        {"filter none with flags still generates", D3DFMT_R8G8B8, D3DFMT_UNKNOWN,
         FILTER_NONE | FILTER_DITHER, FILTER_LINEAR, FILTER_NONE | FILTER_DITHER, FILTER_LINEAR,
         true},
        {"a box mip filter with flags generates", D3DFMT_R8G8B8, D3DFMT_UNKNOWN, FILTER_LINEAR,
         FILTER_BOX | FILTER_DITHER | FILTER_CLAMP_U, FILTER_LINEAR,
         FILTER_BOX | FILTER_DITHER | FILTER_CLAMP_U, true},
        {"a point mip filter with flags generates", D3DFMT_R8G8B8, D3DFMT_UNKNOWN, FILTER_TRIANGLE,
         FILTER_POINT | FILTER_DITHER, FILTER_TRIANGLE, FILTER_POINT | FILTER_DITHER, true},
        {"a mip filter of none does not generate", D3DFMT_R8G8B8, D3DFMT_UNKNOWN, FILTER_POINT,
         FILTER_NONE, FILTER_POINT, FILTER_NONE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const TextureLoadPlan plan =
            Plan(Image(c.image), c.format, 0, nullptr, c.filter, c.mipFilter);
        EXPECT_EQ(c.outFilter, plan.filter);
        EXPECT_EQ(c.outMipFilter, plan.mipFilter);
        EXPECT_EQ(c.generate, plan.generate);
    }
}

TEST(TextureLoadPlan, PaletteEntriesAreKeyedOnAllFourBytesAndTheKeyIsThenSpent) {
    // Keys are alpha, red, green, blue. 0xFF102030 matches entry 2 (bytes 10 20 30 FF), but
    // 0x00102030 differs from it in alpha alone and matches nothing.
    TestPalette source;
    const struct {
        D3DCOLOR key;
        int zeroed;  // the entry turned into transparent black, or -1
    } cases[] = {{0xFF000000u, 0}, {0x80000000u, 1}, {0xFF102030u, 2}, {0x00102030u, -1}, {0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        PALETTEENTRY out[256];
        // No expected entry is 0xCDCDCDCD, so an entry the plan failed to write to the palette out
        // shows up as a mismatch.
        std::memset(out, 0xCD, sizeof out);
        const TextureLoadPlan plan =
            Plan(Image(D3DFMT_P8, source.bytes), D3DFMT_UNKNOWN, c.key, out);
        EXPECT_EQ(0u, plan.colorKey) << "the key has been applied through the palette";
        EXPECT_EQ(D3DFMT_P8, plan.format) << "a palette out keeps the palette format";
        for (int i = 0; i < 256; ++i) {
            const uint8_t* b = source.bytes + i * 4;
            // Packed in the same order as Entry, so the two compare directly. With key 0xFF102030,
            // entry 2 is first expected as 0x102030FF and then set to 0 below.
            uint32_t want =
                uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
            if (i == c.zeroed) want = 0;
            ASSERT_EQ(want, Entry(plan.palette[i])) << i;
            ASSERT_EQ(want, Entry(out[i])) << i;
        }
    }
}

TEST(TextureLoadPlan, AnImageWithoutAPaletteHasOpaqueWhiteAndKeepsItsKey) {
    PALETTEENTRY out[256];
    // Zeros differ from the opaque white expected below, so the palette out must really have been
    // written.
    std::memset(out, 0, sizeof out);
    const TextureLoadPlan plan = Plan(Image(D3DFMT_R8G8B8), D3DFMT_UNKNOWN, 0xFF000000u, out);
    // In the test above even a key that matches no entry is cleared. Here it stays, so what spends
    // the key is the image having a palette, not a match.
    EXPECT_EQ(0xFF000000u, plan.colorKey);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(0xFFFFFFFFu, Entry(plan.palette[i])) << i;
        ASSERT_EQ(0xFFFFFFFFu, Entry(out[i])) << i;
    }
}

TEST(TextureLoadPlan, PaletteFormatsWithoutAPaletteOut) {
    TestPalette translucent;
    uint8_t opaque[256 * 4];
    std::memset(opaque, 0xFF, sizeof opaque);
    // The alpha byte opaque[3] stays FF, so the palette has no translucent entry, yet entry 0
    // equals the key 0xFF000000 used below.
    opaque[0] = opaque[1] = opaque[2] = 0;  // entry 0 opaque black
    // Without a palette out, P8 becomes A8R8G8B8 if a palette entry has alpha below FF and
    // X8R8G8B8 otherwise. The keyed opaque case turns entry 0 transparent but still gets X8R8G8B8,
    // because the choice is made from the source palette. For an image without a palette, a key or
    // alpha in its own format decides.
    const struct {
        const char* why;
        D3DFORMAT image;
        uint8_t* palette;
        D3DFORMAT format;
        D3DCOLOR key;
        D3DFORMAT chosen;
    } cases[] = {
        {"P8 of a palette with a translucent entry", D3DFMT_P8, translucent.bytes, D3DFMT_P8, 0,
         D3DFMT_A8R8G8B8},
        {"P8 of an opaque palette", D3DFMT_P8, opaque, D3DFMT_P8, 0, D3DFMT_X8R8G8B8},
        {"the palette is looked at before keying", D3DFMT_P8, opaque, D3DFMT_P8, 0xFF000000u,
         D3DFMT_X8R8G8B8},
        {"P8 from the image itself", D3DFMT_P8, translucent.bytes, D3DFMT_UNKNOWN, 0,
         D3DFMT_A8R8G8B8},
        {"A8P8 is always A8R8G8B8", D3DFMT_P8, opaque, D3DFMT_A8P8, 0, D3DFMT_A8R8G8B8},
        {"P8 asked of an image without a palette", D3DFMT_X8R8G8B8, nullptr, D3DFMT_P8, 0,
         D3DFMT_X8R8G8B8},
        {"... with a key in force", D3DFMT_X8R8G8B8, nullptr, D3DFMT_P8, 0xFF000000u,
         D3DFMT_A8R8G8B8},
        {"... of an image with alpha", D3DFMT_A8R8G8B8, nullptr, D3DFMT_P8, 0, D3DFMT_A8R8G8B8},
        {"other formats stay", D3DFMT_P8, translucent.bytes, D3DFMT_R5G6B5, 0, D3DFMT_R5G6B5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.chosen, Plan(Image(c.image, c.palette), c.format, c.key).format);
    }
    // With a palette out the palette formats stay.
    PALETTEENTRY out[256];
    // The same image and format give A8R8G8B8 in the table above, so the palette out alone makes
    // the difference. The next line shows that P8 stays even when the image has no palette to
    // offer.
    EXPECT_EQ(D3DFMT_A8P8, Plan(Image(D3DFMT_P8, opaque), D3DFMT_A8P8, 0, out).format);
    EXPECT_EQ(D3DFMT_P8, Plan(Image(D3DFMT_X8R8G8B8), D3DFMT_P8, 0, out).format);
}
