// tests/codecs/PngDecoderTest.cpp
// DecodePng: files made here with libpng's writer for every colour type and bit depth, with and
// without transparency and interlacing, checked byte for byte against the layouts the decoder
// promises (computed here from the samples written); gamma, palettes, cut and corrupt files.
#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>

#include <sys/resource.h>

#include "codecs/image/Decoders.h"
#include "tests/images/PngFiles.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/Fixtures.h"

namespace {

// Both the file written and the layout expected from it are computed from the same PngSpec,
// through Sample, so they cannot drift apart. The default width is odd on purpose of coverage: 13
// pixels of 1 bit fill one byte and 5 bits of the next, so rows end inside a byte.
struct PngSpec {
    uint32_t width = 13;
    uint32_t height = 7;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    bool trns = false;         // grey or RGB: the sample value of pixel (1, 0); palette: alphas
    uint32_t paletteSize = 0;  // palette images: entries written (0: 2^bitDepth, at most 256)
    uint32_t alphaCount = 0;   // palette images with trns: alphas written
    double gamma = 0;          // gAMA chunk when nonzero
    bool srgb = false;
};

// Samples stored per pixel. A palette pixel counts as one, because its index is the sample.
uint32_t Channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// Entries in the palette: 0 stands for as many as the depth can index, so depth 2 gives 4. Sample
// wraps its indices at this number, so a picture never refers to an entry the file lacks.
uint32_t PaletteSize(const PngSpec& s) {
    if (s.paletteSize) return s.paletteSize;
    return s.bitDepth >= 8 ? 256 : 1u << s.bitDepth;
}

// Sample c of pixel (x, y) at the file's depth. Pixel (1, 0) equals pixel (0, 2), so a tRNS
// colour taken from one matches at least two pixels.
uint32_t Sample(const PngSpec& s, uint32_t x, uint32_t y, uint32_t c) {
    // Both assignments belong to the if. The redirect works on coordinates alone, so a picture too
    // small to hold pixel (1, 0) still gets a defined key value.
    if (x == 0 && y == 2) x = 1, y = 0;
    const uint32_t max = (1u << s.bitDepth) - 1;
    // Indices are reduced by the palette's size and not by the depth's mask, because a palette may
    // be shorter than 2^depth.
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) return (x + 3 * y) % PaletteSize(s);
    const uint32_t v = x * 37 + y * 101 + c * 53 + (x * y) % 7;
    // Unscaled, v stays so small that the high byte of a 16-bit sample would hardly vary, and the
    // high byte is what the decoder keeps. Scaled, channel 1 of pixel (0, 0) goes from 53 to 53 *
    // 977 + 12345 = 64126, or 0xFA7E.
    return s.bitDepth == 16 ? (v * 977 + 12345) & max : v & max;
}

// The bytes wrap at 256, and since the factors are odd, each channel alone takes a different value
// for each of the 256 indices. A lookup of the wrong entry therefore shows in any channel.
png_color PaletteColor(uint32_t i) {
    return png_color{png_byte(i * 5 + 1), png_byte(255 - i), png_byte(i * 11)};
}
// Gives 3, 43, 83 and so on. Modulo 8 the result is 3, even after wrapping, so an alpha from the
// file is never mistaken for the 0xFF of an entry without one.
png_byte PaletteAlpha(uint32_t i) {
    return png_byte(i * 40 + 3);
}

// Writes the file that PngSpec describes with libpng's writer, samples packed as PNG stores them.
std::vector<uint8_t> WritePng(const PngSpec& s) {
    PngOptions o;
    o.width = s.width;
    o.height = s.height;
    o.bitDepth = s.bitDepth;
    o.colorType = s.colorType;
    o.interlaced = s.interlaced;
    // Palette files carry transparency as a list of alphas for the first entries; grey and RGB
    // files carry one key colour instead. A palette picture with trns needs alphaCount set as
    // well, or no alpha is added.
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (uint32_t i = 0; i < PaletteSize(s); ++i) o.palette.push_back(PaletteColor(i));
        if (s.trns) {
            for (uint32_t i = 0; i < s.alphaCount; ++i) o.alphas.push_back(PaletteAlpha(i));
        }
    } else if (s.trns) {
        // The key is taken at the file's own depth, unscaled, because it is matched against the
        // stored samples. Grey and red both come from channel 0, so the same code serves both
        // colour types.
        o.hasKey = true;
        o.keyGrey = png_uint_16(Sample(s, 1, 0, 0));
        o.keyRed = png_uint_16(Sample(s, 1, 0, 0));
        o.keyGreen = png_uint_16(Sample(s, 1, 0, 1));
        o.keyBlue = png_uint_16(Sample(s, 1, 0, 2));
    }
    o.gamma = s.gamma;
    o.srgb = s.srgb;

    const uint32_t channels = Channels(s.colorType);
    const size_t rowBytes = PngRowBytes(o);
    // Rows must start at zero: samples below 8 bits are ORed in, and the bits left over at the end
    // of a row stay 0.
    std::vector<std::vector<uint8_t>> rows(s.height, std::vector<uint8_t>(rowBytes, 0));
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            for (uint32_t c = 0; c < channels; ++c) {
                const uint32_t v = Sample(s, x, y, c);
                // Bit offset of the sample from the start of the row, with samples packed without
                // gaps, even between pixels.
                const size_t bit = (size_t(x) * channels + c) * s.bitDepth;
                if (s.bitDepth == 16) {
                    // 16-bit samples are stored high byte first.
                    rows[y][bit / 8] = uint8_t(v >> 8);
                    rows[y][bit / 8 + 1] = uint8_t(v);
                } else if (s.bitDepth == 8) {
                    rows[y][bit / 8] = uint8_t(v);
                } else {  // most significant bits first
                    // At depth 2, pixel 5 of a grey row starts at bit 10: byte 1, shifted left by
                    // 8 - 2 - 2 = 4, so it lands in bits 5 and 4.
                    rows[y][bit / 8] |= uint8_t(v << (8 - s.bitDepth - bit % 8));
                }
            }
        }
    }
    // This calls the overload that takes PngOptions. All rows are packed beforehand, so the
    // callback can serve any row by its number, in whatever order and as often as asked.
    std::vector<uint8_t> file =
        WritePng(o, [&](uint32_t y, uint8_t* row) { std::memcpy(row, rows[y].data(), rowBytes); });
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
    // void. A failed write still returns the empty vector, and the caller's decode runs on it.
    EXPECT_FALSE(file.empty()) << "libpng could not write the test file";
    return file;
}

// A sample scaled to 8 bits the way the decoder's transformations do: the high byte of 16-bit
// samples, grey below 8 bits spread over 0..255, palette indices unchanged.
uint8_t To8(const PngSpec& s, uint32_t v) {
    if (s.bitDepth == 16) return uint8_t(v >> 8);
    if (s.bitDepth == 8 || s.colorType == PNG_COLOR_TYPE_PALETTE) return uint8_t(v);
    // The maximum is 1, 3 or 15, each a divisor of 255, so the division is exact: at depth 2 the
    // values 0 to 3 become 0, 85, 170 and 255.
    return uint8_t(v * 255 / ((1u << s.bitDepth) - 1));
}

// The outcome Layout predicts. Rows have no padding, so pixels holds exactly pitch * height bytes.
struct Expected {
    D3DFORMAT format;
    uint32_t pitch;
    std::vector<uint8_t> pixels;
};

// Builds the expected bytes from the samples without reading the file. In memory, 32-bit pixels
// are blue, green, red, alpha; A8L8 is grey, then alpha; P8 is the bare index.
Expected Layout(const PngSpec& s) {
    // Transparency of a palette file lives in its palette entries and leaves the indices and the
    // format alone, so it is no key here.
    const bool key = s.trns && s.colorType != PNG_COLOR_TYPE_PALETTE;
    Expected e{};
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            auto sample = [&](uint32_t c) { return To8(s, Sample(s, x, y, c)); };
            // Starts true only if there is a key, and each channel that differs clears it: RGB
            // must match in all three channels, grey in its one.
            bool keyed = key;
            for (uint32_t c = 0; c < (s.colorType == PNG_COLOR_TYPE_RGB ? 3u : 1u); ++c) {
                // Comparing values and not positions matters in shallow files, where more pixels
                // share the key: in 1-bit grey, pixel (3, 0) has the same sample 1 as pixel (1,
                // 0). At 16 bits, comparing after To8 would also match colours that differ only in
                // their low bytes.
                keyed = keyed && Sample(s, x, y, c) == Sample(s, 1, 0, c);  // full-depth compare
            }
            const uint8_t keyAlpha = keyed ? 0 : 0xFF;
            switch (s.colorType) {
                case PNG_COLOR_TYPE_GRAY:
                    e.pixels.push_back(sample(0));
                    if (key) e.pixels.push_back(keyAlpha);
                    break;
                case PNG_COLOR_TYPE_PALETTE:
                    e.pixels.push_back(sample(0));
                    break;
                case PNG_COLOR_TYPE_GRAY_ALPHA:
                    e.pixels.insert(e.pixels.end(), {sample(0), sample(1)});
                    break;
                case PNG_COLOR_TYPE_RGB:
                    // Without a key the fourth byte must still be 0xFF, although X8R8G8B8 gives it
                    // no meaning: the comparison covers all four bytes.
                    e.pixels.insert(e.pixels.end(), {sample(2), sample(1), sample(0),
                                                     key ? keyAlpha : uint8_t(0xFF)});
                    break;
                default:
                    e.pixels.insert(e.pixels.end(), {sample(2), sample(1), sample(0), sample(3)});
            }
        }
    }
    // A key turns plain grey into grey with alpha, two bytes a pixel, so a 13-pixel row grows from
    // 13 to 26 bytes.
    const bool alphaL8 =
        s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || (s.colorType == PNG_COLOR_TYPE_GRAY && key);
    switch (s.colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            e.format = alphaL8 ? D3DFMT_A8L8 : D3DFMT_L8;
            e.pitch = s.width * (alphaL8 ? 2 : 1);
            break;
        case PNG_COLOR_TYPE_PALETTE:
            e.format = D3DFMT_P8;
            e.pitch = s.width;
            break;
        case PNG_COLOR_TYPE_RGB:
            e.format = key ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
            e.pitch = s.width * 4;
            break;
        default:
            e.format = D3DFMT_A8R8G8B8;
            e.pitch = s.width * 4;
    }
    return e;
}

HRESULT Decode(DecodedImage* image, const std::vector<uint8_t>& file) {
    return DecodePng(image, file.data(), uint32_t(file.size()));
}

// Byte offset just past the CRC of the last IDAT chunk.
size_t EndOfImageData(const std::vector<uint8_t>& file) {
    // Stays 0 if no IDAT is found; callers that rely on the result can test for that.
    size_t end = 0;
    // Chunks begin after the 8 signature bytes, and the walk goes on only while a whole length and
    // type can still be read.
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
                                uint32_t(file[at + 2]) << 8 | file[at + 3];
        // The length counts the data alone; length field, type and CRC add 4 bytes each. IHDR at 8
        // has 13 data bytes, so the next chunk starts at 33.
        const size_t next = at + 12 + length;
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) end = next;
        at = next;
    }
    return end;
}

// Most significant byte first, the order PNG uses for chunk lengths, CRCs and the sizes in IHDR.
std::vector<uint8_t> Big(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Pixel (x, y) as 0xAARRGGBB, whatever the decoded layout.
uint32_t Argb(const DecodedImage& image, uint32_t x, uint32_t y) {
    const uint8_t* row = image.pixels + y * image.pitch;
    switch (image.format) {
        case D3DFMT_P8: {
            // Palette entries are stored red, green, blue, alpha, the reverse colour order of the
            // 32-bit pixels below.
            const uint8_t* e = image.palette + 4 * row[x];
            return uint32_t(e[3]) << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
        }
        case D3DFMT_L8:
            // The multiplication repeats the grey byte in all three channels: 0x80 becomes
            // 0x808080.
            return 0xFF000000u | uint32_t(row[x]) * 0x010101u;
        case D3DFMT_A8L8:
            return uint32_t(row[2 * x + 1]) << 24 | uint32_t(row[2 * x]) * 0x010101u;
        // X8R8G8B8 can share this case because its fourth byte is expected to be 0xFF, which reads
        // as opaque.
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            return uint32_t(row[4 * x + 3]) << 24 | uint32_t(row[4 * x + 2]) << 16 |
                   uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
        default:
            ADD_FAILURE() << "unexpected format " << image.format;
            return 0;
    }
}

}  // namespace

TEST(PngDecoder, EveryColourTypeAndDepthGivesItsLayoutExactly) {
    std::vector<PngSpec> specs;
    const struct {
        int colorType;
        std::vector<int> depths;
        bool canKey;
    } kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    for (const auto& kind : kinds) {
        for (int depth : kind.depths) {
            for (bool interlaced : {false, true}) {
                for (bool trns : {false, true}) {
                    // PNG does not allow tRNS in the colour types that already store alpha per
                    // pixel.
                    if (trns && !kind.canKey) continue;
                    PngSpec s;
                    s.colorType = kind.colorType;
                    s.bitDepth = depth;
                    s.interlaced = interlaced;
                    s.trns = trns;
                    // A single alpha is enough to have the chunk written. Here only the presence
                    // of the palette is checked; its entries have a test of their own.
                    s.alphaCount = trns && kind.colorType == PNG_COLOR_TYPE_PALETTE ? 1 : 0;
                    specs.push_back(s);
                }
            }
        }
    }
    // Extremes the 13 x 7 pictures miss: a single bit of image data; a row of 18 bits, whose third
    // byte holds one pixel; and a one-column interlaced picture, in which passes 2, 4 and 6 have
    // no pixels because they start at columns 4, 2 and 1.
    specs.push_back({.width = 1, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1});
    specs.push_back({.width = 9, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 2});
    specs.push_back(
        {.width = 1, .height = 9, .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true});
    for (const PngSpec& s : specs) {
        SCOPED_TRACE(testing::Message()
                     << "colour type " << s.colorType << ", depth " << s.bitDepth
                     << (s.interlaced ? ", interlaced" : "") << (s.trns ? ", tRNS" : "") << ", "
                     << s.width << " x " << s.height);
        const Expected e = Layout(s);
        DecodedImage image;
        // The file is a temporary that is gone after this statement, so the checks below also need
        // an image that does not point into it.
        ASSERT_EQ(S_OK, Decode(&image, WritePng(s)));
        EXPECT_EQ(e.format, image.format);
        EXPECT_EQ(e.pitch, image.pitch);
        EXPECT_EQ(0, image.rect.left);
        EXPECT_EQ(0, image.rect.top);
        EXPECT_EQ(int32_t(s.width), image.rect.right);
        EXPECT_EQ(int32_t(s.height), image.rect.bottom);
        EXPECT_EQ(1u, image.ownsPixels);
        EXPECT_EQ(s.colorType == PNG_COLOR_TYPE_PALETTE, image.palette != nullptr);
        EXPECT_EQ(nullptr, image.nextLevel);
        // Checks Layout against itself first: memcmp takes its length from the expected bytes, so
        // a short prediction would otherwise pass unnoticed.
        ASSERT_EQ(e.pitch * s.height, e.pixels.size());
        EXPECT_EQ(0, std::memcmp(e.pixels.data(), image.pixels, e.pixels.size()));
    }
}

// These expectations are written out instead of coming from Layout, so a mistake in Layout cannot
// hide one in the decoder.
TEST(PngDecoder, SpotValuesOfTheLayouts) {
    {  // 1-bit grey is 0 and 255
        DecodedImage image;
        const PngSpec s{.width = 8, .height = 2, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1};
        ASSERT_EQ(S_OK, Decode(&image, WritePng(s)));
        // Two rows of 8 pixels at one unpadded byte each make 16 bytes, so the loop can ignore the
        // pitch.
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(image.pixels[i] == 0 || image.pixels[i] == 255) << i;
        }
    }
    {  // RGB with tRNS: alpha 0 exactly at the key colour, pixels (1, 0) and (0, 2)
        DecodedImage image;
        const PngSpec s{.width = 4, .height = 3, .trns = true};
        ASSERT_EQ(S_OK, Decode(&image, WritePng(s)));
        ASSERT_EQ(D3DFMT_A8R8G8B8, image.format);
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                const bool isKey = (x == 1 && y == 0) || (x == 0 && y == 2);
                EXPECT_EQ(isKey ? 0 : 255, image.pixels[y * image.pitch + 4 * x + 3]);
            }
        }
    }
    {  // 16-bit RGBA keeps the high byte: B, G, R, A of the file's big-endian samples
        DecodedImage image;
        const PngSpec s{
            .width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16};
        const auto file = WritePng(s);
        ASSERT_EQ(S_OK, Decode(&image, file));
        // Blue of pixel (0, 0) is 0xC4C3 in the file and alpha 0x8F08, so the bytes are 0xC4 and
        // 0x8F. Taking the low bytes would give 0xC3 and 0x08.
        EXPECT_EQ(uint8_t(Sample(s, 0, 0, 2) >> 8), image.pixels[0]);
        EXPECT_EQ(uint8_t(Sample(s, 0, 0, 3) >> 8), image.pixels[3]);
    }
}

TEST(PngDecoder, PaletteTakesTransparencyAndIsOpaqueWhiteBeyondTheFile) {
    const PngSpec s{.width = 5,
                    .height = 3,
                    .colorType = PNG_COLOR_TYPE_PALETTE,
                    .bitDepth = 2,
                    .trns = true,
                    .paletteSize = 4,
                    .alphaCount = 2};
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, WritePng(s)));
    ASSERT_EQ(D3DFMT_P8, image.format);
    ASSERT_NE(nullptr, image.palette);
    EXPECT_EQ(1u, image.ownsPalette);
    // The decoded palette has 256 entries of 4 bytes, although this file's 2-bit indices reach
    // only 4. Entries 0 and 1 take alphas 3 and 43 from the file, 2 and 3 are opaque, and the rest
    // are filler.
    for (uint32_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* entry = image.palette + 4 * i;
        if (i < 4) {
            const png_color c = PaletteColor(i);
            EXPECT_EQ(c.red, entry[0]);
            EXPECT_EQ(c.green, entry[1]);
            EXPECT_EQ(c.blue, entry[2]);
            EXPECT_EQ(i < 2 ? PaletteAlpha(i) : 0xFF, entry[3]);
        } else {
            EXPECT_EQ(0, std::memcmp(entry, "\xFF\xFF\xFF\xFF", 4));
        }
    }
}

TEST(PngDecoder, PaletteGammaIsAppliedExactlyOnce) {
    const struct {
        const char* why;
        double gamma;
        bool srgb;
        // True where the decoded palette must equal the file's colours byte for byte.
        bool identity;
    } cases[] = {
        {"gAMA 1/2.2 is within rounding of no correction", 1 / 2.2, false, true},
        {"gAMA 1.0 is corrected by 1/2.2", 1.0, false, false},
        {"sRGB beside gAMA 1.0 is not corrected", 0, true, true},
        {"no chunk", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const PngSpec s{.width = 16,
                        .height = 16,
                        .colorType = PNG_COLOR_TYPE_PALETTE,
                        .bitDepth = 8,
                        .gamma = c.gamma,
                        .srgb = c.srgb};
        auto file = WritePng(s);
        if (c.srgb) {  // libpng writes no gAMA that contradicts sRGB, so it goes in by hand
            // gAMA stores the gamma times 100000, so this is 1.0. It goes in at offset 33, after
            // the 8 signature bytes and the 25 of IHDR, because gAMA must come before the palette.
            const auto gama = PngChunk("gAMA", Big(100000));
            file.insert(file.begin() + 8 + 25, gama.begin(), gama.end());
        }
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, file));
        ASSERT_NE(nullptr, image.palette);
        for (uint32_t i = 0; i < 256; ++i) {
            const png_color color = PaletteColor(i);
            if (c.identity) {
                ASSERT_EQ(color.red, image.palette[4 * i]) << i;
                ASSERT_EQ(color.green, image.palette[4 * i + 1]) << i;
                ASSERT_EQ(color.blue, image.palette[4 * i + 2]) << i;
            }
            ASSERT_EQ(0xFF, image.palette[4 * i + 3]);
        }
        // Entry 127 has green 128, which a gamma of 1.0 takes to 186 (221 if corrected twice).
        ASSERT_EQ(128, PaletteColor(127).green);
        EXPECT_EQ(c.identity ? 128 : 186, image.palette[4 * 127 + 1]);
        // Indices are never corrected.
        for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(Sample(s, x, 1, 0), image.pixels[16 + x]);
    }
}

TEST(PngDecoder, GreyWithGammaIsCorrectedByLibpng) {
    // Pixel values through libpng's own table for an exponent of 1/2.2: 128 becomes 186.
    PngSpec s{
        .width = 16, .height = 16, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8, .gamma = 1.0};
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, WritePng(s)));
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t v = Sample(s, x, y, 0);
            // Adding 0.5 before floor rounds to nearest: 128 gives about 186.4, hence 186, while 0
            // and 255 stay as they are.
            const int expected = int(std::floor(255 * std::pow(v / 255.0, 1 / 2.2) + 0.5));
            ASSERT_EQ(expected, image.pixels[y * 16 + x]) << "sample " << v;
        }
    }
}

TEST(PngDecoder, RefusesWhatIsNotACompletePng) {
    const auto good = WritePng({});
    const size_t imageEnd = EndOfImageData(good);
    ASSERT_GT(imageEnd, 0u);
    // The loop stops short of imageEnd: a file cut exactly there has its image data complete, and
    // this test says nothing about it.
    for (size_t length = 1; length < imageEnd; ++length) {
        SCOPED_TRACE(length);
        DecodedImage image;
        EXPECT_EQ(E_FAIL,
                  Decode(&image, std::vector<uint8_t>(good.begin(), good.begin() + length)));
    }
    auto badCrc = good;
    // The 4 bytes before imageEnd are the CRC, so this is the last data byte but one. The stored
    // CRC is left as it was and no longer matches.
    badCrc[imageEnd - 6] ^= 0x01;  // inside the last IDAT's data
    auto badSignature = good;
    badSignature[1] = 'p';
    const struct {
        const char* why;
        std::vector<uint8_t> file;
    } cases[] = {
        {"the 8 signature bytes alone", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"3 bytes of the signature", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
        {"a wrong signature", badSignature},
        {"image data failing its CRC", badCrc},
        {"not PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        EXPECT_EQ(E_FAIL, Decode(&image, c.file));
    }
}

TEST(PngDecoder, RefusesPixelBuffersBeyond32BitsBeforeAllocating) {
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // With 4 bytes a pixel the RGB case needs 19.6 billion bytes and the RGBA case 20 billion;
    // grey at 1 byte needs 4.9 billion. All exceed the 4294967296 that 32 bits can count.
    const struct {
        const char* why;
        uint32_t width, height;
        uint8_t colorType;
    } cases[] = {
        {"70000 x 70000 RGB", 70000, 70000, PNG_COLOR_TYPE_RGB},
        {"70000 x 70000 grey", 70000, 70000, PNG_COLOR_TYPE_GRAY},
        {"1000000 x 5000 RGBA", 1000000, 5000, PNG_COLOR_TYPE_RGB_ALPHA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> file(signature, signature + 8);
        std::vector<uint8_t> ihdr = Big(c.width);
        const auto h = Big(c.height);
        ihdr.insert(ihdr.end(), h.begin(), h.end());
        // Completes the 13 bytes of IHDR: depth 8, the colour type, then compression, filter and
        // interlace methods of 0.
        ihdr.insert(ihdr.end(), {8, c.colorType, 0, 0, 0});
        for (const auto& chunk :
             {PngChunk("IHDR", ihdr), PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00}),
              PngChunk("IEND", {})}) {
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        DecodedImage image;
        EXPECT_EQ(E_FAIL, Decode(&image, file));
        EXPECT_EQ(nullptr, image.pixels);
        EXPECT_EQ(0u, image.ownsPixels);  // not even asked for
    }
}

TEST(PngDecoder, WarningsDoNotStopTheDecode) {
    // A text chunk after the header with a broken CRC is ancillary: libpng warns and drops it.
    auto file = WritePng({.width = 3, .height = 2});
    auto text = PngChunk("tEXt", {'k', 0, 'v'});
    // The last byte of a chunk belongs to its CRC, so the text itself stays intact.
    text.back() ^= 0xFF;
    file.insert(file.begin() + 8 + 25, text.begin(), text.end());
    DecodedImage image;
    EXPECT_EQ(S_OK, Decode(&image, file));
}

TEST(PngDecoder, GoesThroughTheChain) {
    const auto file = WritePng({.colorType = PNG_COLOR_TYPE_GRAY_ALPHA});
    DecodedImage image;
    ImageInfo info;
    // DecodeImage is not told the format: it has to recognise the file as PNG and also report the
    // picture in info.
    ASSERT_EQ(S_OK, DecodeImage(&image, file.data(), uint32_t(file.size()), &info));
    EXPECT_EQ(D3DFMT_A8L8, info.format);
    EXPECT_EQ(13u, info.width);
    EXPECT_EQ(7u, info.height);
    EXPECT_EQ(1u, info.mipLevels);
}

// libpng's and zlib's memory comes from the same allocator as the decoder's: a failure of any
// allocation, theirs included, ends in E_OUTOFMEMORY (the decoder's own, or libpng's records) or
// E_FAIL (libpng's error inside the decode), with no leak, or in the clean run's exact bytes.
TEST(PngDecoder, EveryAllocationFailureFailsCleanlyOrGivesTheCleanBytes) {
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        const auto file = WritePng(
            {.colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4, .interlaced = interlaced});
        DecodedImage clean;
        ASSERT_EQ(S_OK, Decode(&clean, file));
        // Copies are kept so that each run of the sweep can be compared with the same reference.
        const std::vector<uint8_t> pixels(clean.pixels,
                                          clean.pixels + size_t(clean.pitch) * clean.rect.bottom);
        const std::vector<uint8_t> palette(clean.palette, clean.palette + 1024);
        uint64_t libpngFailures = 0;
        const uint64_t failures = testing_alloc::SweepAllocationFailures(
            [&] {
                // The image lives inside the lambda and only the result and a flag leave it, so it
                // is destroyed before a run ends and its buffers do not count as leaks.
                DecodedImage image;
                const HRESULT hr = Decode(&image, file);
                // The result is tested first, so the buffers are read only after a success; a
                // failed run may have left the pointers null.
                const bool same = hr == S_OK &&
                                  std::equal(pixels.begin(), pixels.end(), image.pixels) &&
                                  std::equal(palette.begin(), palette.end(), image.palette);
                return std::make_pair(hr, same);
            },
            [&](std::pair<HRESULT, bool> result, uint64_t failedAt) {
                SCOPED_TRACE(testing::Message() << "allocation " << failedAt);
                if (result.first == S_OK) {
                    // Success despite a failed allocation is allowed, but only with unchanged
                    // pixels and palette.
                    EXPECT_TRUE(result.second);
                } else {
                    EXPECT_TRUE(result.first == E_OUTOFMEMORY || result.first == E_FAIL);
                    libpngFailures += result.first == E_FAIL;
                }
                // 0 means that no allocation was made to fail, so this run must succeed.
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, result.first);
                }
            });
        EXPECT_GT(failures, 3u);  // pixels, row pointers, palette and libpng's own
        // Shows that the sweep reached failures that end in E_FAIL, and not just those reported as
        // E_OUTOFMEMORY.
        EXPECT_GT(libpngFailures, 0u);
    }
}

TEST(PngDecoder, FilesFromIndependentEncodersDecodeToTheirSource) {
    const std::vector<Fixture> cases = FixturesOf({"png"});
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = ReadFixture(c.file);
        ASSERT_FALSE(file.empty());
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, file));
        ASSERT_EQ(c.format, image.format);
        ASSERT_EQ(LONG(c.width), image.rect.right);
        ASSERT_EQ(LONG(c.height), image.rect.bottom);
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint32_t rgb = c.SourcePixel(x, y);
                // In fixtures marked redClear, the source's red pixels are the transparent ones.
                const bool clear = c.redClear && rgb == SOURCE_RED;
                // Encoders may choose different colour types for the same picture, so pixels are
                // compared as ARGB and not as raw bytes.
                const uint32_t argb = Argb(image, x, y);
                // A fully clear pixel's colour is the encoder's choice; only its alpha counts.
                if (clear) {
                    EXPECT_EQ(0u, argb >> 24) << x << ", " << y;
                } else {
                    EXPECT_EQ(0xFF000000u | rgb, argb) << std::hex << x << ", " << y;
                }
            }
        }
        // Every cut inside the image data is refused, cleanly.
        const size_t imageEnd = EndOfImageData(file);
        for (size_t length = 1; length < imageEnd; ++length) {
            DecodedImage cut;
            ASSERT_EQ(E_FAIL,
                      Decode(&cut, std::vector<uint8_t>(file.begin(), file.begin() + length)))
                << "cut at " << length;
        }
    }
}

namespace {

// ru_maxrss is in kilobytes on Linux and never falls, so the difference of two readings is the
// growth beyond the earlier peak.
long PeakResidentKilobytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A solid-colour RGB picture: the best case of the compression.
std::vector<uint8_t> SolidRgbPng(uint32_t width, uint32_t height) {
    // Colour type and depth are left at the defaults of PngOptions, and the callback fills three
    // bytes a pixel; the two have to agree.
    PngOptions o;
    o.width = width;
    o.height = height;
    o.compressionLevel = 9;
    return WritePng(o,
                    [width](uint32_t, uint8_t* row) { std::memset(row, 0x5A, size_t(width) * 3); });
}

}  // namespace

// A chunk libpng buffers whole, whose length claims nearly 2 GB in a 41-byte file, is refused at
// the allocation instead of being allocated and zeroed; a solid 4096 x 4096 picture, whose
// deflate stream is about a thousandth of its rows, still loads.
TEST(PngDecoder, ChunkLengthsCannotMakeLibpngAllocateWhatTheFileDoesNotHold) {
    const std::vector<uint8_t> valid = WritePng({.width = 9, .height = 9});
    // Four chunk types that libpng knows and one it does not. All begin with a lower-case letter,
    // which marks them as ancillary.
    for (const char* type : {"tEXt", "zTXt", "iCCP", "sPLT", "prIv"}) {
        SCOPED_TRACE(type);
        std::vector<uint8_t> file(valid.begin(), valid.begin() + 8 + 25);  // signature, IHDR
        // A length of 0x7F000000 is 2130706432 bytes, yet the file ends right after the type: 33 +
        // 4 + 4 = 41 bytes.
        file.insert(file.end(), {0x7F, 0x00, 0x00, 0x00});
        file.insert(file.end(), type, type + 4);
        const long before = PeakResidentKilobytes();
        DecodedImage image;
        EXPECT_EQ(E_FAIL, Decode(&image, file));
        // The limit is 256 MiB, far below the claimed length, so a buffer of that size, once
        // zeroed, would exceed it.
        EXPECT_LT(PeakResidentKilobytes() - before, 256 * 1024);
    }
    const std::vector<uint8_t> solid = SolidRgbPng(4096, 4096);
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, solid));
    // The last pixel of the first row. Read as a little-endian number its fourth byte comes out on
    // top, so this checks the opaque 0xFF along with the colour.
    EXPECT_EQ(0xFF5A5A5Au, *reinterpret_cast<const uint32_t*>(image.pixels + 4 * 4095));
}

// No zlib stream inflates to more than 1032 times its length: a header whose rows could not be
// in the file is refused before the pixel buffer exists. Rows that fit that bound go on to
// libpng, which finds the data short.
TEST(PngDecoder, RowsThatCannotBeInTheFileAreRefusedBeforeAllocating) {
    const std::vector<uint8_t> valid = WritePng({.width = 9, .height = 9});
    const struct {
        uint32_t width, height;
        HRESULT expected;
        bool allocated;
    } cases[] = {
        {32768, 16384, E_FAIL, false},
        {4096, 2, E_FAIL, true},
        {9, 9, S_OK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        std::vector<uint8_t> file = valid;
        const std::vector<uint8_t> w = Big(c.width), h = Big(c.height);
        // IHDR's data starts at 16, after the signature, length and type: width first, then height
        // at 20.
        std::copy(w.begin(), w.end(), file.begin() + 16);
        std::copy(h.begin(), h.end(), file.begin() + 20);
        // The CRC covers the type and the 13 data bytes, 17 from offset 12, and is stored at 29.
        // Left stale, it would get the file refused for its header and not for its size.
        const uint32_t crc = uint32_t(crc32(0, file.data() + 12, 17));
        const std::vector<uint8_t> crcBytes = Big(crc);
        std::copy(crcBytes.begin(), crcBytes.end(), file.begin() + 29);
        DecodedImage image;
        EXPECT_EQ(c.expected, Decode(&image, file));
        // ownsPixels stays set after a failed decode, so it tells whether the buffer was asked for
        // even when the result is E_FAIL.
        EXPECT_EQ(c.allocated, image.ownsPixels != 0);
    }
}
