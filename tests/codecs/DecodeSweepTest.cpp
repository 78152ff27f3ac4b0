// tests/codecs/DecodeSweepTest.cpp
// Allocation sweeps through the whole decoder chain, one real file per format and variant: a
// failed allocation in the decoder that owns the file ends the call in IMGERR_INVALIDDATA with
// the record empty and the info untouched (or, when a later decoder takes the same bytes, in a
// complete record), never in a crash or a leak.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/image/DecodedImage.h"
#include "tests/codecs/ImageBuilders.h"
#include "tests/support/FailingAllocator.h"

namespace {

std::vector<uint8_t> ReadFixture(const std::string& path) {
    const std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.rfind('/')) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A 4 x 4 A8R8G8B8 cube map of three levels: six faces of three nodes each.
std::vector<uint8_t> CubeDds() {
    std::vector<uint8_t> file;
    const uint32_t header[] = {0x20534444, 124,  0x21007,     4,        4,      0, 0,  3,
                               0,          0,    0,           0,        0,      0, 0,  0,
                               0,          0,    0,           32,       0x41,   0, 32, 0xFF0000,
                               0xFF00,     0xFF, 0xFF000000u, 0x401008, 0xFE00, 0, 0,  0};
    for (uint32_t v : header) PutU32(&file, v);
    file.resize(file.size() + 6 * (64 + 16 + 4), 0x5A);
    return file;
}

uint32_t Nodes(const DecodedImage* head) {
    uint32_t count = 0;
    for (const DecodedImage* face = head; face; face = face->nextFace)
        for (const DecodedImage* level = face; level; level = level->nextLevel) ++count;
    return count;
}

}  // namespace

TEST(DecodeSweep, EveryFormatFailsCleanlyAtEveryAllocation) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        D3DFORMAT format;
        uint64_t fewestFailures;  // allocations the owning decoder is known to make
    };
    const Case cases[] = {
        {"BMP 24-bit", ReadFixture("data/magick-24bit.bmp"), D3DFMT_R8G8B8, 1},
        {"BMP 8-bit RLE", ReadFixture("data/magick-8bit-rle.bmp"), D3DFMT_P8, 2},
        {"BMP 4-bit", ReadFixture("data/netpbm-4bit.bmp"), D3DFMT_P8, 2},
        {"DIB 1-bit",
         BmpBuilder()
             .Bits(1)
             .ColorsUsed(2)
             .Table({1, 2})
             .Pixels({0x40, 0, 0, 0, 0x80, 0, 0, 0})
             .Dib(),
         D3DFMT_P8, 2},
        {"TGA 24-bit RLE", ReadFixture("data/netpbm-24bit-rle.tga"), D3DFMT_R8G8B8, 1},
        {"TGA colour-mapped RLE", ReadFixture("data/netpbm-cmap-rle.tga"), D3DFMT_P8, 2},
        {"PPM P3", ReadFixture("data/magick-p3.ppm"), D3DFMT_X8R8G8B8, 1},
        {"PPM P6", ReadFixture("data/magick-p6.ppm"), D3DFMT_X8R8G8B8, 1},
        {"DDS cube with levels", CubeDds(), D3DFMT_A8R8G8B8, 17},
        {"JPEG colour", ReadFixture("fixtures/magick-colour.jpg"), D3DFMT_X8R8G8B8, 1},
        {"JPEG progressive", ReadFixture("fixtures/magick-progressive.jpg"), D3DFMT_X8R8G8B8, 1},
        {"PNG palette", ReadFixture("fixtures/netpbm-palette.png"), D3DFMT_P8, 2},
        {"PNG interlaced", ReadFixture("fixtures/netpbm-rgb-interlaced.png"), D3DFMT_X8R8G8B8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        DecodedImage reference;
        ImageInfo referenceInfo;
        ASSERT_EQ(S_OK,
                  DecodeImage(&reference, c.file.data(), uint32_t(c.file.size()), &referenceInfo));
        EXPECT_EQ(c.format, reference.format);

        const uint64_t failedRuns = testing_alloc::SweepAllocationFailures(
            [&] {
                DecodedImage image;
                ImageInfo info;
                std::memset(&info, 0xAB, sizeof info);
                const HRESULT hr =
                    DecodeImage(&image, c.file.data(), uint32_t(c.file.size()), &info);
                bool asReference = false;
                if (hr == S_OK) {
                    asReference =
                        image.format == reference.format &&
                        std::memcmp(&image.rect, &reference.rect, sizeof image.rect) == 0 &&
                        Nodes(&image) == Nodes(&reference) &&
                        std::memcmp(&info, &referenceInfo, sizeof info) == 0;
                } else {
                    EXPECT_EQ(IMGERR_INVALIDDATA, hr);
                    EXPECT_EQ(nullptr, image.pixels);
                    EXPECT_EQ(nullptr, image.palette);
                    EXPECT_EQ(nullptr, image.nextLevel);
                    EXPECT_EQ(nullptr, image.nextFace);
                    EXPECT_EQ(0xABABABABu, info.width) << "info written on failure";
                }
                return std::make_pair(hr, asReference);
            },
            [&](std::pair<HRESULT, bool> result, uint64_t failedAt) {
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, result.first);
                    EXPECT_TRUE(result.second) << "the clean run decodes as before";
                }
            });
        EXPECT_GE(failedRuns, c.fewestFailures);
    }
}
