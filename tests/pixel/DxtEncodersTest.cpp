// tests/pixel/DxtEncodersTest.cpp
// The DXT block encoders: R5G6B5 packing, the colour fit with its solid, transparent and
// equal-bin cases, DXT1 keying, and explicit and interpolated alpha, as exact block bytes.
#include "pixel/DxtEncoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pixel/DxtColorFit.h"
#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoderForms.h"
#include "pixel/DxtRgb565.h"
#include "tests/support/CpuMasks.h"

namespace {

using Pixels = std::array<uint32_t, 16>;

Pixels Fill(uint32_t color) {
    Pixels p;
    p.fill(color);
    return p;
}

// Each byte becomes two digits, with a space between bytes, so two blocks compare as text and a
// failure prints them readably. Bytes 0x10 and 0x32 give "10 32"; n = 0 gives an empty string. The
// buffer needs three of its four chars: two digits and the terminator.
std::string Hex(const uint8_t* bytes, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

// Colour half as colour0, colour1 and the index word, little-endian.
std::array<uint8_t, 8> ColorHalf(uint16_t c0, uint16_t c1, uint32_t indices) {
    // The casts keep only the low eight bits after each shift. ColorHalf(0xF800, 0xF800, 0)
    // therefore gives 00 F8 00 F8 00 00 00 00, independent of the byte order of the machine
    // running the test.
    return {uint8_t(c0),
            uint8_t(c0 >> 8),
            uint8_t(c1),
            uint8_t(c1 >> 8),
            uint8_t(indices),
            uint8_t(indices >> 8),
            uint8_t(indices >> 16),
            uint8_t(indices >> 24)};
}

// The index word for per-pixel indices, pixel 0 in the lowest bits.
uint32_t Indices(const std::array<uint32_t, 16>& idx) {
    uint32_t w = 0;
    // Each index must be 0 to 3, as a larger one would spill into the next pixel's two bits. Index
    // 3 at pixel 5 lands at bit 10 and adds 0x00000C00.
    for (int i = 0; i < 16; ++i) w |= idx[i] << (2 * i);
    return w;
}

TEST(DxtRgb565, PackAndUnpack) {
    // The rows are checked in both directions, so the bytes must be the exact widening of the
    // value. For 0x8410 the fields are 16, 32 and 16: 16 << 3 | 16 >> 2 = 0x84 and 32 << 2 | 32 >>
    // 4 = 0x82, which gives 0x848284.
    const struct {
        const char* why;
        uint16_t value;
        uint32_t bytes;
    } cases[] = {
        {"black", 0x0000, 0x000000},
        {"white", 0xFFFF, 0xFFFFFF},
        {"red alone", 0xF800, 0xFF0000},
        {"green alone", 0x07E0, 0x00FF00},
        {"blue alone", 0x001F, 0x0000FF},
        {"lowest step of each field widens by its top bits", 0x0821, 0x080408},
        {"fields 16, 32, 16", 0x8410, 0x848284},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(UnpackRgb565(c.value), c.bytes);
        EXPECT_EQ(PackRgb565(c.bytes), c.value);
    }
    // Packing drops the low bits and ignores alpha; unpacking then packing is the identity.
    EXPECT_EQ(PackRgb565(0xAB07030F), 0x0001);
    // The counter is 32 bits wide because a uint16_t would wrap from 0xFFFF to 0 and the loop
    // would not end. The assertions stop at the first bad value instead of reporting thousands.
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
        ASSERT_EQ(PackRgb565(UnpackRgb565(uint16_t(v))), v) << std::hex << v;
        ASSERT_EQ(UnpackRgb565(uint16_t(v)) >> 24, 0u);
    }
}

TEST(DxtEncoders, Dxt1BlocksAsBytes) {
    Pixels blackWhite;
    std::array<uint32_t, 16> blackWhiteIdx;
    for (int i = 0; i < 16; ++i) {
        // 7 leaves remainder 1 when divided by 3, so this picks the multiples of 3: pixels 0, 3,
        // 6, 9, 12 and 15 are white, the other ten black.
        const bool white = (i * 7) % 3 == 0;
        blackWhite[i] = white ? 0xFFFFFFFF : 0xFF000000;
        // An opaque block needs colour0 > colour1, so white (0xFFFF) has to be colour0 with index
        // 0 and black colour1 with index 1.
        blackWhiteIdx[i] = white ? 0 : 1;
    }
    Pixels greys;
    std::array<uint32_t, 16> greysIdx;
    for (uint32_t i = 0; i < 16; ++i) {
        // Multiplying by 0x010101 copies the grey into all three channels. The largest, 15 * 17 =
        // 255, still fits a byte, so nothing carries into the next channel or the alpha.
        greys[i] = 0xFF000000 | (i * 17 * 0x010101);
        // Index numbers do not follow brightness. Colour1 (black) is 1, the third nearest to it is
        // 3, the other third is 2 and colour0 (white) is 0. Pixels 4 to 7, with greys 68 to 119,
        // thus take index 3, whose level is 85.
        greysIdx[i] = std::array<uint32_t, 4>{1, 3, 2, 0}[i / 4];
    }
    Pixels redHole = Fill(0xFFFF0000);
    // Alpha 0 makes this pixel transparent, and its own colour must leave no trace: the expected
    // end points are both still plain red, and only index 3 at pixel 5 tells the block from a
    // solid one.
    redHole[5] = 0x00123456;
    std::array<uint32_t, 16> redHoleIdx{};
    redHoleIdx[5] = 3;

    // Black, white and one transparent pixel: the key must avoid black, the block has three
    // colours (colour0 <= colour1) with black at index 0 and white at index 1 (the last third).
    Pixels bwHole = blackWhite;
    // Alpha 0x7F is 127, the highest value that still counts as transparent. Pixel 6 was white
    // before, so the black and white pixels around it keep their pattern.
    bwHole[6] = 0x7F000000;
    std::array<uint32_t, 16> bwHoleIdx;
    // Three-colour order puts the smaller end point first, so the two indices change places
    // against the opaque block. Pixel 6 is set to 3 after this loop, which would otherwise
    // overwrite it.
    for (int i = 0; i < 16; ++i) bwHoleIdx[i] = blackWhiteIdx[i] == 0 ? 1 : 0;
    bwHoleIdx[6] = 3;

    // Two opaque colours in one R5G6B5 cell around a transparent pixel: colour0 = colour1,
    // d2 = 0, and every opaque pixel takes index 0.
    Pixels oneCellHole;
    // 0xF8 >> 3 is 31 and 0xFC >> 2 is 63, the same fields that 0xFF gives, so both colours pack
    // to 0xFFFF although their bytes differ.
    for (int i = 0; i < 16; ++i) oneCellHole[i] = (i & 1) ? 0xFFF8FCF8 : 0xFFFFFFFF;
    oneCellHole[0] = 0x00000000;
    std::array<uint32_t, 16> oneCellHoleIdx{};
    oneCellHoleIdx[0] = 3;

    // Two opaque colours in one cell: solid, from pixel 0.
    Pixels oneCell;
    // 3 >> 3 and 3 >> 2 are both 0, so 0x030303 and black share the cell 0x0000, and the expected
    // block has both end points there with index 0 throughout.
    for (int i = 0; i < 16; ++i) oneCell[i] = (i & 1) ? 0xFF000000 : 0xFF030303;

    // These are whole blocks, so the order of the end points matters as much as their values. In
    // the block with all alpha below 128, colour0 = 0x0000 is below colour1 = 0xFFFF, which
    // selects three-colour mode, and the index word of all ones gives each pixel index 3,
    // transparent.
    const struct {
        const char* why;
        Pixels in;
        std::array<uint8_t, 8> out;
    } cases[] = {
        {"solid red", Fill(0xFFFF0000), ColorHalf(0xF800, 0xF800, 0)},
        {"alpha 128 counts as opaque", Fill(0x80FF0000), ColorHalf(0xF800, 0xF800, 0)},
        {"all alpha below 128", Fill(0x7FFFFFFF), ColorHalf(0x0000, 0xFFFF, 0xFFFFFFFF)},
        {"black and white", blackWhite, ColorHalf(0xFFFF, 0x0000, Indices(blackWhiteIdx))},
        {"16 greys cut into quarters", greys, ColorHalf(0xFFFF, 0x0000, Indices(greysIdx))},
        {"red with one transparent pixel", redHole, ColorHalf(0xF800, 0xF800, Indices(redHoleIdx))},
        {"black, white and a transparent pixel", bwHole,
         ColorHalf(0x0000, 0xFFFF, Indices(bwHoleIdx))},
        {"one cell with a transparent pixel", oneCellHole,
         ColorHalf(0xFFFF, 0xFFFF, Indices(oneCellHoleIdx))},
        {"one cell, opaque", oneCell, ColorHalf(0x0000, 0x0000, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The encoder takes writable pixels and overwrites transparent ones with the key colour,
        // so it works on a copy and the table entry stays as written.
        Pixels in = c.in;
        uint8_t block[8];
        EncodeDxt1Block(in.data(), block);
        EXPECT_EQ(Hex(block, 8), Hex(c.out.data(), 8));
    }
}

TEST(DxtEncoders, Dxt1KeyIsTheSmallestFreeColour) {
    // The row with 0 and 1 taken lists the larger colour first on purpose. A search that went over
    // the pixels once, raising the key on each match, would pass 1 while trying 0, then meet 0,
    // move on to 1 and stop there; the right answer is 2.
    const struct {
        const char* why;
        std::vector<uint32_t> opaque;  // the colours of pixels 1, 2, ...; pixel 0 transparent
        uint32_t key;
    } cases[] = {
        {"no black: key black", {0xFFFFFFFF}, 0x000000},
        {"opaque black present", {0xFF000000, 0xFFFFFFFF}, 0x000001},
        {"0 and 1 taken", {0xFF000001, 0xFF000000}, 0x000002},
        {"a transparent black does not take the key", {0x10000000, 0xFFFFFFFF}, 0x000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The remaining pixels are an opaque grey far above the small keys in the table, so only
        // the listed colours can push the key upwards.
        Pixels in = Fill(0xFF808080);
        in[0] = 0x00ABCDEF;
        for (size_t i = 0; i < c.opaque.size(); ++i) in[1 + i] = c.opaque[i];
        // Taken before encoding, since the encoder replaces the colour of transparent pixels; the
        // checks below need the alpha values as they went in.
        const Pixels original = in;
        uint8_t block[8];
        EncodeDxt1Block(in.data(), block);
        EXPECT_EQ(in[0], c.key);  // the transparent pixel now carries the key, alpha 0
        // Only the top byte needs the cast: promoted to int, a value of 0x80 or more shifted left
        // by 24 would reach the sign bit.
        const uint32_t indices =
            block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24;
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            const bool transparent = (original[i] >> 24) < 128;
            // Comparing the two conditions checks both directions at once: a transparent pixel
            // without index 3 fails, and so does an opaque pixel that has it.
            EXPECT_EQ(((indices >> (2 * i)) & 3) == 3, transparent);
        }
        // Index 3 means transparent only while colour0 <= colour1. With the larger value first the
        // same index would decode to a blend of the end points, and the transparent pixel would
        // show as a colour.
        EXPECT_LE(block[0] | block[1] << 8, block[2] | block[3] << 8) << "three-colour block";
    }
}

// Random blocks (opaque, mixed alpha, two clusters with transparent pixels) against the
// single-precision model in dxt_fit_model.py; the "clipped" ones leave the colour box before
// quantisation. The last few were picked because one changed step of the fit (named in the
// case) alters their bytes.
TEST(DxtEncoders, Dxt1MatchesTheSinglePrecisionModel) {
    // Rows whose pixels are all opaque expect color0 > color1; rows holding an alpha below 128
    // expect the reverse. The index words can be read by hand: in the one ending in 5F (binary 01
    // 01 11 11), pixels 0 and 1 have index 3 and alpha 0x40, while pixels 2 and 3 have index 1 and
    // alpha 0xFF. The values are exact, so a change in the order of the float operations can break
    // a row.
    const struct {
        const char* why;
        Pixels in;
        uint16_t color0, color1;
        uint32_t indices;
    } cases[] = {
        {"fit",
         {0xFFF2A74D, 0xFF269E0D, 0xFF651327, 0xFFA6A3A4, 0xFF0C5C7F, 0xFF128B2F, 0xFFD23F08,
          0xFF892F90, 0xFF1818E8, 0xFF5D9DC9, 0xFF953198, 0xFF0ED904, 0xFFE8E25D, 0xFF81E74E,
          0xFF36F675, 0xFF099950},
         0x6FA9,
         0x608F,
         0x80195B9A},
        {"fit",
         {0x6F03675A, 0x6B0D549B, 0x11E20B8F, 0x3D9C1724, 0x1738F7D9, 0x8D116ECE, 0x6CAD4A26,
          0x0F21DDB6, 0xD3AC94AF, 0x90C192CF, 0x1FB17C23, 0xF28C105D, 0x39263059, 0xA170B338,
          0xA09F76B5, 0x953F48F1},
         0x50B6,
         0x9573,
         0x2735FBFF},
        {"fit",
         {0x93BD04CF, 0x95E60AF5, 0x658CDA14, 0x0CB1E29C, 0xF9EBDACC, 0x3898D190, 0x0BECD7B0,
          0x8E81973E, 0xDBC496CB, 0x2217BEAD, 0x4A23D596, 0x6B4CB242, 0x24EDE6A4, 0x8A6A63EC,
          0x1E27A1C0, 0x92276658},
         0x9ED2,
         0xA01A,
         0xBBFC3CF5},
        {"fit",
         {0xFF8F6D05, 0xFFD0EDA8, 0xFFAE97BA, 0xFF2E4415, 0xFF1A61DB, 0xFF94E3BF, 0xFF923A73,
          0xFFA38FD5, 0xFF301850, 0xFF5F5572, 0xFF18F135, 0xFF8C38FB, 0xFFB64CE4, 0xFF1012F0,
          0xFF907A70, 0xFF0F4205},
         0xA792,
         0x4070,
         0x774D9363},
        {"fit",
         {0x407F1506, 0x4034B9B4, 0xFF7F1504, 0xFF7F1501, 0x407F1500, 0x4034B9B2, 0xFF34B9B6,
          0xFF7F1504, 0x4034B9B2, 0xFF7F1501, 0x4034B9B7, 0x407F1506, 0xFF7F1502, 0x4034B9B0,
          0xFF34B9B0, 0x407F1502},
         0x35D6,
         0x78A0,
         0xCDF74F5F},
        {"fit",
         {0x40721584, 0x40D269AA, 0x40D269A9, 0x40D269AF, 0x40D269A8, 0x40D269AF, 0x40D269AA,
          0x40721584, 0xFF721585, 0x40721584, 0x40721580, 0xFFD269A8, 0xFFD269A8, 0xFFD269AD,
          0xFFD269A9, 0xFFD269AB},
         0x70B0,
         0xD355,
         0x557CFFFF},
        {"fit",
         {0xFF51908C, 0xFF90FBBB, 0x4090FBBE, 0xFF90FBBE, 0xFF90FBBA, 0xFF90FBBD, 0x40519088,
          0xFF51908C, 0xFF51908C, 0xFF90FBBC, 0x4090FBBF, 0x4051908B, 0xFF90FBBE, 0x4090FBBF,
          0xFF90FBB8, 0x4051908B},
         0x5491,
         0x97D7,
         0xDDF43574},
        {"fit",
         {0xFF29540D, 0x4029540E, 0xFF842E7D, 0xFF842E7D, 0x40842E7D, 0xFF842E79, 0x40842E7B,
          0xFF842E79, 0x40842E7E, 0xFF842E7D, 0xFF842E79, 0x4029540B, 0x4029540D, 0x40842E7D,
          0xFF29540B, 0x4029540B},
         0x2AA1,
         0x816F,
         0xCFD7775C},
        {"fit",
         {0xFF9FC2D0, 0xFFFC3947, 0xFFE67A9B, 0xFF9C3A23, 0xFFD726C8, 0xFF007D10, 0xFF7ABEC5,
          0xFFE8C147, 0xFFA72991, 0xFF5810D6, 0xFFCCB573, 0xFFA4A45E, 0xFF15B40A, 0xFFD5AB8B,
          0xFFA91C24, 0xFF1EB201},
         0xB0AF,
         0x85EC,
         0x45505C31},
        {"fit",
         {0xFFC84500, 0xFFB62467, 0xFFC00934, 0xFF330698, 0xFF7A605A, 0xFFE39639, 0xFF2DB399,
          0xFF6F15B6, 0xFFCA04C7, 0xFFA2C68E, 0xFF551FD8, 0xFF16353D, 0xFFCD02C5, 0xFFF237E4,
          0xFFF8BE88, 0xFFB8C981},
         0xAE4E,
         0x8811,
         0x0D514357},
        {"fit",
         {0xFF7691B0, 0xFF66C149, 0xFFBE4C5C, 0xFFF26149, 0xFF15BD44, 0xFFB98C67, 0xFF28AACA,
          0xFF2B855C, 0xFFFE3C9C, 0xFF208596, 0xFF070D71, 0xFF26B1CF, 0xFF973F79, 0xFFE7A463,
          0xFF77216E, 0xFFCE76E9},
         0xB16F,
         0x4631,
         0x8C4CDD07},
        {"fit",
         {0x409C9013, 0xFF9C9010, 0xFF256BAA, 0xFF9C9016, 0xFF256BAB, 0xFF9C9010, 0xFF256BAF,
          0xFF9C9013, 0x409C9017, 0xFF256BA8, 0x409C9014, 0x409C9016, 0xFF9C9015, 0xFF9C9017,
          0xFF9C9017, 0xFF256BAE},
         0x2355,
         0x9C82,
         0x15F34447},
        {"fit",
         {0xFFB9A640, 0x401ECE61, 0xFFB9A646, 0xFF1ECE65, 0x401ECE67, 0xFFB9A640, 0xFF1ECE62,
          0x401ECE60, 0x401ECE66, 0xFF1ECE60, 0x40B9A647, 0x40B9A645, 0x40B9A641, 0x401ECE66,
          0xFF1ECE64, 0x40B9A643},
         0x1E6C,
         0xBD28,
         0xCFF3C71D},
        {"fit",
         {0xF7B103DF, 0x77BD891F, 0x3836E865, 0xBF268EA0, 0xF3D74F82, 0x18189AF4, 0x65F42986,
          0xE28AF604, 0x7CBD1F5A, 0x29ACF1A5, 0xFD68373B, 0xAAF719F3, 0xD51B1815, 0x3945336B,
          0x2955D6F0, 0xB4D19EC1},
         0x87A7,
         0x9814,
         0xBD5F3DBD},
        {"clipped",
         {0x83A4E629, 0x7989E9D0, 0x3EE4DA5A, 0xEF44C0D5, 0x72723B9C, 0x1B35411B, 0xA887AE22,
          0xD1A4C01E, 0xA66D58B5, 0x6EA330A1, 0xA81100A1, 0x7EB86C57, 0x8BC08311, 0xD5A9422A,
          0xE3838B9E, 0x64A149F5},
         0x4812,
         0xA727,
         0xE2CE5F7D},
        {"clipped",
         {0x3B1185D9, 0xBD65680C, 0xA661F62C, 0xF9C9C679, 0x75D8D8A4, 0x7E736D5F, 0xD874BC79,
          0x61EF7BD1, 0x13A5397F, 0x7AA068F1, 0xE91457DB, 0xAF06BCF7, 0x498DBFA8, 0xC458272F,
          0x0BF7A4BD, 0x9DF2025F},
         0x4FB0,
         0x900B,
         0x772FCF0B},
        {"clipped",
         {0x4002AD9F, 0x4002AD9A, 0xFF004B7E, 0xFF004B7C, 0x40004B7E, 0x4002AD98, 0x40004B7E,
          0x4002AD9C, 0x40004B7D, 0x40004B7C, 0xFF004B7D, 0xFF004B78, 0xFF004B79, 0xFF004B7E,
          0x4002AD9F, 0xFF02AD9E},
         0x024F,
         0x0573,
         0x700FFF0F},
        {"clipped",
         {0xE6077D79, 0x9B09AB55, 0x56CD42D2, 0x5CEBE213, 0x45B669F7, 0x55C0A74D, 0xF52B2549,
          0xF429C622, 0x9DF24D5E, 0x0B286C70, 0x431DBC3F, 0xBF168DA7, 0xB77570A4, 0xB0882411,
          0x5105122A, 0xEC9A360C},
         0x05CE,
         0x9947,
         0x763D1FF0},
        {"clipped",
         {0xFFFA376A, 0xFF244FBA, 0xFFB363AF, 0xFF075B05, 0xFF07E716, 0xFF0AA989, 0xFF236E53,
          0xFFB14FE2, 0xFFA4BF58, 0xFFA245D6, 0xFF0AEADE, 0xFFB26F19, 0xFF115D27, 0xFFBC9DF5,
          0xFF0BF3D0, 0xFF10D5FE},
         0xB92F,
         0x0753,
         0x5A932DA8},
        {"clipped",
         {0x7DD1E6C7, 0xB1F925CB, 0xCBF93E3F, 0xD34979B3, 0x2F3CA661, 0xF7978C5F, 0x7E9CE77A,
          0x97B1AC9D, 0x58E1290D, 0xF50B7E1D, 0xD4F3318E, 0x83E03B8D, 0x42B50C7C, 0x93F84ADE,
          0xF1A17500, 0x28AD5DC9},
         0x4CCA,
         0xF9B3,
         0xE7533317},
        {"clipped",
         {0xFFD974FE, 0xFF6C6FBA, 0xFF7B9515, 0xFF7487A0, 0xFF050842, 0xFF9F1F21, 0xFFDBC91D,
          0xFF68CACF, 0xFF84AC2E, 0xFFACDCDB, 0xFFA93E0F, 0xFFEE216A, 0xFFDF7C75, 0xFF2EDD27,
          0xFFE4FD96, 0xFFA78CA3},
         0xA7F2,
         0x8009,
         0x835205AF},
        {"clipped",
         {0x309FF5B2, 0xD26C0CF8, 0xEBE2EB3B, 0x799D149E, 0x9BD2D202, 0xC417857D, 0xA873AF26,
          0x0F65E8F4, 0xC9FDAC3D, 0x80373BA8, 0xE8EA1B43, 0x8B2CA282, 0x9C9AFFDE, 0x60446EF6,
          0x9DDFFEC8, 0x25A52D39},
         0x5872,
         0xBFEC,
         0xDD81E9D3},
        {"clipped",
         {0x49DC8A9F, 0xD54EA035, 0x2402EEB0, 0xCFCF0196, 0xE3FF2DD0, 0xDE01282A, 0xFE2A7B12,
          0x926893ED, 0x25A1BA53, 0x461AF27F, 0xF9B1DE86, 0xD9E71957, 0xCC19393D, 0xCE99B522,
          0x8C3FC5E6, 0xAF447CF2},
         0x4EB1,
         0x980E,
         0x814F2573},
        {"clipped",
         {0xFFF0F058, 0xFF5A1D63, 0xFF0F2CC3, 0xFFE71AEB, 0xFF8D8697, 0xFFE7920C, 0xFF071CFB,
          0xFFD653E9, 0xFFEB4ACB, 0xFF0C0AF6, 0xFF4205F2, 0xFFC94FC1, 0xFF8369E0, 0xFFB5A8E3,
          0xFFBD5480, 0xFFA58D41},
         0xFE0C,
         0x381D,
         0xB2D7D2D4},
        {"3 / trace formed once, then the axis divided by the root",
         {0xFFD1FFA1, 0x40D1FFA0, 0x402314E5, 0xFFD1FFA4, 0x402314E5, 0x402314E6, 0x402314E7,
          0xFF2314E5, 0x402314E0, 0xFFD1FFA5, 0xFFD1FFA3, 0x40D1FFA7, 0x40D1FFA1, 0x402314E5,
          0xFFD1FFA0, 0xFFD1FFA4},
         0x209C,
         0xD7F4,
         0x5FD73F7D},
        {"nine rounds of squaring, not eight",
         {0xFFFA02E4, 0x401B8462, 0x401B8466, 0x401B8460, 0xFFFA02E0, 0x401B8463, 0x40FA02E7,
          0x40FA02E5, 0xFFFA02E6, 0xFF1B8465, 0x40FA02E0, 0x401B8463, 0x401B8461, 0x401B8463,
          0x401B8464, 0xFFFA02E2},
         0x1C0C,
         0xF81C,
         0x7FF1FDFD},
        {"t divided by len2",
         {0x40F16379, 0x409618D7, 0x40F1637D, 0xFFF1637D, 0xFF9618D7, 0x40F1637F, 0xFFF1637C,
          0x40F1637A, 0xFFF1637E, 0x40F1637E, 0x40F1637F, 0xFFF1637D, 0x40F1637D, 0xFFF1637C,
          0x409618D3, 0x409618D4},
         0x90DA,
         0xF30F,
         0xF77DDC7F},
        {"trace summed C00 + C11, then C22",
         {0xFF70C1A6, 0x40087DC2, 0x40087DC2, 0x4070C1A2, 0x40087DC1, 0x40087DC6, 0x4070C1A2,
          0xFF70C1A6, 0xFF087DC1, 0x40087DC0, 0x4070C1A4, 0xFF70C1A7, 0xFF70C1A2, 0x4070C1A3,
          0x40087DC0, 0x4070C1A6},
         0x0BF8,
         0x7614,
         0xFD7C7FFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Pixels in = c.in;
        uint8_t block[8];
        EncodeDxt1Block(in.data(), block);
        // The failure text prints the input from c.in, not from the copy, whose transparent pixels
        // may by now hold the key. The 64 bytes are the sixteen pixels as they lie in memory.
        EXPECT_EQ(Hex(block, 8), Hex(ColorHalf(c.color0, c.color1, c.indices).data(), 8))
            << Hex(reinterpret_cast<const uint8_t*>(c.in.data()), 64);
    }
}

// Whatever the fit, an opaque block has four colours and a block with transparent pixels three,
// and index 3 marks exactly the transparent pixels.
TEST(DxtEncoders, Dxt1ModeFollowsTransparency) {
    uint32_t state = 12345;
    // Unsigned arithmetic wraps at 2^32, so the sequence is well defined and the same on each run;
    // the block number in a failure message is enough to find the input again.
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (int n = 0; n < 20000; ++n) {
        Pixels in;
        // Odd blocks get alpha 255 in each pixel. Even blocks keep random alpha bytes, so nearly
        // all of them mix opaque and transparent pixels.
        const uint32_t alphaMask = (n % 2) ? 0xFF000000u : 0u;  // half of them forced opaque
        for (auto& p : in) p = next() | alphaMask;
        if (n % 4 == 3) {  // few distinct colours, so that bins and solid cases are exercised
            // The two lowest bits choose one of four greys, 0x00, 0x40, 0x80 or 0xC0. A remainder
            // of 3 means n is odd, so the alpha kept here is already 255 and these blocks are
            // opaque.
            for (auto& p : in) p = (p & 0xFF000000u) | ((p & 0x3) * 0x00404040u);
        }
        const Pixels original = in;
        uint8_t block[8];
        EncodeDxt1Block(in.data(), block);
        const uint32_t color0 = block[0] | block[1] << 8, color1 = block[2] | block[3] << 8;
        const uint32_t indices =
            block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24;
        bool anyTransparent = false;
        // Transparency is read from the saved input, with the same limit of 128 that the index
        // check uses.
        for (uint32_t p : original) anyTransparent |= (p >> 24) < 128;
        if (anyTransparent) {
            // ASSERT rather than EXPECT, so that one broken rule ends the test at the first bad
            // block and does not print up to 20000 failures.
            ASSERT_LE(color0, color1) << "block " << n;
            for (int i = 0; i < 16; ++i) {
                ASSERT_EQ(((indices >> (2 * i)) & 3) == 3, (original[i] >> 24) < 128)
                    << "block " << n << " pixel " << i;
            }
        } else if (color0 <= color1) {
            // An opaque block with colour0 > colour1 needs no further check, since all four
            // indices are then colours. Equal end points are the one exception allowed: the
            // decoder then reads three-colour mode, where index 3 would punch a hole, so each
            // index has to be 0.
            ASSERT_EQ(color0, color1) << "block " << n << ": opaque needs colour0 > colour1";
            ASSERT_EQ(indices, 0u) << "block " << n << ": a solid block uses index 0";
        }
    }
}

TEST(DxtEncoders, ColorBlockWithATransparentRange) {
    // Pixels with every channel in [0x10, 0x20] are transparent.
    Pixels in = Fill(0xFFFFFFFF);
    // This colour sits on the limits themselves, red and green on the lower and blue on the upper,
    // so both ends of the range count as inside. Alpha is 255 here too, which shows that the range
    // and not the alpha decides.
    in[3] = 0xFF101020;
    in[9] = 0xFF151515;
    in[10] = 0xFF102021;  // blue just outside: opaque
    uint8_t block[8];
    EncodeColorBlock(in.data(), block, 0x101010, 0x202020);
    const uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(((indices >> (2 * i)) & 3) == 3, i == 3 || i == 9);
    }
    EXPECT_LE(block[0] | block[1] << 8, block[2] | block[3] << 8);

    // Every pixel inside the range: the fixed empty block.
    Pixels grey = Fill(0xFF181818);
    // The buffer still holds the previous block, so a match also shows that the empty case writes
    // all eight bytes.
    EncodeColorBlock(grey.data(), block, 0x101010, 0x202020);
    EXPECT_EQ(Hex(block, 8), Hex(ColorHalf(0x0000, 0xFFFF, 0xFFFFFFFF).data(), 8));

    // Opaque: even colours the DXT1 key would pick are fitted as colours.
    Pixels black = Fill(0x00000000);
    // These pixels have alpha 0, yet the expected block is solid black with index 0: this entry
    // point does not look for transparency at all.
    EncodeOpaqueColorBlock(black.data(), block);
    EXPECT_EQ(Hex(block, 8), Hex(ColorHalf(0x0000, 0x0000, 0).data(), 8));
}

TEST(DxtEncoders, SolidBlockTakesTheLastOpaquePixel) {
    Pixels in = Fill(0xFF00FF00);
    in[2] = 0xFFFF0000;
    in[7] = 0xFF0000FF;  // the last opaque pixel
    // Bit i stands for pixel i, and a set bit means opaque. Clearing bits 8 and 15 leaves 0x7EFF,
    // whose highest set bit is 14. Pixel 14 is green, so the first block expects 0x07E0, not the
    // red of pixel 2 or the blue of pixel 7; once pixel 14 turns blue, the second expects 0x001F.
    const uint32_t mask = 0xFFFF & ~(1u << 8 | 1u << 15);
    std::array<uint32_t, 16> idx{};
    idx[8] = idx[15] = 3;
    uint8_t block[8];
    EncodeSolidColorBlock(in.data(), mask, block);
    EXPECT_EQ(Hex(block, 8), Hex(ColorHalf(0x07E0, 0x07E0, Indices(idx)).data(), 8));
    in[14] = 0xFF0000FF;
    EncodeSolidColorBlock(in.data(), mask, block);
    EXPECT_EQ(Hex(block, 8), Hex(ColorHalf(0x001F, 0x001F, Indices(idx)).data(), 8));
    // All opaque: pixel 0, whatever the others hold.
    EncodeSolidColorBlock(in.data(), 0xFFFF, block);
    EXPECT_EQ(Hex(block, 8), Hex(ColorHalf(0x07E0, 0x07E0, 0).data(), 8));
}

TEST(DxtEncoders, ExplicitAlphaKeepsTheHighNibble) {
    Pixels in;
    // Even pixels get a low nibble of 0 and odd ones of 15, but the high nibble is i in both.
    // Pixel 1 has alpha 0x1F and must store 1, whereas rounding to the nearest multiple of 17
    // would give 2.
    for (uint32_t i = 0; i < 16; ++i) in[i] = ((i << 4 | (i % 2 ? 15 : 0)) << 24) | 0x00FF0000;
    in[5] = 0x80FF0000;  // 0x80 keeps nibble 8
    uint8_t block[16];
    EncodeExplicitAlphaBlock(in.data(), block);
    // Word r holds row r, column 0 lowest.
    EXPECT_EQ(Hex(block, 8), "10 32 84 76 98 BA DC FE");
    // Pixel 0 has alpha 0, but the colour half is still solid red with index 0: in this format
    // alpha lives in its own eight bytes and does not key the colours.
    EXPECT_EQ(Hex(block + 8, 8), Hex(ColorHalf(0xF800, 0xF800, 0).data(), 8));
    uint32_t decoded[16];
    DecodeExplicitAlphaBlock(block, decoded);
    // A nibble widens by repeating itself, the same as multiplying by 17: 8 * 17 = 136 and 15 * 17
    // = 255. The original 0x80 was 128, so this step is lossy.
    EXPECT_EQ(decoded[5] >> 24, 136u);
    EXPECT_EQ(decoded[15] >> 24, 255u);
    EXPECT_EQ(decoded[0] >> 24, 0u);
}

// The 48 bits of 3-bit codes, pixel 0 lowest.
std::array<uint8_t, 8> AlphaHalf(uint8_t a0, uint8_t a1, const std::array<uint32_t, 16>& codes) {
    uint64_t bits = 0;
    // The cast comes before the shift because pixel 15 starts at bit 45, beyond a 32-bit value.
    // Each code must be 0 to 7, or it would run into its neighbour.
    for (int i = 0; i < 16; ++i) bits |= uint64_t(codes[i]) << (3 * i);
    std::array<uint8_t, 8> out = {a0, a1};
    // Sixteen codes of three bits fill exactly six bytes, written lowest first after the two end
    // points.
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
    return out;
}

TEST(DxtEncoders, InterpolatedAlphaModes) {
    // The order of the end points selects the mode: alpha0 > alpha1 means eight levels, otherwise
    // six, with code 6 for 0 and code 7 for 255. Ties go towards alpha1: between 80 and 10, value
    // 45 lies midway from 50 to 40 and takes code 5, which is 40. In the last row the range is 100
    // - 151 = -51; value 105 gives 5 * -5 = -25, and adding -26 makes -51, one full step, where
    // -25 would leave -50 and step 0.
    const struct {
        const char* why;
        std::array<uint32_t, 16> alphas;
        std::array<uint8_t, 8> out;
    } cases[] = {
        {"all 200: one level, codes 0",
         {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200},
         AlphaHalf(200, 200, {})},
        {"only 0 and 255: eight levels from 255 to 0",
         {0, 255, 255, 0, 0, 0, 255, 0, 255, 255, 0, 0, 0, 0, 0, 255},
         AlphaHalf(255, 0, {1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0})},
        {"0, 255, 100, 125, 150: six levels from 100 to 150, 125 at level 130",
         {0, 255, 100, 150, 125, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 150},
         AlphaHalf(100, 150, {6, 7, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
        {"0, 255 and one value between: no range for six levels",
         {0, 255, 128, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         AlphaHalf(255, 0, {1, 0, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
        {"eight levels from 80 down to 10",
         {80, 10, 70, 20, 45, 44, 11, 79, 60, 30, 50, 40, 15, 75, 35, 65},
         AlphaHalf(80, 10, {0, 1, 2, 7, 5, 5, 1, 0, 3, 6, 4, 5, 1, 2, 6, 3})},
        {"six levels, odd negative range: half is -26, so 105 reaches code 2 (not 0)",
         {0, 255, 100, 151, 105, 125, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         AlphaHalf(100, 151, {6, 7, 0, 1, 2, 3, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Pixels in;
        // The colour is white throughout, so only the alpha half varies, and the colour half must
        // come out solid white even where alpha is 0.
        for (int i = 0; i < 16; ++i) in[i] = (c.alphas[i] << 24) | 0x00FFFFFF;
        uint8_t block[16];
        EncodeInterpolatedAlphaBlock(in.data(), block);
        EXPECT_EQ(Hex(block, 8), Hex(c.out.data(), 8));
        EXPECT_EQ(Hex(block + 8, 8), Hex(ColorHalf(0xFFFF, 0xFFFF, 0).data(), 8));
    }
}

// A block of one of the kinds the colour fit treats apart: random colours, noise around one
// colour, points on a line, two colours a step apart, one colour, colours pressed against the
// box faces, some or all pixels transparent, one opaque colour among transparent pixels (its
// covariance is zero, so the trace vanishes).
Pixels RandomBlock(std::mt19937& random) {
    // The base colour and the kind are drawn once for the block, the rest per pixel. Kind 0 has no
    // case of its own and falls to the default, which leaves the random opaque colour as drawn.
    Pixels p;
    const uint32_t base = random() | 0xFF000000u;
    const uint32_t kind = random() % 10;
    for (int i = 0; i < 16; ++i) {
        uint32_t c = random() | 0xFF000000u;
        switch (kind) {
            case 1: {  // noise around one colour
                c = base;
                for (int k = 0; k < 3; ++k) {
                    // The offset runs from -4 to 4, and the sum is formed in int so that it can go
                    // below zero. A base byte of 2 with offset -4 gives -2, which is clamped to 0;
                    // unclamped, the shift below would spill into other channels.
                    const int v = int((base >> (8 * k)) & 255) + int(random() % 9) - 4;
                    const uint32_t byte = uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
                    c = (c & ~(255u << (8 * k))) | byte << (8 * k);
                }
                break;
            }
            case 2: {  // a line from black to a colour
                const uint32_t t = random() % 256;
                c = 0xFF000000u;
                // Whole-number scaling from black at t = 0 to the base colour itself at t = 255.
                // Each channel is rounded down on its own, so the points lie close to the line,
                // not exactly on it.
                for (int k = 0; k < 3; ++k) c |= (((base >> (8 * k)) & 255) * t / 255) << (8 * k);
                break;
            }
            case 3:  // two colours one step apart
                // The mask keeps the carry inside the lowest byte, so green, red and alpha are the
                // same in both colours.
                c = (random() & 1) ? base : ((base & 0xFFFFFF00u) | ((base + 1) & 0xFF));
                break;
            case 4:  // one colour
                c = base;
                break;
            case 5:  // bytes at or near 0 and 255
                c = 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    const uint32_t r = random() % 4;
                    c |= (r == 0 ? 0u : (r == 1 ? 255u : (r == 2 ? 1u : 254u))) << (8 * k);
                }
                break;
            case 6:  // some pixels transparent
                // Clearing the top bit turns alpha 255 into 127, just under the limit, for about
                // one pixel in three.
                if (random() % 3 == 0) c &= 0x7FFFFFFFu;
                break;
            case 7:  // every pixel transparent
                c &= 0x7FFFFFFFu;
                break;
            case 8:  // transparent beside a solid colour whose value is a small key
                // Opaque colours 0 to 3 are the first keys the encoder would try, so the block may
                // force it up to 4. The transparent pixels are black themselves, which must not
                // count as black being taken.
                c = (random() % 2) ? (random() % 4) | 0xFF000000u : 0x00000000u;
                break;
            case 9:  // one opaque colour beside transparent pixels: no spread at all
                // The transparent pixels keep random colours and alphas up to 127, so a fit that
                // let them in would show a spread that the opaque pixels do not have.
                c = (random() % 2) ? base : (random() & 0x7FFFFFFFu);
                break;
            default:
                break;
        }
        p[i] = c;
    }
    return p;
}

// The batched encoders of every block kind, AVX2 lanes and the chosen form, byte for byte
// against the one-block encoder over many random blocks, in runs that fill and do not fill the
// lanes.
TEST(DxtEncoders, BatchedBlocksMatchOneBlockAtATime) {
    using One = void (*)(uint32_t*, uint8_t*);
    using Batch = void (*)(uint32_t(*)[16], uint32_t, uint8_t*);
    using Lanes = bool (*)(uint32_t(*)[16], uint32_t, uint8_t*);
    const struct {
        const char* kind;
        uint32_t blockBytes;
        One one;
        Batch chosen;
        Lanes avx2;
    } kinds[] = {
        {"DXT1", 8, EncodeDxt1Block, EncodeDxt1Blocks, EncodeDxt1BlocksAvx2},
        {"explicit alpha", 16, EncodeExplicitAlphaBlock, EncodeExplicitAlphaBlocks,
         EncodeExplicitAlphaBlocksAvx2},
        {"interpolated alpha", 16, EncodeInterpolatedAlphaBlock, EncodeInterpolatedAlphaBlocks,
         EncodeInterpolatedAlphaBlocksAvx2},
    };
    UnderEachCpuMask(CPU_AVX2, [&] {
        // Seeded inside the lambda, so each call of it starts again from the same blocks and a
        // failure under one mask can be compared with the others.
        std::mt19937 random(2024);
        for (const auto& kind : kinds) {
            // An AVX2 register has eight 32-bit lanes, so the counts lie just below, at and just
            // above one full group; 203 is 25 groups and 3 blocks over, and 4000 is 500 full
            // groups.
            for (uint32_t count : {1u, 7u, 8u, 9u, 16u, 203u, 4000u}) {
                std::vector<Pixels> pixels(count);
                for (Pixels& p : pixels) p = RandomBlock(random);
                const uint32_t bytes = kind.blockBytes;
                std::vector<uint8_t> expected(size_t(count) * bytes);
                for (uint32_t b = 0; b < count; ++b) {
                    // Encoding changes transparent pixels, and the batched forms must start from
                    // the same untouched input, hence a copy for each block.
                    Pixels copy = pixels[b];
                    kind.one(copy.data(), &expected[bytes * b]);
                }
                for (bool avx2 : {false, true}) {
                    SCOPED_TRACE(testing::Message() << kind.kind << ", " << count << " blocks, "
                                                    << (avx2 ? "AVX2" : "chosen"));
                    // A fresh copy for each form. If the second form were given the first one's
                    // pixels, the keys would already be in place and a mistake in choosing them
                    // could go unseen.
                    std::vector<Pixels> work = pixels;
                    // Filled with 0xA5 so that bytes a kernel fails to write stand out; zeros
                    // could pass for the index word of a solid block.
                    std::vector<uint8_t> got(expected.size(), 0xA5);
                    // A Pixels holds sixteen uint32_t in a row and nothing else, so the vector's
                    // storage can be handed over as consecutive sets of sixteen.
                    auto* sets = reinterpret_cast<uint32_t(*)[16]>(work.data());
                    if (avx2) {
                        // On a false return the output is not compared; the loop goes on to the
                        // next kind or count.
                        if (!kind.avx2(sets, count, got.data())) continue;
                    } else {
                        kind.chosen(sets, count, got.data());
                    }
                    for (uint32_t b = 0; b < count; ++b) {
                        // A failed ASSERT returns from the lambda only, so the remaining kinds and
                        // counts for this call are skipped.
                        ASSERT_EQ(Hex(&expected[bytes * b], bytes), Hex(&got[bytes * b], bytes))
                            << "block " << b;
                    }
                }
            }
        }
    });
}

}  // namespace

namespace {

// Pixels along a segment between two random colours (a ramp, as photographs are made of), with
// a random share of them transparent: the key colour then lies off the segment, at either end
// of the axis depending on which way the channels run. Some ramps overshoot and are cut off at
// 0 and 255, as highlights and shadows are, so that the fitted end points leave the box.
Pixels RampBlock(std::mt19937& random) {
    const uint32_t from = random(), to = random();
    const uint32_t transparentShare = random() % 4;  // none, or about 1 in 2, 3 or 4
    const int overshoot = random() % 2 ? int(random() % 200) : 0;
    Pixels p;
    for (int i = 0; i < 16; ++i) {
        const int t = int(random() % 256);
        uint32_t c = 0;
        for (int k = 0; k < 3; ++k) {
            const int a = int((from >> (8 * k)) & 255), b = int((to >> (8 * k)) & 255);
            const int v = (a * (255 - t) + b * t) / 255;
            // Values are pushed away from 128. With an overshoot of 100, 255 becomes 128 + 127 *
            // 355 / 255 = 304 and 0 becomes -50, and both are cut off below. With an overshoot of
            // 0 the value is unchanged.
            const int stretched = 128 + (v - 128) * (255 + overshoot) / 255;
            c |= uint32_t(stretched < 0 ? 0 : (stretched > 255 ? 255 : stretched)) << (8 * k);
        }
        // A share of 0 short-circuits, so the block is fully opaque and the remainder is not
        // formed. A share of 3 gives a remainder modulo 4, so about one pixel in four is
        // transparent.
        const bool transparent = transparentShare && random() % (transparentShare + 1) == 0;
        // A transparent pixel keeps its ramp colour under alpha 0, so the encoder has to replace
        // it with the key before the fit.
        p[i] = c | (transparent ? 0u : 0xFF000000u);
    }
    return p;
}

// The lanes of the AVX2 colour fit each choose their axis, extremes and clipped end points as
// the one-block fit does: keyed and opaque ramps in full and partial batches.
TEST(DxtEncoders, Avx2LanesMatchOneBlockOnRamps) {
    UnderEachCpuMask(CPU_AVX2, [&] {
        std::mt19937 random(77);
        // One full group of eight, then one full group with five blocks over, then 2500 full
        // groups to reach rare combinations of axis and clipping.
        for (uint32_t count : {8u, 13u, 20000u}) {
            std::vector<Pixels> pixels(count);
            for (Pixels& p : pixels) p = RampBlock(random);
            std::vector<uint8_t> expected(size_t(count) * 8), got(expected.size(), 0xA5);
            for (uint32_t b = 0; b < count; ++b) {
                Pixels copy = pixels[b];
                EncodeDxt1Block(copy.data(), &expected[8 * b]);
            }
            std::vector<Pixels> work = pixels;
            EncodeDxt1Blocks(reinterpret_cast<uint32_t(*)[16]>(work.data()), count, got.data());
            for (uint32_t b = 0; b < count; ++b) {
                // Taken from the original pixels and not from the work buffer, so a failure prints
                // the input as it was before any key was written.
                Pixels shown = pixels[b];
                ASSERT_EQ(Hex(&expected[8 * b], 8), Hex(&got[8 * b], 8))
                    << "block " << b << ": " << Hex(reinterpret_cast<uint8_t*>(shown.data()), 64);
            }
        }
    });
}

}  // namespace
