// tests/pixel/FormatTableTest.cpp
// The format table, match costs and the device-driven format choice, driven through a recording
// stand-in for the IDirect3D8.
#include <gtest/gtest.h>

#include <vector>

#include "pixel/FormatTable.h"
#include "tests/pixel/FakeDevice.h"

namespace {

// Tests the format choice in three layers: FindFormatInfo maps a format to its table row,
// ScoreFormatMatch prices storing one row's data in another, and FindBestFormat asks the device
// about the rows and picks the cheapest accepted one. The first two are tested on the table alone,
// the third against a fake::Direct3D whose accepted set each test fills. TABLE_ORDER is an
// independent copy of the row order, which matters because it settles ties; it is compared with
// the table itself and with the sequence of device queries.
constexpr D3DFORMAT TABLE_ORDER[FORMAT_TABLE_ROWS] = {
    D3DFMT_R8G8B8, D3DFMT_A8R8G8B8,  D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
    D3DFMT_A8P8,   D3DFMT_P8,        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,
    D3DFMT_A8,     D3DFMT_A8R3G3B2,  D3DFMT_X4R4G4B4, D3DFMT_L8,       D3DFMT_A8L8,
    D3DFMT_A4L4,   D3DFMT_V8U8,      D3DFMT_L6V5U5,   D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8,
    D3DFMT_V16U16, D3DFMT_W11V11U10, D3DFMT_UYVY,     D3DFMT_YUY2,     D3DFMT_DXT1,
    D3DFMT_DXT2,   D3DFMT_DXT3,      D3DFMT_DXT4,     D3DFMT_DXT5};

// Fixes adapter, device type, adapter format and usage, so the outcome depends only on the
// accepted set, the wanted format and the resource type.
D3DFORMAT Best(fake::Direct3D* d3d, D3DFORMAT wanted, D3DRESOURCETYPE type = D3DRTYPE_TEXTURE) {
    return FindBestFormat(d3d, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, type, wanted);
}

}  // namespace

TEST(FormatTable, RowsAreInTieBreakingOrderAndEveryFormatFindsItsOwnRow) {
    for (uint32_t i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TABLE_ORDER[i], FormatTable[i].format);
        // The address is compared, so a copy of the row or a second row with the same format would
        // not pass.
        EXPECT_EQ(&FormatTable[i], FindFormatInfo(TABLE_ORDER[i]));
        EXPECT_EQ(1u, FormatTable[i].isCandidate);
    }
}

TEST(FormatTable, FormatsOutsideTheTableGetTheDefaultRow) {
    // The default row sits directly behind the counted ones, so FormatTable holds one entry more
    // than FORMAT_TABLE_ROWS.
    const FormatInfo* fallback = &FormatTable[FORMAT_TABLE_ROWS];
    for (D3DFORMAT f : {D3DFMT_UNKNOWN, D3DFMT_D16, D3DFMT_A2B10G10R10, 0xFFFFFFFFu, 1u}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(fallback, FindFormatInfo(f));
    }
    EXPECT_EQ(D3DFMT_UNKNOWN, fallback->format);
    EXPECT_EQ(FORMAT_KIND_COLOR, fallback->kind);
    EXPECT_EQ(32u, fallback->bitsPerPixel);
    EXPECT_EQ(8u, fallback->alphaBits);
    EXPECT_EQ(8u, fallback->redBits);
    // With both flags 0 the default row can describe a wanted format but is not itself offered as
    // a choice.
    EXPECT_EQ(0u, fallback->canSubstitute);
    EXPECT_EQ(0u, fallback->isCandidate);
}

TEST(FormatTable, KindsTellBumpMapsFromTheRest) {
    // The kind decides which conversions are possible at all: the cost cases below refuse bump
    // data in colour rows, and colour data in luminance or palette rows.
    for (D3DFORMAT f : {D3DFMT_V8U8, D3DFMT_L6V5U5, D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8, D3DFMT_V16U16,
                        D3DFMT_W11V11U10}) {
        EXPECT_EQ(FORMAT_KIND_BUMP, FindFormatInfo(f)->kind) << f;
    }
    EXPECT_EQ(FORMAT_KIND_PALETTE, FindFormatInfo(D3DFMT_P8)->kind);
    EXPECT_EQ(FORMAT_KIND_LUMINANCE, FindFormatInfo(D3DFMT_A4L4)->kind);
    EXPECT_EQ(FORMAT_KIND_COLOR, FindFormatInfo(D3DFMT_YUY2)->kind);
    EXPECT_EQ(FORMAT_KIND_COLOR, FindFormatInfo(D3DFMT_DXT5)->kind);
}

TEST(ScoreFormatMatch, CostsOfStoringOneFormatInAnother) {
    // The expected costs follow one scale: 1 per added bit, 256 per added channel, 0x10000 per
    // lost bit and 0x1000000 for a lacking channel. X8R8G8B8 into R5G6B5 loses 3+2+3 = 8 bits,
    // hence 0x80000. V8U8 into L6V5U5 loses 3 bits in each of two channels and gains one channel,
    // hence 0x60000 + 256. Luminance counts as three colour channels, so A8L8 into A4L4 loses 4
    // bits four times, 0x100000.
    const struct {
        const char* why;
        D3DFORMAT wanted, candidate;
        uint32_t cost;
    } cases[] = {
        {"an added alpha channel", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 256},
        {"3+2+3 bits of precision lost", D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, 0x80000},
        {"the alpha channel is lacking", D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, 0x1000000},
        {"R8G8B8 is never a substitute", D3DFMT_A8R8G8B8, D3DFMT_R8G8B8, FORMAT_UNUSABLE},
        {"bump-map data never goes into colour", D3DFMT_V8U8, D3DFMT_A8R8G8B8, FORMAT_UNUSABLE},
        {"luminance moves into colour for free", D3DFMT_L8, D3DFMT_X8R8G8B8, 0},
        {"colour never goes into luminance", D3DFMT_A8R8G8B8, D3DFMT_L8, FORMAT_UNUSABLE},
        {"colour never goes into a palette", D3DFMT_A8R8G8B8, D3DFMT_A8P8, FORMAT_UNUSABLE},
        {"palette data moves into colour", D3DFMT_P8, D3DFMT_A8R8G8B8, 0},
        {"DXT1 into A8R8G8B8: 7+3+2+3 added bits", D3DFMT_DXT1, D3DFMT_A8R8G8B8, 15},
        {"a lacking channel outweighs lost bits", D3DFMT_V8U8, D3DFMT_L6V5U5, 256 + 0x30000 * 2},
        {"bump into bump with the added W and Q channels", D3DFMT_V8U8, D3DFMT_Q8W8V8U8, 512},
        {"the same format costs nothing", D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, 0},
        {"the unknown format is a full 32-bit colour", D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, 0},
        {"luminance into luminance keeps the kind", D3DFMT_A8L8, D3DFMT_A4L4, 0x40000 * 4},
        {"the DXT rows never substitute", D3DFMT_DXT1, D3DFMT_DXT1, FORMAT_UNUSABLE},
    };
    // DXT1 into DXT1 is unusable by score, yet FindBestFormat still returns DXT1 when it is
    // accepted: an exact match is recognised by format, not by cost.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.cost, ScoreFormatMatch(FindFormatInfo(c.wanted), FindFormatInfo(c.candidate)));
    }
}

class FindBestFormatTest : public ::testing::Test {
protected:
    // Dropping the fixture's reference must destroy the runtime and bring the tally back to its
    // starting value; a reference kept by FindBestFormat would leave it higher.
    void TearDown() override {
        d3d->Release();
        EXPECT_EQ(live, fake::g_liveObjects);
    }
    // Members are initialised in declaration order, so moving this below d3d would make the
    // baseline one too high and fail the check in TearDown.
    const int live = fake::g_liveObjects;  // taken before the runtime below is made
    fake::Direct3D* d3d = new fake::Direct3D;
};

TEST_F(FindBestFormatTest, ChoicesAmongTheAcceptedFormats) {
    // The order within accepted has no effect, since the device stores a set and the search
    // follows the table. Ties go first to the row with fewer bits per pixel, then to the earlier
    // row. For A8R8G8B8, A1R5G5B5 loses 7+3+3+3 bits, A4R4G4B4 4+4+4+4 and A8R3G3B2 0+5+5+6: 16
    // each, so 0x100000 for all three, and at equal size A1R5G5B5 wins by position. D3DFMT_UNKNOWN
    // as the choice means that nothing fits.
    const struct {
        const char* why;
        std::vector<D3DFORMAT> accepted;
        D3DFORMAT wanted, chosen;
    } cases[] = {
        {"unknown matches A8R8G8B8 at cost 0",
         {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
         D3DFMT_UNKNOWN,
         D3DFMT_A8R8G8B8},
        {"P8 without P8: A8P8 ties A8R8G8B8 at 0 with fewer bits",
         {D3DFMT_A8R8G8B8, D3DFMT_A8P8},
         D3DFMT_P8,
         D3DFMT_A8P8},
        {"R8G8B8 not accepted: X8R8G8B8, never R8G8B8 itself",
         {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
         D3DFMT_R8G8B8,
         D3DFMT_X8R8G8B8},
        {"R8G8B8 is not offered as a substitute for X8R8G8B8",
         {D3DFMT_R8G8B8, D3DFMT_R5G6B5},
         D3DFMT_X8R8G8B8,
         D3DFMT_R5G6B5},
        {"DXT1 accepted", {D3DFMT_A8R8G8B8, D3DFMT_DXT1}, D3DFMT_DXT1, D3DFMT_DXT1},
        {"DXT1 not accepted: A8R8G8B8 at cost 15",
         {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_DXT3},
         D3DFMT_DXT1,
         D3DFMT_A8R8G8B8},
        {"DXT1 not accepted: A1R5G5B5 loses one green bit, cheaper than lacking alpha",
         {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5},
         D3DFMT_DXT1,
         D3DFMT_A1R5G5B5},
        {"bump-map wanted, no bump formats: nothing",
         {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_L8},
         D3DFMT_V8U8,
         D3DFMT_UNKNOWN},
        {"bump-map wanted, another bump format",
         {D3DFMT_A8R8G8B8, D3DFMT_Q8W8V8U8},
         D3DFMT_V8U8,
         D3DFMT_Q8W8V8U8},
        {"colour wanted, only luminance and palette accepted: nothing",
         {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_P8},
         D3DFMT_A8R8G8B8,
         D3DFMT_UNKNOWN},
        {"YUY2 is used only by name", {D3DFMT_YUY2}, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN},
        {"YUY2 by name", {D3DFMT_YUY2, D3DFMT_X8R8G8B8}, D3DFMT_YUY2, D3DFMT_YUY2},
        {"nothing accepted", {}, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN},
        {"colour data never goes into A8P8, however cheap",
         {D3DFMT_A8R8G8B8, D3DFMT_A8P8},
         D3DFMT_UNKNOWN,
         D3DFMT_A8R8G8B8},
        {"L8 wanted, not accepted: X8R8G8B8 at 0 before L8-sized rows",
         {D3DFMT_X8R8G8B8, D3DFMT_A8L8},
         D3DFMT_L8,
         D3DFMT_X8R8G8B8},
        {"A8R8G8B8 wanted: three 16-bit rows tie at 0x100000, the earliest wins",
         {D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5},
         D3DFMT_A8R8G8B8,
         D3DFMT_A1R5G5B5},
        {"A8R8G8B8 wanted: A4R4G4B4 ties A8R3G3B2, the earlier row wins",
         {D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4},
         D3DFMT_A8R8G8B8,
         D3DFMT_A4R4G4B4},
        {"DXT3 wanted: A1R5G5B5 ties A4R4G4B4 at 0x40000",
         {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5},
         D3DFMT_DXT3,
         D3DFMT_A1R5G5B5},
        {"A4L4 wanted: A4R4G4B4 at 0 beats A8L8 with added bits",
         {D3DFMT_A8L8, D3DFMT_A4R4G4B4},
         D3DFMT_A4L4,
         D3DFMT_A4R4G4B4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case needs a new runtime because Accept only adds; formats left from an earlier
        // case would change the choice.
        fake::Direct3D* local = new fake::Direct3D;
        for (D3DFORMAT f : c.accepted) local->Accept(D3DRTYPE_TEXTURE, {f});
        EXPECT_EQ(c.chosen, Best(local, c.wanted));
        // Needed for the live-object check in TearDown, which counts these runtimes too. The
        // comparison above is an EXPECT, so a failed case still reaches this line.
        local->Release();
    }
}

TEST_F(FindBestFormatTest, AnExactMatchEndsTheWalkAtOnce) {
    d3d->Accept(D3DRTYPE_TEXTURE, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
    EXPECT_EQ(D3DFMT_X8R8G8B8, Best(d3d, D3DFMT_X8R8G8B8));
    // A8R8G8B8 is accepted and usable at cost 256, but the walk goes on to the exact match and
    // stops there, so R5G6B5 and later rows are not asked.
    const std::vector<D3DFORMAT> asked = {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    EXPECT_EQ(asked, d3d->CheckedFormats());
}

TEST_F(FindBestFormatTest, AnExactMatchWinsOverAnEarlierSubstituteOfCostZero) {
    // A8P8 (row 6) stores P8 at cost 0, yet P8 (row 7) itself is taken when accepted.
    d3d->Accept(D3DRTYPE_TEXTURE, {D3DFMT_A8P8, D3DFMT_P8, D3DFMT_A8R8G8B8});
    // A8R8G8B8 and A8P8 both come before P8 and both cost 0, so the walk may not end on a zero
    // cost; only the wanted format itself ends it early.
    EXPECT_EQ(D3DFMT_P8, Best(d3d, D3DFMT_P8));
}

TEST_F(FindBestFormatTest, WithoutAnExactMatchEveryCandidateIsAskedWithTheCallersValues) {
    d3d->Accept(D3DRTYPE_CUBETEXTURE, {D3DFMT_R5G6B5});
    // Each argument except the wanted format differs from what Best passes, so a value hard-coded
    // in the search would show up in the recorded checks. R5G6B5 lacks alpha, but as the only
    // accepted format it is still chosen.
    EXPECT_EQ(D3DFMT_R5G6B5,
              FindBestFormat(d3d, 2, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET,
                             D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8));
    // Even rows that cannot substitute, such as R8G8B8 and the DXT formats, are asked about. The
    // ASSERT also protects the indexing below from a shorter list.
    ASSERT_EQ(FORMAT_TABLE_ROWS, d3d->checks.size());
    for (uint32_t i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        const auto& c = d3d->checks[i];
        EXPECT_EQ(TABLE_ORDER[i], c.format);
        EXPECT_EQ(2u, c.adapter);
        EXPECT_EQ(D3DDEVTYPE_REF, c.deviceType);
        EXPECT_EQ(D3DFMT_R5G6B5, c.adapterFormat);
        EXPECT_EQ(D3DUSAGE_RENDERTARGET, c.usage);
        EXPECT_EQ(D3DRTYPE_CUBETEXTURE, c.resourceType);
    }
}

TEST_F(FindBestFormatTest, FormatsAcceptedForAnotherResourceTypeDoNotCount) {
    d3d->Accept(D3DRTYPE_TEXTURE, {D3DFMT_A8R8G8B8});
    d3d->Accept(D3DRTYPE_VOLUMETEXTURE, {D3DFMT_R5G6B5});
    // If the resource type were ignored, the exact match accepted for plain textures would win
    // here.
    EXPECT_EQ(D3DFMT_R5G6B5, Best(d3d, D3DFMT_A8R8G8B8, D3DRTYPE_VOLUMETEXTURE));
}

TEST_F(FindBestFormatTest, ANullRuntimeAcceptsNothing) {
    // Without a runtime there is nothing to ask, and the result is the same D3DFMT_UNKNOWN as when
    // the device refuses each format.
    EXPECT_EQ(D3DFMT_UNKNOWN, FindBestFormat(nullptr, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                             D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8));
}
