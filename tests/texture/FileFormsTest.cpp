// tests/texture/FileFormsTest.cpp
// The file and resource forms of texture, cube texture and surface loading: they open their
// source, run the in-memory path on it and return the open's failure without calling it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pixel/PixelRegion.h"
#include "platform/Resources.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/support/SoftDevice.h"
#include "tests/texture/LevelReading.h"
#include "texture/CubeTextureFromFile.h"
#include "texture/SurfaceFromFile.h"
#include "texture/TextureFromFile.h"

namespace {

// The Win32 code 2 wrapped as a failing HRESULT. The literal does not fit a signed 32-bit value,
// so it is cast to compare equal to what the loaders return.
constexpr HRESULT FILE_NOT_FOUND = HRESULT(0x80070002u);

// Squares of 4 by 4 pixels alternate two colours, and the column is mixed into green so that
// neighbouring pixels in a row differ. For (5, 9) the square indices 1 + 2 are odd, giving
// 0x2040E0, and 5 * 8 = 0x28 turns green 0x40 into 0x68: 0x2068E0. In a 16-pixel image the top and
// bottom rows fall in squares of opposite colour, so an upside-down load is caught too.
uint32_t CheckerPixel(uint32_t x, uint32_t y) {  // the pixels of fixtures/Checker.bmp
    uint32_t c = ((x / 4) + (y / 4)) % 2 == 0 ? 0xC03020u : 0x2040E0u;
    return c ^ ((x * 8) << 8);
}

// Each byte becomes one UTF-16 unit with no decoding, which is right just for ASCII. The temporary
// folder's path must therefore be ASCII as well.
std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

class FileForms : public SoftDeviceTest {
protected:
    void SetUp() override {
        SoftDeviceTest::SetUp();
        // The process id and test name keep concurrent runs and different tests from sharing a
        // folder, since TearDown deletes it with its contents.
        folder = std::filesystem::temp_directory_path() /
                 ("tessary-forms-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        SoftDeviceTest::TearDown();
    }
    // The stream is closed by its destructor on return, so the bytes are on file before the caller
    // opens the path. An empty vector still creates the file, with length zero.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = folder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    std::filesystem::path folder;
};

// Compares the colour of all 256 pixels of level 0 and masks off the top byte, which the pattern
// does not define. The ASSERT macros leave this helper at the first mismatch, but the calling test
// carries on.
void ExpectChecker(IDirect3DTexture8* texture) {
    const levels::Level32 level = levels::ReadLevel32(texture, 0);
    ASSERT_EQ(16u, level.width);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(CheckerPixel(x, y), level.At(x, y) & 0xFFFFFF) << x << "," << y;
        }
    }
}

}  // namespace

TEST_F(FileForms, TexturesFromNarrowAndWideFileNames) {
    const std::string path = Write("ship.bmp", Bmp24(16, 16, CheckerPixel));
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, TextureFromFileA(device, path.c_str(), &texture));
    // A full chain from 16 by 16 has sizes 16, 8, 4, 2 and 1.
    EXPECT_EQ(5u, texture->GetLevelCount());
    ExpectChecker(texture);
    texture->Release();

    ImageInfo info;
    const std::u16string wide = Wide(path);
    // Asks for 8 by 8 with a single level, so that the two sizes can be told apart: info must
    // report the file's width of 16 while the texture's level 0 is 8 wide.
    ASSERT_EQ(S_OK,
              TextureFromFileExW(device, wide.c_str(), 8, 8, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                 FILTER_POINT, USE_DEFAULT, 0, &info, nullptr, &texture));
    EXPECT_EQ(16u, info.width);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, texture->GetLevelDesc(0, &desc));
    EXPECT_EQ(8u, desc.Width);
    texture->Release();
}

TEST_F(FileForms, AMissingFileIsReportedWithoutDecodingAnything) {
    const std::string path = (folder / "absent.bmp").string();
    ImageInfo info;
    // Fills the struct with a known byte, so that an untouched width reads back as 0xABABABAB
    // below.
    std::memset(&info, 0xAB, sizeof info);
    // A marker address that is compared but not dereferenced. Unlike null, it also reveals a
    // loader that clears the pointer on failure.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x99));
    EXPECT_EQ(FILE_NOT_FOUND, TextureFromFileA(device, path.c_str(), &texture));
    EXPECT_EQ(FILE_NOT_FOUND, TextureFromFileW(device, Wide(path).c_str(), &texture));
    EXPECT_EQ(FILE_NOT_FOUND,
              TextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, 0, D3DPOOL_MANAGED, USE_DEFAULT,
                                 USE_DEFAULT, 0, &info, nullptr, &texture));
    EXPECT_EQ(reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x99)), texture);
    EXPECT_EQ(0xABABABABu, info.width);
    IDirect3DCubeTexture8* cube = nullptr;
    EXPECT_EQ(FILE_NOT_FOUND, CubeTextureFromFileA(device, path.c_str(), &cube));
    EXPECT_EQ(FILE_NOT_FOUND, CubeTextureFromFileW(device, Wide(path).c_str(), &cube));
    EXPECT_EQ(nullptr, cube);
    // A null name is an invalid call, which must stay distinct from the code for a file that does
    // not exist.
    EXPECT_EQ(D3DERR_INVALIDCALL, TextureFromFileA(device, nullptr, &texture));
}

// The file exists, so this failure differs from a missing file. The test accepts any failing code
// and pins down just that the pointer stays null.
TEST_F(FileForms, AnEmptyFileFailsToMapAndNothingIsCreated) {
    const std::string path = Write("empty.bmp", {});
    IDirect3DTexture8* texture = nullptr;
    const HRESULT hr = TextureFromFileA(device, path.c_str(), &texture);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(nullptr, texture);
}

TEST_F(FileForms, CubeTexturesFromFiles) {
    DdsFile dds;
    dds.width = dds.height = 8;
    dds.caps2 = DDS_CUBE_ALL_FACES;
    const std::string path =
        Write("sky.dds", dds.Bytes([](uint32_t face, uint32_t, uint8_t* p, uint32_t n) {
            // Every pixel of a face gets the same opaque colour with face * 40 in blue. The
            // largest, 5 * 40 = 200, still fits the byte, and the six distinct values expose
            // swapped faces.
            for (uint32_t i = 0; i < n; i += 4) {
                const uint32_t c = 0xFF000000u | (face * 40);
                std::memcpy(p + i, &c, 4);
            }
        }));
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(S_OK, CubeTextureFromFileW(device, Wide(path).c_str(), &cube));
    // An edge of 8 gives levels of 8, 4, 2 and 1.
    EXPECT_EQ(4u, cube->GetLevelCount());
    for (UINT face = 0; face < 6; ++face) {
        // Level 3 is a single pixel. Because each face is one flat colour, reducing it to that
        // size must leave the colour unchanged.
        EXPECT_EQ(0xFF000000u | (face * 40), levels::ReadFace32(cube, face, 3).pixels[0]);
    }
    cube->Release();
    // Here the edge is 4 and the level count 1, so the result must have one level instead of a
    // full chain.
    ASSERT_EQ(S_OK, CubeTextureFromFileExA(device, path.c_str(), 4, 1, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_SYSTEMMEM, USE_DEFAULT, USE_DEFAULT, 0, nullptr,
                                           nullptr, &cube));
    EXPECT_EQ(1u, cube->GetLevelCount());
    cube->Release();
}

TEST_F(FileForms, TexturesFromTheModulesBitmapResources) {
    // A null name yields the handle of the running program itself, whose resources the test reads.
    const HMODULE module = GetModuleHandleA(nullptr);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, TextureFromResourceA(device, module, "Checker", &texture));
    ExpectChecker(texture);
    texture->Release();
    // The same picture is reached by integer identifier, passed in place of a string pointer.
    ASSERT_EQ(S_OK, TextureFromResourceW(device, module, MAKEINTRESOURCEW(7), &texture));
    ExpectChecker(texture);
    texture->Release();
    ImageInfo info;
    // The string "#7" is the textual spelling of integer identifier 7. The format checked below is
    // the 24-bit one of the stored bitmap, as D3DFMT_UNKNOWN leaves the texture's own format open.
    ASSERT_EQ(S_OK, TextureFromResourceExA(device, module, "#7", USE_DEFAULT, USE_DEFAULT, 1, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, USE_DEFAULT,
                                           USE_DEFAULT, 0, &info, nullptr, &texture));
    EXPECT_EQ(D3DFMT_R8G8B8, info.format);
    texture->Release();

    // The pointer still holds the released texture's address, so it is cleared to make the null
    // check after the failed load meaningful.
    texture = nullptr;
    const HRESULT hr = TextureFromResourceExW(device, module, u"missing", USE_DEFAULT, USE_DEFAULT,
                                              1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT,
                                              USE_DEFAULT, 0, nullptr, nullptr, &texture);
    EXPECT_EQ(HRESULT(0x80070000u | ERROR_RESOURCE_NAME_NOT_FOUND), hr);
    EXPECT_EQ(nullptr, texture);
}

TEST_F(FileForms, SurfacesFromFilesAndResources) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK,
              device->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture));
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(S_OK, texture->GetSurfaceLevel(0, &surface));
    const std::string path = Write("c.bmp", Bmp24(16, 16, CheckerPixel));
    const HMODULE module = GetModuleHandleA(nullptr);
    // The lambdas capture the surface, path and module by reference, so those must outlive the
    // loop. All four load the same picture into the same surface, which lets one set of checks
    // serve them.
    const struct {
        const char* why;
        std::function<HRESULT(ImageInfo*)> load;
    } cases[] = {
        {"narrow file",
         [&](ImageInfo* i) {
             return SurfaceFromFileA(surface, nullptr, nullptr, path.c_str(), nullptr, USE_DEFAULT,
                                     0, i);
         }},
        {"wide file",
         [&](ImageInfo* i) {
             // The temporary wide string lives until the full call expression ends, so its pointer
             // is valid throughout the load.
             return SurfaceFromFileW(surface, nullptr, nullptr, Wide(path).c_str(), nullptr,
                                     USE_DEFAULT, 0, i);
         }},
        {"narrow resource",
         [&](ImageInfo* i) {
             // The lower-case spelling finds the resource that the texture test calls "Checker",
             // so the lookup must ignore case.
             return SurfaceFromResourceA(surface, nullptr, nullptr, module, "checker", nullptr,
                                         USE_DEFAULT, 0, i);
         }},
        {"wide resource",
         [&](ImageInfo* i) {
             return SurfaceFromResourceW(surface, nullptr, nullptr, module, MAKEINTRESOURCEW(7),
                                         nullptr, USE_DEFAULT, 0, i);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        D3DLOCKED_RECT locked;
        // Blanks the surface before each case, since the previous one left the expected picture
        // there and a load that wrote nothing would pass. A row is 16 pixels of 4 bytes, 64 in
        // all, but rows are stepped by Pitch, which may be larger.
        ASSERT_EQ(S_OK, surface->LockRect(&locked, nullptr, 0));
        for (UINT y = 0; y < 16; ++y)
            std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0, 64);
        surface->UnlockRect();
        ImageInfo info = {};
        ASSERT_EQ(S_OK, c.load(&info));
        EXPECT_EQ(16u, info.width);
        const levels::Level32 l = levels::ReadSurface32(surface);
        // Neither expected colour is zero, so a surface still blank fails: (5, 9) is 0x2068E0 and
        // the far corner (15, 15) is 0xC04820.
        EXPECT_EQ(CheckerPixel(5, 9), l.At(5, 9) & 0xFFFFFF);
        EXPECT_EQ(CheckerPixel(15, 15), l.At(15, 15) & 0xFFFFFF);
    }
    const std::string absent = (folder / "none.bmp").string();
    EXPECT_EQ(FILE_NOT_FOUND, SurfaceFromFileA(surface, nullptr, nullptr, absent.c_str(), nullptr,
                                               USE_DEFAULT, 0, nullptr));
    EXPECT_TRUE(FAILED(SurfaceFromResourceA(surface, nullptr, nullptr, module, "none", nullptr,
                                            USE_DEFAULT, 0, nullptr)));
    // The path names a good file here, so the null surface alone must cause the refusal.
    EXPECT_EQ(D3DERR_INVALIDCALL, SurfaceFromFileA(nullptr, nullptr, nullptr, path.c_str(), nullptr,
                                                   USE_DEFAULT, 0, nullptr));
    surface->Release();
    texture->Release();
}
