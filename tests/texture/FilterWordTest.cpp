// tests/texture/FilterWordTest.cpp
// Filter words through every entry point that takes one: the surface load, mip generation, and
// texture creation as filter and as mip filter, from a BMP and from a JPEG (which may be decoded
// straight into level 0). Each entry accepts and refuses the same words, words with any of bits
// 8 to 15 set included, and a refused word leaves the caller's levels and pointer alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/Ref.h"
#include "pixel/FilterWord.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceLoad.h"
#include "tests/images/BmpBuilder.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SoftDevice.h"
#include "tests/texture/LevelReading.h"
#include "texture/TextureFromFile.h"

namespace {

// A non-null marker for the output pointer, so that both a stored texture and a cleared pointer
// show up as changes. It must not be released or dereferenced.
IDirect3DTexture8* const SENTINEL = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x4B4B));

// Accepted words hold one known type, with or without flags. Refused ones lack a type, go past the
// last one or set bits outside the known fields. For example, 0x0100 | FILTER_POINT looks like
// plain point to code that reads just the low byte, so the whole word must be checked.
const struct {
    const char* why;
    DWORD word;
    // True expects S_OK, false expects D3DERR_INVALIDCALL.
    bool accepted;
} FILTER_WORDS[] = {
    {"none", FILTER_NONE, true},
    {"point", FILTER_POINT, true},
    {"linear", FILTER_LINEAR, true},
    {"triangle", FILTER_TRIANGLE, true},
    {"box", FILTER_BOX, true},
    {"box with every flag", FILTER_BOX | FILTER_CLAMP_ALL | FILTER_DITHER, true},
    {"no type", 0, false},
    {"flags without a type", FILTER_CLAMP_U | FILTER_DITHER, false},
    {"one past the last type", FILTER_BOX + 1, false},
    {"low byte none, bit 8 set", 0x0100 | FILTER_NONE, false},
    {"low byte point, bit 8 set", 0x0100 | FILTER_POINT, false},
    {"low byte box, bit 15 set", 0x8000 | FILTER_BOX, false},
    {"low byte box, bits 8 to 15 set", 0xFF00 | FILTER_BOX, false},
    {"bits 8 to 15 alone", 0xFF00, false},
    {"box with the lowest reserved bit", 0x100000 | FILTER_BOX, false},
    {"box with the highest reserved bit", 0x80000000u | FILTER_BOX, false},
};

// Red follows x, green follows y and blue mixes both; (3, 5) gives 87, 235 and 6 * 13 = 78, or
// 0x57EB4E. The masks stop a product above 255 from spilling into the next channel, as when y = 6
// gives 282 and keeps 26.
uint32_t Pattern(uint32_t x, uint32_t y) {
    return (x * 29 & 0xFF) << 16 | (y * 47 & 0xFF) << 8 | ((x ^ y) * 13 & 0xFF);
}

// Reads the first level below the top, which mip generation from level 0 writes. The texture must
// have at least two levels.
std::vector<uint32_t> Level1Pixels(IDirect3DTexture8* texture) {
    Ref<IDirect3DSurface8> level;
    EXPECT_EQ(S_OK, texture->GetSurfaceLevel(1, level.Out()));
    return levels::ReadSurface32(level.Get()).pixels;
}

class FilterWordTest : public SoftDeviceTest {
protected:
    soft::Profile MakeProfile() override {
        soft::Profile p = soft::AllFormatsProfile();
        p.useDesktopMode = false;
        return p;
    }

    // The texture made from file with the words, or the code of the refusal; *texture is released.
    HRESULT MakeTexture(const std::vector<uint8_t>& file, UINT mipLevels, DWORD filter,
                        DWORD mipFilter) {
        IDirect3DTexture8* texture = SENTINEL;
        const HRESULT hr = TextureFromMemoryEx(
            device, file.data(), UINT(file.size()), USE_DEFAULT, USE_DEFAULT, mipLevels, 0,
            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, filter, mipFilter, 0, nullptr, nullptr, &texture);
        // Failure is tested first, so the marker is not released as if it were a texture. On
        // success the pointer is released just when it was replaced by something non-null.
        if (FAILED(hr)) {
            EXPECT_EQ(SENTINEL, texture) << "a refusal leaves the caller's pointer alone";
        } else if (texture != SENTINEL && texture) {
            texture->Release();
        }
        return hr;
    }
};

TEST_F(FilterWordTest, SurfaceLoadAcceptsExactlyTheValidWords) {
    std::vector<uint32_t> source(16 * 16);
    // The index unrolls row by row: i = 37 is x = 5, y = 2. Alpha is set to opaque.
    for (uint32_t i = 0; i < source.size(); ++i) source[i] = 0xFF000000u | Pattern(i % 16, i / 16);
    const RECT rect = {0, 0, 16, 16};
    Ref<IDirect3DTexture8> texture;
    ASSERT_EQ(S_OK,
              device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Out()));
    Ref<IDirect3DSurface8> surface;
    ASSERT_EQ(S_OK, texture->GetSurfaceLevel(0, surface.Out()));
    for (const auto& c : FILTER_WORDS) {
        SCOPED_TRACE(c.why);
        // The 16 by 16 source is twice the surface's size in each direction, so the load has to
        // resize. Its pitch is 16 pixels of 4 bytes, 64 in all.
        EXPECT_EQ(c.accepted ? S_OK : D3DERR_INVALIDCALL,
                  SurfaceFromMemory(surface.Get(), nullptr, nullptr, source.data(), D3DFMT_A8R8G8B8,
                                    16 * 4, nullptr, &rect, c.word, 0));
    }
}

TEST_F(FilterWordTest, MipGenerationAcceptsExactlyTheValidWordsAndARefusalWritesNothing) {
    const std::vector<uint8_t> file = Bmp24(8, 8, Pattern);
    for (const auto& c : FILTER_WORDS) {
        SCOPED_TRACE(c.why);
        Ref<IDirect3DTexture8> texture;
        // A fresh texture for each word keeps an accepted word's output out of the next
        // comparison. Its three levels are 8, 4 and 2 pixels wide, made with valid filters so that
        // creation itself cannot be what fails.
        ASSERT_EQ(S_OK, TextureFromMemoryEx(device, file.data(), UINT(file.size()), 8, 8, 3, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, FILTER_NONE,
                                            FILTER_BOX, 0, nullptr, nullptr, texture.Out()));
        const std::vector<uint32_t> before = Level1Pixels(texture.Get());
        const HRESULT hr = GenerateMipLevels(texture.Get(), nullptr, 0, c.word);
        EXPECT_EQ(c.accepted ? S_OK : D3DERR_INVALIDCALL, hr);
        // The levels are compared after a refusal alone, because an accepted word is free to
        // rewrite them.
        if (!c.accepted) {
            EXPECT_EQ(before, Level1Pixels(texture.Get()));
        }
    }
}

TEST_F(FilterWordTest, TextureCreationAcceptsExactlyTheValidWordsFromEveryDecoderPath) {
    const struct {
        const char* why;
        std::vector<uint8_t> file;
    } sources[] = {
        {"BMP", Bmp24(8, 8, Pattern)},
        {"JPEG, which may be decoded into level 0", ReadFixture("magick-grey.jpg")},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.why);
        // An empty buffer could not be decoded, and the refusals expected below would then have
        // nothing to do with the filter word.
        ASSERT_FALSE(source.file.empty());
        for (const auto& c : FILTER_WORDS) {
            SCOPED_TRACE(c.why);
            const HRESULT expected = c.accepted ? S_OK : D3DERR_INVALIDCALL;
            // Each call varies one filter argument and keeps the other valid, so a refusal can be
            // traced to the word under test.
            EXPECT_EQ(expected, MakeTexture(source.file, 3, c.word, USE_DEFAULT)) << "as filter";
            // The same word now goes in as the mip filter, with three levels requested so that it
            // is needed.
            EXPECT_EQ(expected, MakeTexture(source.file, 3, FILTER_NONE, c.word))
                << "as mip filter, levels generated";
            // Repeats the mip filter check with a resampling main filter, so the outcome must not
            // depend on which valid filter fills level 0.
            EXPECT_EQ(expected, MakeTexture(source.file, 3, FILTER_TRIANGLE, c.word))
                << "as mip filter";
            // With one level the mip filter is never used, so it is never checked.
            EXPECT_EQ(S_OK, MakeTexture(source.file, 1, FILTER_TRIANGLE, c.word))
                << "as the mip filter of a single level";
        }
    }
}

}  // namespace
