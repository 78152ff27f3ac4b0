// tests/texture/TextureSweepTest.cpp
// Allocation sweeps through TextureFromMemoryEx on a device that stores every format, one case
// per road a file takes (levels from the file, generated or resampled levels, block and palette
// targets, default-pool staging): every failed allocation ends in E_OUTOFMEMORY, E_FAIL or
// IMGERR_INVALIDDATA (or in a texture, when a declining strategy was replaced by another), with
// the texture pointer untouched and no runtime object left alive.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/soft/SoftRuntime.h"
#include "pixel/PixelRegion.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SoftDevice.h"
#include "texture/TextureFromFile.h"

namespace {

// A non-null value that is compared but never dereferenced. It tells an untouched pointer apart
// both from one reset to null and from a created texture.
IDirect3DTexture8* const SENTINEL = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x5E47));

class TextureSweep : public SoftDeviceTest {
protected:
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
};

// Builds an 8x8 file whose bytes vary with position, level and face, wrapping at 256: byte 9 of
// level 0, face 0 is 261 - 256 = 5. Four levels make the full chain 8, 4, 2, 1.
std::vector<uint8_t> Dds(uint32_t fourCC, uint32_t levels) {
    DdsFile dds;
    dds.width = 8;
    dds.height = 8;
    dds.levels = levels;
    dds.fourCC = fourCC;
    return dds.Bytes([](uint32_t face, uint32_t level, uint8_t* bytes, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 29 + level * 7 + face);
    });
}

}  // namespace

TEST_F(TextureSweep, EveryRoadFailsCleanlyAtEveryAllocation) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        UINT width, height, mipLevels;
        D3DFORMAT format;
        D3DPOOL pool;
        DWORD filter, mipFilter;
        D3DCOLOR key;
        bool palette;
    };
    // Pixel (0, 0) comes out as 99, which is the colour the keyed case below names with alpha FF.
    const auto pattern = [](uint32_t x, uint32_t y) { return (x * 40) << 16 | (y * 30) << 8 | 99; };
    const Case cases[] = {
        {"BMP into DXT1, levels generated", Bmp24(16, 8, pattern), USE_DEFAULT, USE_DEFAULT,
         USE_DEFAULT, D3DFMT_DXT1, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, false},
        {"BMP resampled, levels resampled with a key", Bmp24(16, 8, pattern), 5, 3, 3,
         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, FILTER_TRIANGLE, FILTER_LINEAR, 0xFF000000u | 99, false},
        {"DDS levels from the file", Dds(0, 4), USE_DEFAULT, USE_DEFAULT, USE_DEFAULT,
         D3DFMT_R5G6B5, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, false},
        {"DXT1 DDS levels and more, default pool", Dds(FourCC("DXT1"), 2), USE_DEFAULT, USE_DEFAULT,
         4, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, FILTER_POINT, FILTER_BOX, 0, false},
        {"PNG palette into P8 with the palette out", ReadFixture("netpbm-palette.png"), USE_DEFAULT,
         USE_DEFAULT, 2, D3DFMT_P8, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, true},
        {"JPEG into the default pool", ReadFixture("magick-grey.jpg"), 16, 16, 2, D3DFMT_L8,
         D3DPOOL_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0, false},
        {"TGA RLE into YUY2", ReadFixture("netpbm-24bit-rle.tga"), 8, 4, 1, D3DFMT_YUY2,
         D3DPOOL_SYSTEMMEM, FILTER_BOX, USE_DEFAULT, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without bytes there is nothing to decode, and the sweep would not take the road the case
        // names.
        ASSERT_FALSE(c.file.empty());
        PALETTEENTRY palette[256];
        IDirect3DTexture8* texture = SENTINEL;
        // Captures by reference, so every run of the sweep writes to the same texture pointer,
        // which has to hold SENTINEL again before the next run.
        const auto load = [&] {
            return TextureFromMemoryEx(device, c.file.data(), UINT(c.file.size()), c.width,
                                       c.height, c.mipLevels, 0, c.format, c.pool, c.filter,
                                       c.mipFilter, c.key, nullptr, c.palette ? palette : nullptr,
                                       &texture);
        };
        // Taken before the first run, so objects the fixture already holds are part of the
        // baseline and do not count as leaks.
        const uint64_t live = soft::LiveObjectCount();
        const uint64_t failedRuns =
            testing_alloc::SweepAllocationFailures(load, [&](HRESULT hr, uint64_t failedAt) {
                if (FAILED(hr)) {
                    // failedAt is 0 for a run in which no allocation was made to fail; such a run
                    // has to succeed.
                    EXPECT_NE(0u, failedAt) << "only a failed allocation may fail the call";
                    EXPECT_TRUE(hr == E_OUTOFMEMORY || hr == E_FAIL || hr == IMGERR_INVALIDDATA)
                        << std::hex << hr << " at allocation " << std::dec << failedAt;
                    EXPECT_EQ(SENTINEL, texture);
                    EXPECT_EQ(live, soft::LiveObjectCount()) << "at allocation " << failedAt;
                } else {
                    // ASSERT_NE returns from the lambda on failure, so RefCount and Release below
                    // are never called on the sentinel.
                    ASSERT_NE(SENTINEL, texture);
                    // The texture is the one object a successful load may leave behind, and the
                    // caller holds its sole reference. The Release below thus brings the count
                    // back to the baseline that later runs are compared with.
                    EXPECT_EQ(live + 1, soft::LiveObjectCount());
                    EXPECT_EQ(1u, softtest::RefCount(texture));
                    texture->Release();
                    // A run can succeed in the middle of the sweep when another strategy takes
                    // over, so the pointer is reset for the runs that follow.
                    texture = SENTINEL;
                }
            });
        // A sweep that made no allocation fail could pass all the checks above, so a minimum
        // number of failed runs is required.
        EXPECT_GE(failedRuns, 3u);  // at least the decoder's buffer and the two codecs
    }
}
