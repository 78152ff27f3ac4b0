// tests/codecs/RealFilesTest.cpp
// Files written by independent encoders (ImageMagick and netpbm; data/make-fixtures.sh makes
// them) decode through the chain to the pixels of their common source, and every truncated or
// corrupted variant of them decodes cleanly or is refused, never read out of bounds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "codecs/image/DecodedImage.h"
#include "tests/codecs/ImageBuilders.h"

namespace {

constexpr uint32_t SOURCE_WIDTH = 5;
constexpr uint32_t SOURCE_HEIGHT = 3;
constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0, O = 0x808040;
// The source image, top row first, as 0xRRGGBB.
constexpr uint32_t SOURCE[] = {R, G, B, W, K, O, R, R, K, G, B, B, O, W, R};
// The two-colour source of the 1-bit bitmap.
constexpr uint32_t TWO_COLOUR[] = {K, W, W, K, K, W, K, W, K, W, K, K, K, W, W};

std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in("codecs/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One pixel as 0xRRGGBB, whatever the decoded format.
uint32_t Rgb(const DecodedImage& image, uint32_t x, uint32_t y) {
    const uint8_t* row = image.pixels + y * image.pitch;
    switch (image.format) {
        case D3DFMT_P8: {
            const uint8_t* entry = image.palette + 4 * row[x];
            return uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
        }
        case D3DFMT_R8G8B8:
            return uint32_t(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x];
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            return uint32_t(row[4 * x + 2]) << 16 | row[4 * x + 1] << 8 | row[4 * x];
        default:
            ADD_FAILURE() << "unexpected format " << image.format;
            return 0;
    }
}

}  // namespace

TEST(RealFiles, IndependentEncodersDecodeToTheirSource) {
    const struct {
        const char* name;
        D3DFORMAT format;
        bool inPlace;
        const uint32_t* source;
    } cases[] = {
        {"magick-24bit.bmp", D3DFMT_R8G8B8, false, SOURCE},
        {"magick-8bit.bmp", D3DFMT_P8, false, SOURCE},
        {"magick-8bit-rle.bmp", D3DFMT_P8, false, SOURCE},
        {"netpbm-4bit.bmp", D3DFMT_P8, false, SOURCE},
        {"netpbm-1bit.bmp", D3DFMT_P8, false, TWO_COLOUR},
        {"magick-24bit-topleft.tga", D3DFMT_R8G8B8, true, SOURCE},
        {"magick-24bit-topleft-rle.tga", D3DFMT_R8G8B8, false, SOURCE},
        {"netpbm-24bit.tga", D3DFMT_R8G8B8, false, SOURCE},
        {"netpbm-24bit-rle.tga", D3DFMT_R8G8B8, false, SOURCE},
        {"netpbm-cmap-rle.tga", D3DFMT_P8, false, SOURCE},
        {"magick-p3.ppm", D3DFMT_X8R8G8B8, false, SOURCE},
        {"magick-p6.ppm", D3DFMT_X8R8G8B8, false, SOURCE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = ReadFixture(c.name);
        ASSERT_FALSE(file.empty());
        DecodedImage image;
        ImageInfo info;
        ASSERT_EQ(S_OK, DecodeImage(&image, file.data(), uint32_t(file.size()), &info));
        EXPECT_EQ(c.format, info.format);
        EXPECT_EQ(SOURCE_WIDTH, info.width);
        EXPECT_EQ(SOURCE_HEIGHT, info.height);
        EXPECT_EQ(1u, info.mipLevels);
        EXPECT_EQ(c.inPlace ? 0u : 1u, image.ownsPixels);
        for (uint32_t y = 0; y < SOURCE_HEIGHT; ++y)
            for (uint32_t x = 0; x < SOURCE_WIDTH; ++x)
                EXPECT_EQ(c.source[y * SOURCE_WIDTH + x], Rgb(image, x, y))
                    << "pixel " << x << ", " << y;
    }
}

TEST(RealFiles, TruncatedAndCorruptedVariantsRunClean) {
    // Nothing to compare: the sanitizers watch every read and write, and a success must still
    // describe an image that lies inside its buffer or its input.
    const char* names[] = {"magick-24bit.bmp",     "magick-8bit-rle.bmp",
                           "netpbm-4bit.bmp",      "netpbm-1bit.bmp",
                           "netpbm-24bit.tga",     "magick-24bit-topleft.tga",
                           "netpbm-24bit-rle.tga", "netpbm-cmap-rle.tga",
                           "magick-p3.ppm",        "magick-p6.ppm"};
    auto decodeAndTouch = [](const std::vector<uint8_t>& data) {
        DecodedImage image;
        const HRESULT hr = DecodeImage(&image, data.data(), uint32_t(data.size()), nullptr);
        if (FAILED(hr)) {
            EXPECT_EQ(IMGERR_INVALIDDATA, hr);
            return;
        }
        // Read the first and last byte of every row the record claims.
        volatile uint8_t sink = 0;
        const uint32_t rows = uint32_t(image.rect.bottom);
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* row = image.pixels + size_t(y) * image.pitch;
            sink = sink + row[0];
            if (image.pitch) sink = sink + row[image.pitch - 1];
        }
        if (image.palette) sink = sink + image.palette[1023];
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = ReadFixture(name);
        ASSERT_FALSE(file.empty());
        for (size_t length = 1; length < file.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "first " << length << " bytes");
            // An exact-size heap copy, so a read one past the end is caught.
            decodeAndTouch(std::vector<uint8_t>(file.begin(), file.begin() + length));
        }
        for (size_t at = 0; at < file.size() && at < 160; ++at) {
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(file[at] ^ 0x80)}) {
                SCOPED_TRACE(testing::Message() << "byte " << at << " = " << int(value));
                std::vector<uint8_t> corrupt = file;
                corrupt[at] = value;
                decodeAndTouch(corrupt);
            }
        }
    }
}
