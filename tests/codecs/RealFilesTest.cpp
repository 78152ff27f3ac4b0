// tests/codecs/RealFilesTest.cpp
// Files written by independent encoders (ImageMagick and netpbm; fixtures/make-fixtures.sh makes
// them, fixtures/expected.txt says what each holds) decode through the chain to the pixels of
// their common source, and every truncated or corrupted variant of them decodes cleanly or is
// refused, never read out of bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "codecs/image/DecodedImage.h"
#include "tests/support/Fixtures.h"

namespace {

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

// The fuzz runs seed from every image in the folder, so none may lack the row that says what it
// holds, and no row may name a file that is gone.
TEST(RealFiles, EveryImageOfTheFixtureFolderHasOneRowOfTheTable) {
    std::set<std::string> files, rows;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureFolder())) {
        const std::string name = entry.path().filename().string();
        if (name != "expected.txt" && name != "make-fixtures.sh") files.insert(name);
    }
    for (const Fixture& f : Fixtures()) EXPECT_TRUE(rows.insert(f.file).second) << f.file;
    EXPECT_EQ(files, rows);
}

TEST(RealFiles, IndependentEncodersDecodeToTheirSource) {
    const std::vector<Fixture> cases = FixturesOf({"bmp", "tga", "ppm"});
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> file = ReadFixture(c.file);
        ASSERT_FALSE(file.empty());
        DecodedImage image;
        ImageInfo info;
        ASSERT_EQ(S_OK, DecodeImage(&image, file.data(), uint32_t(file.size()), &info));
        EXPECT_EQ(c.format, info.format);
        EXPECT_EQ(c.width, info.width);
        EXPECT_EQ(c.height, info.height);
        EXPECT_EQ(1u, info.mipLevels);
        EXPECT_EQ(c.inPlace ? 0u : 1u, image.ownsPixels);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(c.SourcePixel(x, y), Rgb(image, x, y)) << "pixel " << x << ", " << y;
    }
}

TEST(RealFiles, TruncatedAndCorruptedVariantsRunClean) {
    // Nothing to compare: the sanitizers watch every read and write, and a success must still
    // describe an image that lies inside its buffer or its input.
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
    for (const Fixture& fixture : FixturesOf({"bmp", "tga", "ppm"})) {
        SCOPED_TRACE(fixture.file);
        const std::vector<uint8_t> file = ReadFixture(fixture.file);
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
