// tests/texture/TextureFromMemoryTest.cpp
// TextureFromMemoryEx on the software device: argument checks, the format, size and filter
// defaults, palettes and colour keys, levels from the file and by filtering, the default pool's
// staging texture, and every failure path leaving nothing alive and the caller's pointer alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixel/PixelRegion.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceLoad.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/SoftDevice.h"
#include "tests/texture/LevelReading.h"
#include "texture/TextureFromFile.h"

namespace {

// Drives TextureFromMemoryEx with small BMP and DDS images built in memory and reads the levels
// back for exact comparison. The Load helper carries the default arguments, so a test names just
// what it changes. Where pixels can't show which route was taken, the software device's call
// counters do. Failure tests start the output pointer at SENTINEL, which is never dereferenced,
// and compare live object counts around injected device and allocation faults. Textures from
// successful calls are released by hand, because the fixture's TearDown checks for leftovers.
IDirect3DTexture8* const SENTINEL = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x5A5A));

// 0xRRGGBB varying in every channel, never black.
uint32_t Pattern(uint32_t x, uint32_t y) {
    // The blue byte always has its top bit set, so the opaque black colour key can't match a
    // pattern pixel. Pattern(1, 2) has red 59, green 147 and blue 30 | 0x80 = 158, giving
    // 0x3B939E.
    return (((x * 37 + y * 11) & 0xFF) << 16) | (((x * 5 + y * 71) & 0xFF) << 8) |
           (((x * 3 + y * 13 + 1) & 0x7F) | 0x80);
}

std::vector<uint8_t> PatternBmp(uint32_t w, uint32_t h) {
    return Bmp24(w, h, Pattern);
}

// Colours of the 8-bit images: entry i is 0x(i)(255-i)(i*3); entry 0 is black.
std::vector<uint32_t> Colours() {
    std::vector<uint32_t> c(256);
    // The blue part wraps to a byte: entry 3 is 0x03FC09, while entry 100 has blue 300 & 0xFF =
    // 44.
    for (uint32_t i = 0; i < 256; ++i) c[i] = (i << 16) | ((255 - i) << 8) | ((i * 3) & 0xFF);
    // The formula alone would make entry 0 pure green. The colour key tests need a black entry
    // that the image really uses.
    c[0] = 0;
    return c;
}

// Uses palette entries 0 to 4 only, in a pattern that shifts from row to row. Pixel (2, 1) has
// index 10 % 5 = 0 and is therefore black.
std::vector<uint8_t> PalettedBmp() {
    return Bmp8(8, 8, Colours(), [](uint32_t x, uint32_t y) { return uint8_t((x + y * 8) % 5); });
}

class TextureFromMemoryTest : public SoftDeviceTest {
protected:
    // Usage is fixed at 0 here, so a test that needs a usage flag has to call TextureFromMemoryEx
    // itself. A key of 0 means that no colour is keyed.
    HRESULT Load(const std::vector<uint8_t>& file, IDirect3DTexture8** texture,
                 UINT width = USE_DEFAULT, UINT height = USE_DEFAULT, UINT mipLevels = USE_DEFAULT,
                 D3DFORMAT format = D3DFMT_UNKNOWN, D3DPOOL pool = D3DPOOL_MANAGED,
                 DWORD filter = USE_DEFAULT, DWORD mipFilter = USE_DEFAULT, D3DCOLOR key = 0,
                 ImageInfo* info = nullptr, PALETTEENTRY* palette = nullptr) {
        return TextureFromMemoryEx(device, file.data(), UINT(file.size()), width, height, mipLevels,
                                   0, format, pool, filter, mipFilter, key, info, palette, texture);
    }
};

class AllFormatsTextureTest : public TextureFromMemoryTest {
protected:
    // The palette tests need a device that can store P8. The base fixture's profile stays in force
    // for the other tests.
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
};

D3DSURFACE_DESC LevelDesc(IDirect3DTexture8* texture, UINT level) {
    // Zeroed first, so a failed call gives the caller's checks a plain zero description instead of
    // stray memory.
    D3DSURFACE_DESC desc = {};
    EXPECT_EQ(S_OK, texture->GetLevelDesc(level, &desc));
    return desc;
}

}  // namespace

// Each row spoils one argument and leaves the rest valid, so the refusal can be traced to that
// argument.
TEST_F(TextureFromMemoryTest, ArgumentErrorsLeaveEverythingUntouched) {
    const std::vector<uint8_t> file = PatternBmp(4, 4);
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    IDirect3DTexture8* texture = SENTINEL;
    const struct {
        const char* why;
        IDirect3DDevice8* device;
        const void* data;
        UINT size;
        IDirect3DTexture8** out;
    } cases[] = {
        {"no device", nullptr, file.data(), UINT(file.size()), &texture},
        {"no data", device, nullptr, UINT(file.size()), &texture},
        {"size 0", device, file.data(), 0, &texture},
        {"no texture pointer", device, file.data(), UINT(file.size()), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  TextureFromMemoryEx(c.device, c.data, c.size, USE_DEFAULT, USE_DEFAULT,
                                      USE_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT,
                                      USE_DEFAULT, 0, &info, nullptr, c.out));
        EXPECT_EQ(SENTINEL, texture);
        // Argument checks come before decoding, so even info must keep its fill. Failures after
        // decoding behave differently and have their own test.
        EXPECT_EQ(0xABABABABu, info.width);
    }
    // The short form must refuse a zero size too.
    EXPECT_EQ(D3DERR_INVALIDCALL, TextureFromMemory(device, file.data(), 0, &texture));
}

// Sixty-four zero bytes match no image signature, so the call fails in decoding, before info or
// the palette is written.
TEST_F(TextureFromMemoryTest, UndecodableDataIsInvalidDataWithInfoAndPaletteUntouched) {
    const std::vector<uint8_t> junk(64, 0x00);
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    PALETTEENTRY palette[256];
    std::memset(palette, 0xCD, sizeof palette);
    IDirect3DTexture8* texture = SENTINEL;
    EXPECT_EQ(IMGERR_INVALIDDATA,
              Load(junk, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                   D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, &info, palette));
    EXPECT_EQ(SENTINEL, texture);
    EXPECT_EQ(0xABABABABu, info.format);
    EXPECT_EQ(0xCD, palette[17].peGreen);
}

TEST_F(TextureFromMemoryTest, A24BitBitmapWithDefaultsBecomesX8R8G8B8WithEveryLevel) {
    const std::vector<uint8_t> file = PatternBmp(256, 256);
    IDirect3DTexture8* texture = nullptr;
    ImageInfo info;
    ASSERT_EQ(S_OK, Load(file, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                         D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, &info));
    EXPECT_EQ(256u, info.width);
    EXPECT_EQ(256u, info.height);
    EXPECT_EQ(1u, info.depth);
    EXPECT_EQ(1u, info.mipLevels);
    EXPECT_EQ(D3DFMT_R8G8B8, info.format);
    // The sizes 256, 128 and so on down to 1 make nine levels. The check is fatal because the
    // loops below rely on the count.
    ASSERT_EQ(9u, texture->GetLevelCount());
    EXPECT_EQ(D3DFMT_X8R8G8B8, LevelDesc(texture, 0).Format);

    // Level 0 is the image itself (same size: converted, not resampled); each further level is
    // the rounded 2x2 mean of the one above, by the box filter's integer averager.
    levels::Level32 above = levels::ReadLevel32(texture, 0);
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            // The top byte of X8R8G8B8 carries no meaning, so it is masked off before comparing.
            ASSERT_EQ(Pattern(x, y), above.At(x, y) & 0xFFFFFF) << x << "," << y;
        }
    }
    for (UINT level = 1; level < 9; ++level) {
        SCOPED_TRACE(level);
        const levels::Level32 here = levels::ReadLevel32(texture, level);
        ASSERT_EQ(above.width / 2, here.width);
        for (UINT y = 0; y < here.height; ++y) {
            for (UINT x = 0; x < here.width; ++x) {
                // Mean4 adds 2 before dividing by 4: channel values 1, 1, 2 and 2 sum to 6 and
                // give 8 >> 2 = 2.
                const uint32_t mean =
                    levels::Mean4(above.At(2 * x, 2 * y), above.At(2 * x + 1, 2 * y),
                                  above.At(2 * x, 2 * y + 1), above.At(2 * x + 1, 2 * y + 1));
                ASSERT_EQ(mean & 0xFFFFFF, here.At(x, y) & 0xFFFFFF) << x << "," << y;
            }
        }
        // The next level is checked against the texels actually stored here, so rounding builds up
        // in the test just as it does in the generator.
        above = here;
    }
    texture->Release();
}

TEST_F(TextureFromMemoryTest, AColourKeyOnA24BitBitmapGivesA8R8G8B8WithBlackTransparent) {
    // Every third diagonal is black and the rest can't be, so the key has clear matches and clear
    // misses.
    const std::vector<uint8_t> file =
        Bmp24(8, 8, [](uint32_t x, uint32_t y) { return (x + y) % 3 == 0 ? 0 : Pattern(x, y); });
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, Load(file, &texture, USE_DEFAULT, USE_DEFAULT, 1, D3DFMT_UNKNOWN,
                         D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0xFF000000u));
    const levels::Level32 level = levels::ReadLevel32(texture, 0);
    EXPECT_EQ(D3DFMT_A8R8G8B8, level.format);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // A keyed pixel loses its alpha as well as its colour. Pixel (1, 2) sums to 3 and
            // expects 0; pixel (1, 1) expects 0xFF304C91.
            const uint32_t expected = (x + y) % 3 == 0 ? 0u : 0xFF000000u | Pattern(x, y);
            EXPECT_EQ(expected, level.At(x, y)) << x << "," << y;
        }
    }
    texture->Release();
}

TEST_F(TextureFromMemoryTest, PalettedBitmapsWithoutAPaletteOutBecomeX8R8G8B8) {
    const std::vector<uint32_t> colours = Colours();
    // Runs with and without a key and expects the same picture, since black pixels stay black in a
    // format without alpha.
    for (D3DCOLOR key : {0u, 0xFF000000u}) {
        SCOPED_TRACE(key);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(S_OK, Load(PalettedBmp(), &texture, USE_DEFAULT, USE_DEFAULT, 1, D3DFMT_UNKNOWN,
                             D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, key));
        const levels::Level32 level = levels::ReadLevel32(texture, 0);
        // The choice looks at the image's palette before keying: keyed pixels end up black.
        EXPECT_EQ(D3DFMT_X8R8G8B8, level.format);
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                // The expected colour is looked up with the same index formula that PalettedBmp
                // used.
                EXPECT_EQ(colours[(x + y * 8) % 5], level.At(x, y) & 0xFFFFFF) << x << "," << y;
            }
        }
        texture->Release();
    }
}

TEST_F(AllFormatsTextureTest, APaletteOutKeepsP8AndCarriesTheKeyedEntries) {
    PALETTEENTRY palette[256];
    std::memset(palette, 0xCD, sizeof palette);
    ImageInfo info;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, Load(PalettedBmp(), &texture, USE_DEFAULT, USE_DEFAULT, 1, D3DFMT_UNKNOWN,
                         D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0xFF000000u, &info, palette));
    EXPECT_EQ(D3DFMT_P8, info.format);
    EXPECT_EQ(D3DFMT_P8, LevelDesc(texture, 0).Format);
    const std::vector<uint32_t> colours = Colours();
    // peFlags carries alpha here. Or-ing the four bytes gives 0 only if each of them is 0.
    EXPECT_EQ(0, palette[0].peRed | palette[0].peGreen | palette[0].peBlue | palette[0].peFlags)
        << "the black entry is keyed to transparent black";
    // Covers the whole table, including the entries from 5 up that no pixel refers to: the palette
    // comes back complete and not just the used part.
    for (uint32_t i = 1; i < 256; ++i) {
        EXPECT_EQ(colours[i] >> 16, palette[i].peRed) << i;
        EXPECT_EQ((colours[i] >> 8) & 0xFF, palette[i].peGreen) << i;
        EXPECT_EQ(colours[i] & 0xFF, palette[i].peBlue) << i;
        EXPECT_EQ(0xFF, palette[i].peFlags) << i;
    }
    texture->Release();
}

TEST_F(TextureFromMemoryTest, AnImageWithoutAPaletteHandsBackOpaqueWhite) {
    PALETTEENTRY palette[256];
    // Cleared to zero so that the white expected below must have been written by the call.
    std::memset(palette, 0, sizeof palette);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, Load(PatternBmp(4, 4), &texture, USE_DEFAULT, USE_DEFAULT, 1, D3DFMT_UNKNOWN,
                         D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr, palette));
    for (const PALETTEENTRY& e : palette) {
        // Packs the four bytes into one word, so a single comparison covers colour and alpha.
        ASSERT_EQ(0xFFFFFFFFu, uint32_t(e.peRed) << 24 | uint32_t(e.peGreen) << 16 |
                                   uint32_t(e.peBlue) << 8 | e.peFlags);
    }
    texture->Release();
}

TEST_F(AllFormatsTextureTest, P8AskedForAnImageWithoutAPaletteAndNoPaletteOutTakesRgb) {
    // A P8 texture would map every pixel into an all-white table; an RGB format keeps the image,
    // with alpha when a colour key is in force.
    const struct {
        D3DCOLOR key;
        D3DFORMAT chosen;
    } cases[] = {{0, D3DFMT_X8R8G8B8}, {0xFF000000u, D3DFMT_A8R8G8B8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(S_OK, Load(PatternBmp(4, 4), &texture, USE_DEFAULT, USE_DEFAULT, 1, D3DFMT_P8,
                             D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, c.key));
        const levels::Level32 level = levels::ReadLevel32(texture, 0);
        EXPECT_EQ(c.chosen, level.format);
        // One pixel, 0x3B939E, is enough to show that the picture survived; a lookup in an
        // all-white table would have given 0xFFFFFF.
        EXPECT_EQ(Pattern(1, 2), level.At(1, 2) & 0xFFFFFF);
        texture->Release();
    }
    // A8P8 without a palette out is always A8R8G8B8.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, Load(PalettedBmp(), &texture, USE_DEFAULT, USE_DEFAULT, 1, D3DFMT_A8P8));
    EXPECT_EQ(D3DFMT_A8R8G8B8, LevelDesc(texture, 0).Format);
    texture->Release();
}

TEST_F(TextureFromMemoryTest, EachSizeDefaultsSeparately) {
    IDirect3DTexture8* texture = nullptr;
    // Only the width is given, so the height comes from the image. The 64 by 128 result has eight
    // levels, because the longer side sets the count.
    ASSERT_EQ(S_OK, Load(PatternBmp(256, 128), &texture, 64, USE_DEFAULT));
    const D3DSURFACE_DESC desc = LevelDesc(texture, 0);
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(128u, desc.Height);
    EXPECT_EQ(8u, texture->GetLevelCount());
    texture->Release();
    // A size of 0 is treated like USE_DEFAULT.
    ASSERT_EQ(S_OK, Load(PatternBmp(256, 128), &texture, 0, 0));
    EXPECT_EQ(256u, LevelDesc(texture, 0).Width);
    EXPECT_EQ(128u, LevelDesc(texture, 0).Height);
    texture->Release();
}

TEST_F(TextureFromMemoryTest, AResamplingMipFilterMakesEachLevelFromTheImage) {
    // Generating reads the level above for every level (two locks a level); resampling from the
    // image locks only the level it writes. FILTER_NONE turns generation back on.
    const std::vector<uint8_t> file = PatternBmp(64, 64);
    const struct {
        const char* why;
        DWORD filter, mipFilter;
        // The lock count tells the two routes apart. A 64 by 64 texture has seven levels:
        // generating costs one lock for level 0 and two for each of the other six, 13 in all,
        // while resampling costs one per level, 7 in all.
        uint32_t locks;
    } cases[] = {
        {"box: generated", USE_DEFAULT, FILTER_BOX, 1 + 6 * 2},
        {"linear: resampled from the image", USE_DEFAULT, FILTER_LINEAR, 7},
        {"triangle: resampled from the image", USE_DEFAULT, FILTER_TRIANGLE, 7},
        {"filter none with linear: generated", FILTER_NONE, FILTER_LINEAR, 1 + 6 * 2},
        {"point: generated", USE_DEFAULT, FILTER_POINT, 1 + 6 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        IDirect3DTexture8* texture = nullptr;
        // Arming a fault restarts the call counter. The millionth call is never reached, so
        // nothing fails and the calls are merely counted.
        soft::FailNthCall(soft::FAULT_LOCK, 1000000);
        ASSERT_EQ(S_OK, Load(file, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                             D3DPOOL_MANAGED, c.filter, c.mipFilter));
        // Read before the faults are disarmed and before the test touches the texture again, so
        // that just the load's own locks are counted.
        EXPECT_EQ(c.locks, soft::CallsSinceArmed(soft::FAULT_LOCK));
        soft::DisarmFaults();
        ASSERT_EQ(7u, texture->GetLevelCount());
        texture->Release();
    }

    // The resampled levels are exactly what the surface loader makes from the image.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, Load(file, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                         D3DPOOL_MANAGED, USE_DEFAULT, FILTER_LINEAR));
    IDirect3DTexture8* reference = nullptr;
    ASSERT_EQ(S_OK,
              device->CreateTexture(64, 64, 7, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &reference));
    for (UINT level = 1; level < 7; ++level) {
        IDirect3DSurface8* surface = nullptr;
        ASSERT_EQ(S_OK, reference->GetSurfaceLevel(level, &surface));
        const RECT whole = {0, 0, 64, 64};
        // Rebuilds the decoded image without the decoder: rows from the top, three bytes a pixel
        // in blue, green, red order, which is how R8G8B8 lies in memory. A row takes 192 bytes
        // with no padding, matching the pitch passed below.
        const std::vector<uint8_t> rows = [&] {
            std::vector<uint8_t> r(64 * 64 * 3);
            for (uint32_t y = 0; y < 64; ++y) {
                for (uint32_t x = 0; x < 64; ++x) {
                    const uint32_t p = Pattern(x, y);
                    r[(y * 64 + x) * 3 + 0] = uint8_t(p);
                    r[(y * 64 + x) * 3 + 1] = uint8_t(p >> 8);
                    r[(y * 64 + x) * 3 + 2] = uint8_t(p >> 16);
                }
            }
            return r;
        }();
        // The source is the full 64 by 64 image for every level. Feeding in the previous level
        // instead would describe generation, not resampling.
        ASSERT_EQ(S_OK, SurfaceFromMemory(surface, nullptr, nullptr, rows.data(), D3DFMT_R8G8B8,
                                          64 * 3, nullptr, &whole, FILTER_LINEAR, 0));
        const levels::Level32 want = levels::ReadSurface32(surface);
        const levels::Level32 got = levels::ReadLevel32(texture, level);
        // Whole words are compared, unused top byte included, because the same loader is expected
        // to have written both.
        EXPECT_EQ(want.pixels, got.pixels) << "level " << level;
        surface->Release();
    }
    reference->Release();
    texture->Release();
}

TEST_F(TextureFromMemoryTest, DdsLevelsLoadFromTheFileAndTheRestFromTheLastOne) {
    // Three uniform levels: red, green, blue. A 9-level texture takes levels 0-2 from the file
    // and makes 3-8 from level 2; a 1-level texture takes only level 0.
    DdsFile dds;
    // The file holds sizes 256, 128 and 64, while a full chain for the texture goes on down to 1.
    dds.width = dds.height = 256;
    dds.levels = 3;
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    const std::vector<uint8_t> file =
        dds.Bytes([&](uint32_t, uint32_t level, uint8_t* p, uint32_t n) {
            // The size n is in bytes and pixels are 32-bit, hence the step of 4. The face number
            // is ignored because this is not a cube.
            for (uint32_t i = 0; i < n; i += 4) std::memcpy(p + i, &colours[level], 4);
        });
    IDirect3DTexture8* texture = nullptr;
    ImageInfo info;
    ASSERT_EQ(S_OK, Load(file, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                         D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, &info));
    // Info describes the file, so it reports 3 levels although the texture gets 9.
    EXPECT_EQ(3u, info.mipLevels);
    ASSERT_EQ(9u, texture->GetLevelCount());
    for (UINT level = 0; level < 9; ++level) {
        const levels::Level32 l = levels::ReadLevel32(texture, level);
        // Filtering a uniform colour leaves it unchanged, so the colour shows a level's source.
        // Level 5 must be blue; red or green would mean it was made from level 0 or 1.
        const uint32_t want = colours[level < 2 ? level : 2];
        for (uint32_t p : l.pixels) ASSERT_EQ(want, p) << "level " << level;
    }
    texture->Release();

    // With one level requested, the file's other two are left unused.
    ASSERT_EQ(S_OK, Load(file, &texture, USE_DEFAULT, USE_DEFAULT, 1));
    ASSERT_EQ(1u, texture->GetLevelCount());
    EXPECT_EQ(colours[0], levels::ReadLevel32(texture, 0).pixels[0]);
    texture->Release();

    // A resampling mip filter makes levels 3-8 straight from the last level the file holds.
    ASSERT_EQ(S_OK, Load(file, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                         D3DPOOL_MANAGED, USE_DEFAULT, FILTER_LINEAR));
    ASSERT_EQ(9u, texture->GetLevelCount());
    for (UINT level = 0; level < 9; ++level) {
        const levels::Level32 l = levels::ReadLevel32(texture, level);
        const uint32_t want = colours[level < 2 ? level : 2];
        for (uint32_t p : l.pixels) ASSERT_EQ(want, p) << "level " << level;
    }
    texture->Release();
}

TEST_F(TextureFromMemoryTest, TheDefaultPoolIsFilledThroughAStagingTextureAndUploaded) {
    // Both counters are armed with a call number that is never reached, so creations and uploads
    // are counted without a failure.
    soft::FailNthCall(soft::FAULT_CREATE, 1000000);
    soft::FailNthCall(soft::FAULT_UPDATE, 1000000);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(S_OK, Load(PatternBmp(16, 16), &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT,
                         D3DFMT_UNKNOWN, D3DPOOL_DEFAULT));
    // Two creations are the staging texture and the final one, and a single update moves all the
    // levels across.
    EXPECT_EQ(2u, soft::CallsSinceArmed(soft::FAULT_CREATE));
    EXPECT_EQ(1u, soft::CallsSinceArmed(soft::FAULT_UPDATE));
    soft::DisarmFaults();
    EXPECT_EQ(D3DPOOL_DEFAULT, LevelDesc(texture, 0).Pool);
    EXPECT_EQ(5u, texture->GetLevelCount());
    // A count of one means that the caller holds the sole reference and the call kept none for
    // itself.
    EXPECT_EQ(1u, softtest::RefCount(texture));
    texture->Release();
}

TEST_F(TextureFromMemoryTest, TheStagingTextureIsMadeWithoutTheCallersUsage) {
    // A render target lives in the default pool only; its system-memory copy takes usage 0.
    const std::vector<uint8_t> file = PatternBmp(16, 16);
    IDirect3DTexture8* texture = nullptr;
    // Called directly because Load has no usage parameter.
    ASSERT_EQ(S_OK, TextureFromMemoryEx(device, file.data(), UINT(file.size()), USE_DEFAULT,
                                        USE_DEFAULT, USE_DEFAULT, D3DUSAGE_RENDERTARGET,
                                        D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, USE_DEFAULT, USE_DEFAULT,
                                        0, nullptr, nullptr, &texture));
    const D3DSURFACE_DESC desc = LevelDesc(texture, 0);
    EXPECT_EQ(D3DUSAGE_RENDERTARGET, desc.Usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    texture->Release();
}

TEST_F(TextureFromMemoryTest, AFailedUploadReleasesBothTexturesAndLeavesThePointer) {
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    // Makes the first upload fail with a chosen code, so the test can tell that this very code
    // comes back.
    soft::FailNthCall(soft::FAULT_UPDATE, 1, D3DERR_INVALIDCALL);
    IDirect3DTexture8* texture = SENTINEL;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              Load(PatternBmp(16, 16), &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT,
                   D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0, &info));
    EXPECT_EQ(SENTINEL, texture);
    // The upload is the last device step, long after decoding, so info is already filled even
    // though the call fails.
    EXPECT_EQ(16u, info.width) << "info is written as soon as the image is decoded";
    // TearDown checks that nothing is left alive.
}

TEST_F(TextureFromMemoryTest, FailuresAfterDecodingStillFillInfoAndPalette) {
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    PALETTEENTRY palette[256];
    std::memset(palette, 0xCD, sizeof palette);
    IDirect3DTexture8* texture = SENTINEL;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              Load(PalettedBmp(), &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                   D3DPOOL_SCRATCH, USE_DEFAULT, USE_DEFAULT, 0, &info, palette))
        << "the negotiation refuses pool 3";
    EXPECT_EQ(SENTINEL, texture);
    EXPECT_EQ(8u, info.width);
    EXPECT_EQ(D3DFMT_P8, info.format);
    // Entry 3 of the source table is 0x03FC09 and no key was given, so it comes back opaque with
    // red 3. The palette was therefore written before the pool was refused.
    EXPECT_EQ(0xFF, palette[3].peFlags);
    EXPECT_EQ(3, palette[3].peRed);

    // A bump-map format on a device that stores none.
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              Load(PatternBmp(4, 4), &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_V8U8));
    // A bad filter word reaches the surface loader.
    EXPECT_EQ(D3DERR_INVALIDCALL, Load(PatternBmp(4, 4), &texture, USE_DEFAULT, USE_DEFAULT,
                                       USE_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 6));
    // The pointer has now been through three failing calls, each stopped at a different stage.
    EXPECT_EQ(SENTINEL, texture);
}

TEST_F(TextureFromMemoryTest, EveryRuntimeFaultLeavesNothingAliveAndThePointerUntouched) {
    // Sixteen by eight keeps the sweep short while still giving several levels, and so several
    // calls of each kind to fail.
    const std::vector<uint8_t> file = PatternBmp(16, 8);
    for (soft::Fault kind :
         {soft::FAULT_CREATE, soft::FAULT_LOCK, soft::FAULT_GET_LEVEL, soft::FAULT_UPDATE}) {
        SCOPED_TRACE(kind);
        for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
            SCOPED_TRACE(pool);
            // Taken afresh for each combination, so the device's own objects are part of the
            // baseline.
            const uint64_t live = soft::LiveObjectCount();
            IDirect3DTexture8* texture = SENTINEL;
            // The load is repeated with the fault moved along its device calls. A failedAt of 0
            // marks the run that met no fault.
            const uint32_t failures = softtest::SweepFaults(
                kind,
                [&] {
                    return Load(file, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT,
                                D3DFMT_UNKNOWN, pool, USE_DEFAULT, USE_DEFAULT, 0xFF000000u);
                },
                [&](HRESULT hr, uint32_t failedAt) {
                    if (failedAt) {
                        EXPECT_EQ(E_OUTOFMEMORY, hr) << "at call " << failedAt;
                        EXPECT_EQ(SENTINEL, texture);
                        // The textures and surfaces made before the fault must be gone by now,
                        // whichever call failed.
                        EXPECT_EQ(live, soft::LiveObjectCount()) << "at call " << failedAt;
                    } else {
                        ASSERT_EQ(S_OK, hr);
                        // One object more than the baseline is the finished texture itself; a
                        // staging texture or level surface still held would raise the count.
                        EXPECT_EQ(live + 1, soft::LiveObjectCount());
                        EXPECT_EQ(1u, softtest::RefCount(texture));
                        texture->Release();
                        // Without this reset, a later failing run would find the released
                        // texture's address and the SENTINEL check would mean nothing.
                        texture = SENTINEL;
                    }
                });
            // A managed texture is filled directly and never uploaded, so that one combination may
            // finish without a failure. The others must have met at least one.
            if (kind != soft::FAULT_UPDATE || pool == D3DPOOL_DEFAULT) {
                EXPECT_GT(failures, 0u);
            }
        }
    }
}

TEST_F(TextureFromMemoryTest, AllocationFailuresLeaveNothingAliveAndThePointerUntouched) {
    // The two images take different paths: the key applies to pixels in the first and to palette
    // entries in the second.
    for (const std::vector<uint8_t>& file : {PatternBmp(16, 8), PalettedBmp()}) {
        const uint64_t live = soft::LiveObjectCount();
        IDirect3DTexture8* texture = SENTINEL;
        const uint64_t failures = testing_alloc::SweepAllocationFailures(
            [&] {
                // The default pool and the triangle mip filter bring in the staging texture and
                // the resampling of each level, so allocations made on those routes are swept too.
                return Load(file, &texture, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, D3DFMT_UNKNOWN,
                            D3DPOOL_DEFAULT, USE_DEFAULT, FILTER_TRIANGLE, 0xFF000000u);
            },
            [&](HRESULT hr, uint64_t failedAt) {
                // Branches on the result and not on failedAt, because a failed allocation may be
                // absorbed and the call still succeed. In that case the texture must be complete
                // and released as usual.
                if (FAILED(hr)) {
                    // A failure in a run where no allocation was refused would be a fault of the
                    // load itself.
                    EXPECT_NE(0u, failedAt) << "only a failed allocation may fail the call";
                    EXPECT_EQ(SENTINEL, texture);
                    EXPECT_EQ(live, soft::LiveObjectCount()) << "at allocation " << failedAt;
                } else {
                    EXPECT_EQ(live + 1, soft::LiveObjectCount());
                    texture->Release();
                    texture = SENTINEL;
                }
            });
        // Guards against a sweep that never managed to refuse an allocation.
        EXPECT_GT(failures, 0u);
    }
}
