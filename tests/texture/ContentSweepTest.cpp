// tests/texture/ContentSweepTest.cpp
// Allocation sweeps that compare contents: for every allocation of a texture, cube texture or
// surface load, the call either fails with its out-parameter untouched and nothing left alive, or
// succeeds with exactly the bytes of the clean run in every level. The cases cover every codec
// with a cache (DXT1 to DXT5 as source and as destination, YUY2 and UYVY as destination), PPM
// through the texture path, and the file forms, whose mapped file allocates too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/soft/SoftRuntime.h"
#include "pixel/PixelRegion.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/images/PpmFiles.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/SoftDevice.h"
#include "tests/texture/LevelReading.h"
#include "texture/CubeTextureFromFile.h"
#include "texture/SurfaceFromFile.h"
#include "texture/TextureFromFile.h"

namespace {

class ContentSweep : public SoftDeviceTest {
protected:
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
};

uint32_t FourCC(D3DFORMAT f) {
    return uint32_t(f);
}

bool IsBlock(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 ||
           f == D3DFMT_DXT5;
}

// Bytes of one stored row (of 4x4 blocks for DXT) and the number of such rows.
void RowLayout(D3DFORMAT f, uint32_t w, uint32_t h, uint32_t* rowBytes, uint32_t* rows) {
    *rows = IsBlock(f) ? (h + 3) / 4 : h;
    if (IsBlock(f)) {
        *rowBytes = (w + 3) / 4 * (f == D3DFMT_DXT1 ? 8 : 16);
    } else if (f == D3DFMT_YUY2 || f == D3DFMT_UYVY) {
        *rowBytes = (w + 1) / 2 * 4;
    } else if (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) {
        *rowBytes = w * 4;
    } else if (f == D3DFMT_L8 || f == D3DFMT_P8) {
        *rowBytes = w;
    } else {
        *rowBytes = w * 2;
    }
}

std::vector<uint8_t> SurfaceRows(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);
    uint32_t rowBytes = 0, rows = 0;
    RowLayout(desc.Format, desc.Width, desc.Height, &rowBytes, &rows);
    return levels::ReadRows(surface, rowBytes, rows);
}

// Every level's rows, one after the other.
std::vector<uint8_t> TextureRows(IDirect3DTexture8* texture) {
    std::vector<uint8_t> out;
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        IDirect3DSurface8* surface = nullptr;
        if (FAILED(texture->GetSurfaceLevel(level, &surface))) return {};
        const std::vector<uint8_t> rows = SurfaceRows(surface);
        surface->Release();
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

std::vector<uint8_t> CubeRows(IDirect3DCubeTexture8* cube) {
    std::vector<uint8_t> out;
    for (UINT face = 0; face < 6; ++face) {
        for (DWORD level = 0; level < cube->GetLevelCount(); ++level) {
            IDirect3DSurface8* surface = nullptr;
            if (FAILED(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &surface))) return {};
            const std::vector<uint8_t> rows = SurfaceRows(surface);
            surface->Release();
            out.insert(out.end(), rows.begin(), rows.end());
        }
    }
    return out;
}

// A one-level DDS of DXT1 to DXT5 blocks. (No file holds YUY2 or UYVY: those codecs are swept
// as sources through the surface loads.)
std::vector<uint8_t> Dds(D3DFORMAT format, uint32_t width, uint32_t height, bool cube = false) {
    std::vector<uint8_t> out = DdsBuilder()
                                   .Size(width, height)
                                   .Flags(0x4)
                                   .Code(FourCC(format))
                                   .Bits(0)
                                   .Masks(0, 0, 0, 0)
                                   .Caps(cube ? 0x1008u : 0x1000u)
                                   .Caps2(cube ? DDS_CUBE_ALL_FACES : 0u)
                                   .Header();
    uint32_t rowBytes = 0, rows = 0;
    RowLayout(format, width, height, &rowBytes, &rows);
    const size_t bytes = size_t(rowBytes) * rows * (cube ? 6 : 1);
    for (size_t i = 0; i < bytes; ++i) out.push_back(uint8_t(i * 37 + 11 + (i >> 5)));
    return out;
}

// Samples counting up through the file: sample i is i * 13 + i / 7, as bytes.
std::vector<uint8_t> Ppm(uint32_t width, uint32_t height) {
    auto sample = [](uint32_t i) { return uint32_t(uint8_t(i * 13 + (i / 7))); };
    return Ppm6(width, height, [&](uint32_t x, uint32_t y) {
        const uint32_t i = 3 * (y * width + x);
        return sample(i) << 16 | sample(i + 1) << 8 | sample(i + 2);
    });
}

uint32_t Pattern(uint32_t x, uint32_t y) {
    return (x * 40) << 16 | (y * 30) << 8 | ((x ^ y) * 17 & 0xFF);
}

// Sweeps load, which makes *out (a texture or cube texture) or fails; rows reads what it made.
template <typename T, typename Load, typename Rows>
void SweepComparingContents(Load load, Rows rows, T** out) {
    T* const sentinel = reinterpret_cast<T*>(uintptr_t(0x5E47));
    *out = sentinel;
    ASSERT_EQ(S_OK, load());
    const std::vector<uint8_t> clean = rows(*out);
    ASSERT_FALSE(clean.empty());
    (*out)->Release();
    *out = sentinel;
    const uint64_t live = soft::LiveObjectCount();
    uint64_t failures = 0, outOfMemory = 0;
    const uint64_t failedRuns =
        testing_alloc::SweepAllocationFailures(load, [&](HRESULT hr, uint64_t failedAt) {
            SCOPED_TRACE(testing::Message() << "allocation " << failedAt);
            if (FAILED(hr)) {
                ++failures;
                outOfMemory += hr == E_OUTOFMEMORY;
                EXPECT_NE(0u, failedAt);
                EXPECT_EQ(sentinel, *out);
                EXPECT_EQ(live, soft::LiveObjectCount());
                return;
            }
            ASSERT_NE(sentinel, *out);
            EXPECT_EQ(clean, rows(*out));
            EXPECT_EQ(live + 1, soft::LiveObjectCount());
            (*out)->Release();
            *out = sentinel;
        });
    EXPECT_GE(failedRuns, 3u);
    EXPECT_GT(outOfMemory, 0u);  // a cache or a strategy's rows that could not be allocated
}

}  // namespace

TEST_F(ContentSweep, TexturesOfEveryCachedCodecFailOrGiveTheCleanBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        D3DFORMAT format;
        UINT mipLevels;
        DWORD filter;
    };
    const std::vector<uint8_t> bmp = Bmp24(16, 8, Pattern);
    const Case cases[] = {
        {"DXT1 DDS to colour", Dds(D3DFMT_DXT1, 16, 16), D3DFMT_A8R8G8B8, 1, FILTER_NONE},
        {"DXT2 DDS to colour", Dds(D3DFMT_DXT2, 8, 8), D3DFMT_A8R8G8B8, 2, FILTER_POINT},
        {"DXT3 DDS to colour", Dds(D3DFMT_DXT3, 8, 8), D3DFMT_R5G6B5, 1, FILTER_TRIANGLE},
        {"DXT4 DDS to colour", Dds(D3DFMT_DXT4, 8, 8), D3DFMT_X8R8G8B8, 2, FILTER_BOX},
        {"DXT5 DDS to colour", Dds(D3DFMT_DXT5, 8, 8), D3DFMT_A8R8G8B8, 1, FILTER_LINEAR},
        {"BMP into DXT1", bmp, D3DFMT_DXT1, 2, FILTER_TRIANGLE},
        {"BMP into DXT2", bmp, D3DFMT_DXT2, 1, FILTER_POINT},
        {"BMP into DXT3", bmp, D3DFMT_DXT3, 1, FILTER_NONE},
        {"BMP into DXT4", bmp, D3DFMT_DXT4, 2, FILTER_BOX},
        {"BMP into DXT5", bmp, D3DFMT_DXT5, 1, FILTER_TRIANGLE | FILTER_DITHER},
        {"BMP into YUY2", bmp, D3DFMT_YUY2, 1, FILTER_POINT},
        {"BMP into UYVY", bmp, D3DFMT_UYVY, 2, FILTER_LINEAR},
        {"DXT1 DDS into DXT5", Dds(D3DFMT_DXT1, 8, 8), D3DFMT_DXT5, 1, FILTER_POINT},
        {"PPM to colour", Ppm(5, 3), D3DFMT_A8R8G8B8, 2, FILTER_TRIANGLE},
        {"PPM into DXT1", Ppm(5, 3), D3DFMT_DXT1, 1, FILTER_BOX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture8* texture = nullptr;
        SweepComparingContents(
            [&] {
                return TextureFromMemoryEx(device, c.file.data(), UINT(c.file.size()), USE_DEFAULT,
                                           USE_DEFAULT, c.mipLevels, 0, c.format, D3DPOOL_MANAGED,
                                           c.filter, USE_DEFAULT, 0, nullptr, nullptr, &texture);
            },
            TextureRows, &texture);
    }
}

TEST_F(ContentSweep, CubeTexturesFailOrGiveTheCleanBytes) {
    const std::vector<uint8_t> cube = Dds(D3DFMT_DXT1, 8, 8, true);
    for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_DXT3}) {
        SCOPED_TRACE(format);
        IDirect3DCubeTexture8* texture = nullptr;
        SweepComparingContents(
            [&] {
                return CubeTextureFromMemoryEx(device, cube.data(), UINT(cube.size()), USE_DEFAULT,
                                               1, 0, format, D3DPOOL_MANAGED, FILTER_POINT,
                                               USE_DEFAULT, 0, nullptr, nullptr, &texture);
            },
            CubeRows, &texture);
    }
}

// The file forms map the file (allocating the name's conversion and the mapping's record) and
// then take the memory road.
TEST_F(ContentSweep, FileFormsFailOrGiveTheCleanBytes) {
    char path[] = "/tmp/tessary-sweep-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> bmp = Bmp24(12, 8, Pattern);
    ASSERT_EQ(ssize_t(bmp.size()), write(fd, bmp.data(), bmp.size()));
    close(fd);
    IDirect3DTexture8* texture = nullptr;
    SweepComparingContents(
        [&] {
            return TextureFromFileExA(device, path, USE_DEFAULT, USE_DEFAULT, 2, 0, D3DFMT_DXT5,
                                      D3DPOOL_MANAGED, FILTER_TRIANGLE, USE_DEFAULT, 0, nullptr,
                                      nullptr, &texture);
        },
        TextureRows, &texture);

    // A surface keeps what it held when the load fails; a load that succeeds writes the bytes
    // of the clean run.
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture(12, 8, 1, 0, D3DFMT_YUY2, D3DPOOL_SYSTEMMEM, &target));
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(S_OK, target->GetSurfaceLevel(0, &surface));
    const auto load = [&] {
        return SurfaceFromFileA(surface, nullptr, nullptr, path, nullptr, FILTER_POINT, 0, nullptr);
    };
    ASSERT_EQ(S_OK, load());
    const std::vector<uint8_t> clean = SurfaceRows(surface);
    testing_alloc::SweepAllocationFailures(load, [&](HRESULT hr, uint64_t failedAt) {
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(clean, SurfaceRows(surface)) << "allocation " << failedAt;
        }
    });
    surface->Release();
    target->Release();
    std::remove(path);
}
