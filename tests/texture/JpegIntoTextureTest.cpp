// tests/texture/JpegIntoTextureTest.cpp
// JPEG files that TextureFromMemoryEx decodes straight into level 0: the texture, info and
// palette equal those of the ordinary steps (decode, load level 0, generate), a stream that fails
// after its rows is refused as before, and device failures come back as the ordinary path's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/Ref.h"
#include "pixel/Negotiation.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceLoad.h"
#include "tests/images/JpegFiles.h"
#include "tests/support/SoftDevice.h"
#include "tests/texture/LevelReading.h"
#include "texture/TextureFromFile.h"
#include "texture/TextureLoading.h"

namespace {

// Feeds in-memory JPEG streams to TextureFromMemoryEx and compares the outcome with a texture
// built one step at a time by the fixture. Both results come from the same device, so they can be
// compared byte by byte, along with the info and palette. Two tests damage the stream by editing
// marker bytes, first checking with DecodeImage that the decoder refuses it. The last test sweeps
// injected device faults. The output pointer starts as SENTINEL, an address that is never
// dereferenced, so a failing call that writes to it is noticed.
IDirect3DTexture8* const SENTINEL = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x6A6A));

// Builds the picture from a formula, so the tests need no fixture file. The sum is cut to a byte
// and wraps: x=40, y=20, c=2 gives 280 + 260 + 140 + 0 = 680, stored as 168. The wrapping and the
// small xor term give the decoder sharp edges as well as ramps.
std::vector<uint8_t> EncodeJpeg(uint32_t w, uint32_t h, int components, bool progressive = false) {
    JpegOptions o;
    o.width = w;
    o.height = h;
    o.components = components;
    o.progressive = progressive;
    return WriteJpeg(o, [&](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < w; ++x) {
            for (int c = 0; c < components; ++c) {
                // Components are interleaved: with three of them, component 1 of pixel 2 lands in
                // byte 7 of the row.
                row[size_t(x) * components + c] = uint8_t(x * 7 + y * 13 + c * 70 + (x ^ y) % 5);
            }
        }
    });
}

// One row of the comparison table. Because filter has a default, rows that don't care about
// filtering leave it out. The palette flag says whether a palette array is handed to both paths or
// null is passed to both.
struct Options {
    const char* name;
    UINT mipLevels;
    D3DFORMAT format;
    D3DPOOL pool;
    bool palette;
    DWORD filter = USE_DEFAULT;
};

class JpegIntoTexture : public SoftDeviceTest {
protected:
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }

    // The ordinary steps by hand: decode, plan, negotiate, create, load level 0, generate.
    void Ordinary(const std::vector<uint8_t>& file, const Options& o, ImageInfo* info,
                  PALETTEENTRY* palette, Ref<IDirect3DTexture8>* out) {
        // The texture goes out through a parameter because gtest's fatal assertions need a void
        // function. The checks here are the non-fatal kind.
        Ref<IDirect3DTexture8>& t = *out;
        DecodedImage image;
        EXPECT_EQ(S_OK, DecodeImage(&image, file.data(), UINT(file.size()), info));
        TextureLoadPlan plan;
        // The plan turns the request into a concrete format, load filter, mip filter and source
        // palette. The later steps use these instead of the raw options.
        PlanTextureLoad(image, o.format, o.filter, USE_DEFAULT, 0, palette, &plan);
        // These start as the image size and the requested level count. The negotiation takes their
        // addresses and may change them, so CreateTexture must run after it and use the adjusted
        // values.
        UINT w = UINT(image.rect.right), h = UINT(image.rect.bottom), levels = o.mipLevels;
        D3DFORMAT format = plan.format;
        EXPECT_EQ(S_OK, NegotiateTextureRequirements(device, &w, &h, &levels, 0, &format,
                                                     D3DPOOL_SYSTEMMEM));
        // The reference is made in system memory whatever o.pool says. Only its contents, level
        // count and palette are compared, so the pool of the texture under test need not match.
        EXPECT_EQ(S_OK, device->CreateTexture(w, h, levels, 0, format, D3DPOOL_SYSTEMMEM, t.Out()));
        Ref<IDirect3DSurface8> level;
        EXPECT_EQ(S_OK, t->GetSurfaceLevel(0, level.Out()));
        // Two palettes are passed: the caller's array for the destination and the plan's for the
        // source pixels.
        EXPECT_EQ(S_OK, SurfaceFromMemory(level.Get(), palette, nullptr, image.pixels, image.format,
                                          image.pitch, plan.palette, &image.rect, plan.filter, 0));
        // Generation reads level 0, so it has to follow the load, and a single-level texture has
        // nothing to generate.
        if (levels > 1) {
            EXPECT_EQ(S_OK, GenerateMipLevels(t.Get(), plan.palette, 0, plan.mipFilter));
        }
    }
};

std::vector<uint8_t> Rows(IDirect3DTexture8* texture, UINT level) {
    D3DSURFACE_DESC desc = {};
    texture->GetLevelDesc(level, &desc);
    Ref<IDirect3DSurface8> surface;
    EXPECT_EQ(S_OK, texture->GetSurfaceLevel(level, surface.Out()));
    const uint32_t bytes = desc.Format == D3DFMT_L8 ? 1 : 4;
    return levels::ReadRows(surface.Get(), desc.Width * bytes, desc.Height);
}

// Runs 11 option rows against 4 encodings (colour or grey, sequential or progressive), 44
// comparisons in total. A difference is reported with the row's name and encoding through
// SCOPED_TRACE.
TEST_F(JpegIntoTexture, MatchesTheOrdinarySteps) {
    const Options cases[] = {
        {"defaults", USE_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, false},
        {"system memory", USE_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, false},
        {"one level, palette out", 1, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, true},
        {"explicit format", 3, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false},
        {"opaque alpha", 3, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false},
        {"opaque alpha, point", 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false, FILTER_POINT},
        {"opaque alpha, linear dithered", 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false,
         FILTER_LINEAR | FILTER_DITHER},
        {"opaque alpha, triangle", 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, false, FILTER_TRIANGLE},
        {"opaque alpha, box dithered", 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false,
         FILTER_BOX | FILTER_DITHER},
        {"opaque alpha, none dithered", 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false,
         FILTER_NONE | FILTER_DITHER},
        {"another format: the ordinary path", 3, D3DFMT_R5G6B5, D3DPOOL_MANAGED, false},
    };
    for (int components : {3, 1}) {
        for (bool progressive : {false, true}) {
            // The stream is encoded once per encoding and shared by the rows. At 64 by 32 a full
            // chain has seven levels, so rows asking for 1, 2 or 3 levels really do cut it short.
            const std::vector<uint8_t> file = EncodeJpeg(64, 32, components, progressive);
            for (const Options& o : cases) {
                SCOPED_TRACE(std::string(o.name) + (components == 1 ? ", grey" : ", colour") +
                             (progressive ? ", progressive" : ""));
                ImageInfo info, expectedInfo;
                // Both structs get the same fill before the calls. The later memcmp covers the
                // whole struct, so bytes that neither path writes, such as padding, must already
                // be equal.
                std::memset(&info, 0xAB, sizeof info);
                std::memset(&expectedInfo, 0xAB, sizeof expectedInfo);
                PALETTEENTRY palette[256], expectedPalette[256];
                // When a row has no palette, neither array is passed on and both keep 0x11. The
                // comparison below then holds without a special case.
                std::memset(palette, 0x11, sizeof palette);
                std::memset(expectedPalette, 0x11, sizeof expectedPalette);
                Ref<IDirect3DTexture8> expected;
                Ordinary(file, o, &expectedInfo, o.palette ? expectedPalette : nullptr, &expected);

                IDirect3DTexture8* texture = SENTINEL;
                // This must be a fatal check. On failure the pointer would still be SENTINEL, and
                // the Ref made next would try to release that made-up address.
                ASSERT_EQ(S_OK,
                          TextureFromMemoryEx(device, file.data(), UINT(file.size()), USE_DEFAULT,
                                              USE_DEFAULT, o.mipLevels, 0, o.format, o.pool,
                                              o.filter, USE_DEFAULT, 0, &info,
                                              o.palette ? palette : nullptr, &texture));
                // From here the Ref owns the returned reference, so an early exit from a failed
                // assertion still releases the texture.
                Ref<IDirect3DTexture8> got(texture);
                EXPECT_EQ(0, std::memcmp(&expectedInfo, &info, sizeof info));
                EXPECT_EQ(0, std::memcmp(expectedPalette, palette, sizeof palette));
                // Checked before the loop, because the loop counts by the new texture's levels and
                // asks the reference for the same numbers.
                ASSERT_EQ(expected->GetLevelCount(), got->GetLevelCount());
                for (UINT level = 0; level < got->GetLevelCount(); ++level) {
                    EXPECT_EQ(Rows(expected.Get(), level), Rows(got.Get(), level)) << level;
                }
            }
        }
    }
}

// A second scan header where the end of the image should be: libjpeg gives up after every row
// was delivered, DecodeImage refuses the file, and so does the texture call, leaving the info,
// the palette and the texture pointer alone.
TEST_F(JpegIntoTexture, AStreamFailingAfterItsRowsIsRefusedAsBefore) {
    std::vector<uint8_t> file = EncodeJpeg(32, 32, 3);
    size_t sos = 0;
    // Finds the first start-of-scan marker, FF DA. Compressed data can't imitate it, since JPEG
    // follows a literal FF data byte with 00. The bound i + 1 keeps the two-byte look inside the
    // buffer.
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    }
    // Zero can stand for "not found" because offset 0 holds the start-of-image marker.
    ASSERT_NE(0u, sos);
    // The segment length is big-endian and counts its own two bytes but not the marker, hence the
    // extra 2. A scan header naming three components has length 12, so 14 bytes are copied.
    const size_t headerBytes = 2 + (size_t(file[sos + 2]) << 8 | file[sos + 3]);
    const std::vector<uint8_t> header(file.begin() + long(sos),
                                      file.begin() + long(sos + headerBytes));
    file.resize(file.size() - 2);  // the end-of-image marker
    // The copied header goes in where the end marker stood, and the end marker is then put back
    // after it. The stream thus announces another scan that has no data.
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), {0xFF, 0xD9});

    DecodedImage image;
    // Establishes that the decoder itself refuses the stream. Without this, the texture call's
    // failure below could have some other cause.
    ASSERT_EQ(IMGERR_INVALIDDATA, DecodeImage(&image, file.data(), UINT(file.size()), nullptr));
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    PALETTEENTRY palette[256];
    std::memset(palette, 0x11, sizeof palette);
    IDirect3DTexture8* texture = SENTINEL;
    EXPECT_EQ(IMGERR_INVALIDDATA,
              TextureFromMemoryEx(device, file.data(), UINT(file.size()), USE_DEFAULT, USE_DEFAULT,
                                  USE_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT,
                                  USE_DEFAULT, 0, &info, palette, &texture));
    EXPECT_EQ(SENTINEL, texture);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
    // Checks byte by byte, so a write to any field, or to padding, is caught.
    for (size_t i = 0; i < sizeof info; ++i) EXPECT_EQ(0xAB, bytes[i]);
    EXPECT_EQ(0x11, palette[7].peGreen);
}

// A progressive stream whose second scan header names an impossible band fails while libjpeg
// decodes its scans, after the texture was made: the call still fails as DecodeImage does and
// leaves the texture pointer alone.
TEST_F(JpegIntoTexture, AProgressiveStreamFailingInItsScansIsRefused) {
    std::vector<uint8_t> file = EncodeJpeg(32, 32, 3, true);
    size_t sos = 0;
    for (size_t i = 0, seen = 0; i + 1 < file.size(); ++i) {
        // The count goes up only when both marker bytes match, because && stops early. The loop
        // therefore ends at the second scan header, past the first scan of the progressive stream.
        if (file[i] == 0xFF && file[i + 1] == 0xDA && ++seen == 2) {
            sos = i;
            break;
        }
    }
    ASSERT_NE(0u, sos);
    // A scan header is marker (2 bytes), length (2), component count (1), then two bytes per
    // component, then the band. With one component the band's start is at sos + 7 and its end at
    // sos + 8.
    const size_t band = sos + 5 + 2 * size_t(file[sos + 4]);  // spectral start, end
    // A band starting at 5 and ending at 1 runs backwards, which no valid scan does. The segment
    // keeps its length, so the stream still parses up to these values.
    file[band] = 5;
    file[band + 1] = 1;

    DecodedImage image;
    // The exact code is kept instead of being spelled out here. What matters is that the texture
    // call returns the same one.
    const HRESULT refused = DecodeImage(&image, file.data(), UINT(file.size()), nullptr);
    ASSERT_TRUE(FAILED(refused));
    // Covers both a format chosen by the plan and an explicit one with an alpha channel that the
    // JPEG doesn't supply.
    for (D3DFORMAT format : {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8}) {
        IDirect3DTexture8* texture = SENTINEL;
        EXPECT_EQ(refused,
                  TextureFromMemoryEx(device, file.data(), UINT(file.size()), USE_DEFAULT,
                                      USE_DEFAULT, USE_DEFAULT, 0, format, D3DPOOL_MANAGED,
                                      USE_DEFAULT, USE_DEFAULT, 0, nullptr, nullptr, &texture));
        EXPECT_EQ(SENTINEL, texture);
    }
}

// Each device call that fails hands its result back, as it would after an ordinary decode, with
// the info filled (the stream decodes) and nothing left alive.
TEST_F(JpegIntoTexture, DeviceFailuresAreTheResult) {
    const std::vector<uint8_t> file = EncodeJpeg(32, 32, 3);
    for (soft::Fault kind :
         {soft::FAULT_CREATE, soft::FAULT_GET_LEVEL, soft::FAULT_LOCK, soft::FAULT_UPDATE}) {
        SCOPED_TRACE(kind);
        IDirect3DTexture8* texture = SENTINEL;
        ImageInfo info = {};
        // The sweep repeats the call with a fault placed at successive device calls. The check
        // callback receives the number of the failed call, or 0 for a run in which nothing failed.
        const uint32_t failures = softtest::SweepFaults(
            kind,
            [&] {
                // Cleared on each run, so a width of 32 must come from this run and can't be left
                // over from the previous one.
                info = {};
                return TextureFromMemoryEx(device, file.data(), UINT(file.size()), USE_DEFAULT,
                                           USE_DEFAULT, USE_DEFAULT, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0, &info,
                                           nullptr, &texture);
            },
            [&](HRESULT hr, uint32_t failedAt) {
                EXPECT_EQ(32u, info.width) << failedAt;
                if (failedAt) {
                    EXPECT_EQ(E_OUTOFMEMORY, hr) << failedAt;
                    EXPECT_EQ(SENTINEL, texture);
                } else {
                    ASSERT_EQ(S_OK, hr);
                    // The successful run's texture is released at once and the pointer reset, so
                    // nothing stays alive and a stale address can't pass for SENTINEL.
                    texture->Release();
                    texture = SENTINEL;
                }
            });
        // Requires that the fault was really hit. The default pool is used above so that even the
        // upload call takes place.
        EXPECT_GE(failures, 1u);
    }
}

}  // namespace
