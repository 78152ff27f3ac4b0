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
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/Fixtures.h"

namespace {

// A 4 x 4 A8R8G8B8 cube map of three levels: six faces of three nodes each.
std::vector<uint8_t> CubeDds() {
    std::vector<uint8_t> file = DdsBuilder()
                                    .HeaderFlags(0x21007)
                                    .Levels(3)
                                    .Rgb(0x41, 32, 0xFF00, 0xFF000000u)
                                    .Caps(0x401008)
                                    .Caps2(0xFE00)
                                    .Header();
    // Each face holds 4 x 4, 2 x 2 and 1 x 1 pixels of 4 bytes, that is 64 + 16 + 4 = 84 bytes, so
    // six faces add 504 bytes after the header.
    file.resize(file.size() + 6 * (64 + 16 + 4), 0x5A);
    return file;
}

// Follows nextFace from the head only, and nextLevel from each face. A face's own node is its
// first level, so the cube map above gives 6 * 3 = 18 and a null head gives 0.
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
        // Palette images need at least two, for the indices and the palette. The cube map needs
        // 17: of its 18 nodes the head is the caller's own record, and the other 17 are allocated.
        uint64_t fewestFailures;  // allocations the owning decoder is known to make
    };
    const Case cases[] = {
        {"BMP 24-bit", ReadFixture("magick-24bit.bmp"), D3DFMT_R8G8B8, 1},
        {"BMP 8-bit RLE", ReadFixture("magick-8bit-rle.bmp"), D3DFMT_P8, 2},
        {"BMP 4-bit", ReadFixture("netpbm-4bit.bmp"), D3DFMT_P8, 2},
        {"DIB 1-bit",
         BmpBuilder()
             .Bits(1)
             .ColorsUsed(2)
             .Table({1, 2})
             .Pixels({0x40, 0, 0, 0, 0x80, 0, 0, 0})
             .Dib(),
         D3DFMT_P8, 2},
        {"TGA 24-bit RLE", ReadFixture("netpbm-24bit-rle.tga"), D3DFMT_R8G8B8, 1},
        {"TGA colour-mapped RLE", ReadFixture("netpbm-cmap-rle.tga"), D3DFMT_P8, 2},
        {"PPM P3", ReadFixture("magick-p3.ppm"), D3DFMT_X8R8G8B8, 1},
        {"PPM P6", ReadFixture("magick-p6.ppm"), D3DFMT_X8R8G8B8, 1},
        {"DDS cube with levels", CubeDds(), D3DFMT_A8R8G8B8, 17},
        {"JPEG colour", ReadFixture("magick-colour.jpg"), D3DFMT_X8R8G8B8, 1},
        {"JPEG progressive", ReadFixture("magick-progressive.jpg"), D3DFMT_X8R8G8B8, 1},
        {"PNG palette", ReadFixture("netpbm-palette.png"), D3DFMT_P8, 2},
        {"PNG interlaced", ReadFixture("netpbm-rgb-interlaced.png"), D3DFMT_X8R8G8B8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixture that came back empty stops the test here, before its decode result could be
        // mistaken for a decoder fault.
        ASSERT_FALSE(c.file.empty());
        DecodedImage reference;
        ImageInfo referenceInfo;
        // Decoded before the sweep starts, so no allocation is made to fail. The runs below are
        // measured against this result, hence the assertion that ends the test if it fails.
        ASSERT_EQ(S_OK,
                  DecodeImage(&reference, c.file.data(), uint32_t(c.file.size()), &referenceInfo));
        EXPECT_EQ(c.format, reference.format);

        const uint64_t failedRuns = testing_alloc::SweepAllocationFailures(
            [&] {
                DecodedImage image;
                ImageInfo info;
                // The pattern shows whether a failing run wrote to info. A successful run has to
                // replace all of it, as the whole struct is compared with the reference.
                std::memset(&info, 0xAB, sizeof info);
                const HRESULT hr =
                    DecodeImage(&image, c.file.data(), uint32_t(c.file.size()), &info);
                // Stays false on failure; it has a meaning only together with S_OK.
                bool asReference = false;
                if (hr == S_OK) {
                    // Compares the shape of the result: format, rectangle, number of nodes and
                    // info. Comparing raw bytes works because neither struct has padding.
                    asReference =
                        image.format == reference.format &&
                        std::memcmp(&image.rect, &reference.rect, sizeof image.rect) == 0 &&
                        Nodes(&image) == Nodes(&reference) &&
                        std::memcmp(&info, &referenceInfo, sizeof info) == 0;
                } else {
                    // The record is checked here because it is destroyed when this callback
                    // returns; the second callback receives only the result pair.
                    EXPECT_EQ(IMGERR_INVALIDDATA, hr);
                    EXPECT_EQ(nullptr, image.pixels);
                    EXPECT_EQ(nullptr, image.palette);
                    EXPECT_EQ(nullptr, image.nextLevel);
                    EXPECT_EQ(nullptr, image.nextFace);
                    // Four bytes of 0xAB read as one 32-bit field. Width is the first field of the
                    // info.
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
        // Guards against a sweep that proves nothing: if a decoder's allocations bypassed the
        // failing allocator, too few runs would fail and this would show it. It is a lower bound,
        // so a decoder may allocate more.
        EXPECT_GE(failedRuns, c.fewestFailures);
    }
}
