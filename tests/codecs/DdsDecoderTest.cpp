// tests/codecs/DdsDecoderTest.cpp
// DecodeDds: format selection, level geometry, the face and level tree used in place, and every
// header field or size that must be refused, built by a small file builder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"
#include "tests/images/DdsBuilder.h"
#include "tests/support/FailingAllocator.h"

namespace {

// The nodes that come back point into the bytes of file, so the vector has to outlive the image;
// callers keep it in a local or in the case table rather than passing a temporary whose image is
// used later.
HRESULT Decode(DecodedImage* image, const std::vector<uint8_t>& file) {
    return DecodeDds(image, file.data(), uint32_t(file.size()));
}

}  // namespace

// A block code decides alone, whatever the flags hold: DXT3 passes with 0x41 and DXT4 with 0. For
// RGB rows the lowest flag bit decides whether alpha counts, so green 0x3E0 with alpha 0x8000
// gives X1R5G5B5 under 0x40 and A1R5G5B5 under 0x41.
TEST(DdsDecoder, ChoosesTheFormatByCodeThenByTheRowsInOrder) {
    const struct {
        const char* why;
        DdsBuilder file;
        D3DFORMAT format;
    } cases[] = {
        {"DXT1", DdsBuilder().Block("DXT1"), D3DFMT_DXT1},
        {"DXT2", DdsBuilder().Block("DXT2"), D3DFMT_DXT2},
        {"DXT3 with alpha flags", DdsBuilder().Block("DXT3").Flags(0x41), D3DFMT_DXT3},
        {"DXT4 with no flags", DdsBuilder().Block("DXT4").Flags(0), D3DFMT_DXT4},
        {"DXT5", DdsBuilder().Block("DXT5"), D3DFMT_DXT5},
        {"32-bit with alpha", DdsBuilder().Rgb(0x41, 32, 0xFF00, 0xFF000000u), D3DFMT_A8R8G8B8},
        {"32-bit, alpha mask unread", DdsBuilder().Rgb(0x40, 32, 0xFF00, 0xFF000000u),
         D3DFMT_X8R8G8B8},
        {"565", DdsBuilder().Rgb(0x40, 16, 0x7E0, 0), D3DFMT_R5G6B5},
        {"565 whatever red and blue say",
         DdsBuilder().Rgb(0x40, 16, 0x7E0, 0).RedBlue(0x1234, 0x8765), D3DFMT_R5G6B5},
        {"555", DdsBuilder().Rgb(0x40, 16, 0x3E0, 0x8000), D3DFMT_X1R5G5B5},
        {"1555", DdsBuilder().Rgb(0x41, 16, 0x3E0, 0x8000), D3DFMT_A1R5G5B5},
        {"4444", DdsBuilder().Rgb(0x41, 16, 0xF0, 0xF000), D3DFMT_A4R4G4B4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        const auto file = c.file.Bytes();
        ASSERT_EQ(S_OK, Decode(&image, file));
        EXPECT_EQ(c.format, image.format);
        // Pixel data begins at 128, the 4-byte magic plus the 124-byte header. Comparing pointers
        // instead of contents proves that nothing was copied, which is why ownsPixels must be 0 as
        // well.
        EXPECT_EQ(file.data() + 128, image.pixels);
        EXPECT_EQ(0u, image.ownsPixels);
        EXPECT_EQ(nullptr, image.palette);
        EXPECT_EQ(0u, image.ownsPalette);
        EXPECT_EQ(nullptr, image.nextLevel);
        EXPECT_EQ(nullptr, image.nextFace);
    }
}

// For the DXT formats the pitch is the size of one row of 4 x 4 blocks, at 8 bytes a block for
// DXT1 and 16 for the others. DXT3 at 5 x 9 rounds up to 2 x 3 blocks, so 2 * 16 = 32 and 32 * 3 =
// 96. Uncompressed rows are not padded: 3 pixels at 16 bits take 6 bytes, not 8.
TEST(DdsDecoder, LevelPitchesFollowTheFormat) {
    const struct {
        const char* why;
        DdsBuilder file;
        uint32_t pitch;
        uint32_t bytes;
    } cases[] = {
        {"1 x 1 DXT1 is one block", DdsBuilder().Block("DXT1").Size(1, 1), 8, 8},
        {"6 x 2 DXT5 is two blocks", DdsBuilder().Block("DXT5").Size(6, 2), 32, 32},
        {"5 x 9 DXT3 is 2 x 3 blocks", DdsBuilder().Block("DXT3").Size(5, 9), 32, 96},
        {"3 x 2 at 32 bits", DdsBuilder().Rgb(0x40, 32, 0, 0).Size(3, 2), 12, 24},
        {"3 x 2 at 16 bits", DdsBuilder().Rgb(0x40, 16, 0x7E0, 0).Size(3, 2), 6, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        auto file = c.file.Bytes();
        // Pins the size of the built file first; otherwise the removal of one byte below would not
        // prove that the level's exact end is the limit.
        ASSERT_EQ(128u + c.bytes, file.size());
        ASSERT_EQ(S_OK, Decode(&image, file));
        EXPECT_EQ(c.pitch, image.pitch);
        // Shrinking a vector does not reallocate, so the pointers the first image holds into it
        // stay valid.
        file.pop_back();  // one byte short of the level
        DecodedImage shortImage;
        EXPECT_EQ(E_FAIL, Decode(&shortImage, file));
    }
}

// Halving rounds down but stops at one, so 5 x 3 becomes 2 x 1 and then 1 x 1. At two bytes a
// pixel the levels take 30, 4 and 2 bytes, which puts them at 128, 158 and 162 with no gaps.
TEST(DdsDecoder, LevelsHalveWithOneStayingOne) {
    const auto file = DdsBuilder().Rgb(0x40, 16, 0x7E0, 0).Size(5, 3).Levels(3).Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    const struct {
        int32_t w, h;
        uint32_t pitch, offset;
    } expected[] = {{5, 3, 10, 128}, {2, 1, 4, 158}, {1, 1, 2, 162}};
    const DecodedImage* node = &image;
    for (const auto& level : expected) {
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(D3DFMT_R5G6B5, node->format);
        EXPECT_EQ(0, node->rect.left);
        EXPECT_EQ(0, node->rect.top);
        EXPECT_EQ(level.w, node->rect.right);
        EXPECT_EQ(level.h, node->rect.bottom);
        EXPECT_EQ(level.pitch, node->pitch);
        EXPECT_EQ(file.data() + level.offset, node->pixels);
        EXPECT_EQ(0u, node->ownsPixels);
        EXPECT_EQ(nullptr, node->nextFace);
        node = node->nextLevel;
    }
    // The walk must end here: a fourth node would mean that more levels were linked than the
    // header asked for.
    EXPECT_EQ(nullptr, node);
    EXPECT_EQ(164u, file.size());
}

// The level is two blocks wide, which gives the pitch of 2 * 8 = 16; the 100 extra bytes must not
// turn into a further level.
TEST(DdsDecoder, MipMapCountZeroIsOneLevelAndTrailingBytesAreIgnored) {
    const auto file = DdsBuilder().Block("DXT1").Size(8, 8).Levels(0).Extra(100).Bytes();
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    EXPECT_EQ(nullptr, image.nextLevel);
    EXPECT_EQ(16u, image.pitch);
}

// The face bits are 0xFC00, one for each of six faces. A 64 x 64 DXT1 face is 16 x 16 blocks of 8
// bytes, 2048, followed by 512 and 128, so 2688 a face and 6 * 2688 + 128 = 16256 in the file.
TEST(DdsDecoder, CubeMapIsATreeOfFacesAndLevelsInPlace) {
    const auto file = DdsBuilder().Block("DXT1").Size(64, 64).Levels(3).Caps2(0xFE00).Bytes();
    ASSERT_EQ(16256u, file.size());
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    const uint32_t levelBytes[] = {2048, 512, 128};
    const uint32_t pitches[] = {128, 64, 32};
    // Runs on across faces without a reset, because the file stores all levels of one face before
    // the next face begins.
    uint32_t offset = 128;
    const DecodedImage* face = &image;
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        ASSERT_NE(nullptr, face);
        const DecodedImage* node = face;
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(nullptr, node);
            EXPECT_EQ(D3DFMT_DXT1, node->format);
            EXPECT_EQ(file.data() + offset, node->pixels);
            EXPECT_EQ(pitches[i], node->pitch);
            EXPECT_EQ(64 >> i, node->rect.right);
            EXPECT_EQ(64 >> i, node->rect.bottom);
            EXPECT_EQ(0u, node->ownsPixels);
            // Faces are joined only at their top level; a smaller level of another face is reached
            // by going to that face first and then down.
            if (i > 0) {
                EXPECT_EQ(nullptr, node->nextFace);
            }
            offset += levelBytes[i];
            node = node->nextLevel;
        }
        EXPECT_EQ(nullptr, node);
        face = face->nextFace;
    }
    EXPECT_EQ(nullptr, face);
    EXPECT_EQ(16256u, offset);

    // The same bytes through the general entry point, which also fills info. mipLevels counts the
    // levels of one face, so it is 3 and not 18.
    DecodedImage chained;
    ImageInfo info;
    ASSERT_EQ(S_OK, DecodeImage(&chained, file.data(), uint32_t(file.size()), &info));
    EXPECT_EQ(64u, info.width);
    EXPECT_EQ(64u, info.height);
    EXPECT_EQ(1u, info.depth);
    EXPECT_EQ(3u, info.mipLevels);
    EXPECT_EQ(D3DFMT_DXT1, info.format);
}

TEST(DdsDecoder, RefusesEveryBadHeaderAndShortFile) {
    const auto good = DdsBuilder().Block("DXT1").Size(8, 8).Levels(4).Bytes();
    std::vector<uint8_t> truncatedHeader(good.begin(), good.begin() + 127);
    std::vector<uint8_t> magicOnly(good.begin(), good.begin() + 3);
    // Several sizes are picked so that 32-bit arithmetic would wrap to something 64 bytes could
    // satisfy. 0x40000000 * 4 is 2^32, which wraps to 0, and 0xFFFFFFFF + 3 wraps to 2, which is 0
    // blocks. A 0x8000 x 0x2000 face at 32 bits is 2^30 bytes and fits, but six of them do not.
    const struct {
        const char* why;
        std::vector<uint8_t> file;
    } cases[] = {
        {"shorter than the magic", magicOnly},
        {"one byte short of the header", truncatedHeader},
        {"wrong magic", DdsBuilder().Magic(FourCC("DDS!")).Bytes()},
        {"one byte short of the last level",
         DdsBuilder().Block("DXT1").Size(8, 8).Levels(4).Extra(-1).Bytes()},
        {"one byte short of the last face",
         DdsBuilder().Rgb(0x40, 32, 0, 0).Size(4, 4).Caps2(0xFC00).Extra(-1).Bytes()},
        {"only +X and -X faces", DdsBuilder().Caps2(0x0C00).DataBytes(6 * 64).Bytes()},
        {"five of six faces", DdsBuilder().Caps2(0x7C00).DataBytes(6 * 64).Bytes()},
        {"24-bit RGB", DdsBuilder().Rgb(0x40, 24, 0xFF00, 0).Bytes()},
        {"32-bit alpha flags, other alpha mask", DdsBuilder().Rgb(0x41, 32, 0xFF00, 0xFF).Bytes()},
        {"flags with a luminance bit", DdsBuilder().Rgb(0x60, 32, 0xFF00, 0).Bytes()},
        {"16-bit, unknown green mask", DdsBuilder().Rgb(0x40, 16, 0xF0, 0).Bytes()},
        {"16-bit alpha, unknown alpha mask", DdsBuilder().Rgb(0x41, 16, 0x3E0, 0xC000).Bytes()},
        {"unknown four-character code", DdsBuilder().Block("DXT6").Flags(4).Bytes()},
        {"width 0", DdsBuilder().Size(0, 4).DataBytes(64).Bytes()},
        {"height 0", DdsBuilder().Size(4, 0).DataBytes(64).Bytes()},
        {"level bytes overflow 32 bits",
         DdsBuilder().Rgb(0x40, 32, 0, 0).Size(0x10000, 0x10000).DataBytes(64).Bytes()},
        {"pitch overflows 32 bits",
         DdsBuilder().Rgb(0x40, 32, 0, 0).Size(0x40000000, 1).DataBytes(64).Bytes()},
        {"DXT block rounding wraps near 2^32",
         DdsBuilder().Block("DXT1").Size(0xFFFFFFFFu, 0xFFFFFFFFu).DataBytes(64).Bytes()},
        {"face bytes overflow 32 bits",
         DdsBuilder().Rgb(0x40, 32, 0, 0).Size(0x8000, 0x2000).Caps2(0xFC00).DataBytes(64).Bytes()},
        {"width past the signed rect",
         DdsBuilder().Block("DXT1").Size(0x80000000u, 1).DataBytes(64).Bytes()},
        {"more levels than the full chain",
         DdsBuilder().Block("DXT1").Size(8, 2).Levels(5).Bytes()},
        {"a huge level count", DdsBuilder()
                                   .Rgb(0x40, 16, 0x7E0, 0)
                                   .Size(1, 1)
                                   .Levels(0xFFFFFFFFu)
                                   .DataBytes(100)
                                   .Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        // Armed after SCOPED_TRACE and the image exist, so that only allocations from the decode
        // onwards are counted. The threshold is far too high to be reached, so no allocation
        // fails.
        testing_alloc::FailNthAllocation(uint64_t(1) << 40);  // count only
        EXPECT_EQ(E_FAIL, Decode(&image, c.file));
        EXPECT_EQ(0u, testing_alloc::AllocationsSinceArmed());  // refused before any node
        testing_alloc::Disarm();
        EXPECT_EQ(nullptr, image.nextLevel);
        EXPECT_EQ(nullptr, image.nextFace);
    }
}

TEST(DdsDecoder, AcceptsTheFullChainOfAFlatImage) {
    // 8 x 2 has levels 8 x 2, 4 x 1, 2 x 1, 1 x 1: the last accepted count, beside the refused 5.
    const auto file = DdsBuilder().Block("DXT1").Size(8, 2).Levels(4).Bytes();
    // The top level is two blocks, 16 bytes; each smaller level still needs a whole block of 8,
    // even at 1 x 1.
    ASSERT_EQ(128u + 16 + 8 + 8 + 8, file.size());
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    uint32_t count = 0;
    const DecodedImage* last = nullptr;
    for (const DecodedImage* node = &image; node; node = node->nextLevel) {
        // Kept because node is null once the loop ends; the checks below need the smallest level,
        // which starts after 16 + 8 + 8 = 32 bytes of data.
        last = node;
        ++count;
    }
    EXPECT_EQ(4u, count);
    EXPECT_EQ(1, last->rect.right);
    EXPECT_EQ(1, last->rect.bottom);
    EXPECT_EQ(file.data() + 128 + 32, last->pixels);
}

TEST(DdsDecoder, EveryNodeAllocationFailureIsOutOfMemoryAndLeavesNoLeak) {
    const auto file =
        DdsBuilder().Rgb(0x41, 16, 0x3E0, 0x8000).Size(4, 4).Levels(3).Caps2(0xFC00).Bytes();
    // The file is built outside the callback, so the sweep meets only the decoder's allocations. A
    // failedAt of 0 marks the run in which nothing failed, and that one must succeed.
    const uint64_t failures = testing_alloc::SweepAllocationFailures(
        [&] {
            // Local to the callback, so each run starts with an unlinked head and a partly built
            // tree is destroyed before the run returns.
            DecodedImage image;
            return Decode(&image, file);  // the destructor frees whatever was linked
        },
        [](HRESULT hr, uint64_t failedAt) {
            EXPECT_EQ(failedAt ? E_OUTOFMEMORY : S_OK, hr) << "allocation " << failedAt;
        });
    // Six faces of three levels are 18 nodes, and the head is the caller's, which leaves 17. The
    // exact count also shows that the decoder allocates once per node and for nothing else.
    EXPECT_EQ(6u * 3 - 1, failures);  // every node but the caller's head
}
