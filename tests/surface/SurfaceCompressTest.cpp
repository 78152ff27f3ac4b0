// tests/surface/SurfaceCompressTest.cpp
// CompressSurface: its refusals, the blocks it writes at each quality (those of the block
// encoders on the source's pixels), levels smaller than a block, premultiplied formats,
// resampling, sources compressed in place and by bands, and failed locks.
#include "surface/SurfaceCompress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/Ref.h"
#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoders.h"
#include "pixel/DxtRefine.h"
#include "pixel/PixelRegion.h"
#include "tests/surface/DeviceSurfaces.h"

namespace {

using surface_test::FillSurface;

class SurfaceCompressTest : public SoftDeviceTest {
protected:
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }

    void Make(UINT w, UINT h, D3DFORMAT format, Ref<IDirect3DTexture8>* texture,
              Ref<IDirect3DSurface8>* surface) {
        ASSERT_EQ(S_OK,
                  device->CreateTexture(w, h, 1, 0, format, D3DPOOL_SYSTEMMEM, texture->Out()));
        ASSERT_EQ(S_OK, (*texture)->GetSurfaceLevel(0, surface->Out()));
    }

    std::vector<uint8_t> Bytes(IDirect3DSurface8* surface, uint32_t blockRows, uint32_t rowBytes) {
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(S_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        std::vector<uint8_t> out;
        for (uint32_t r = 0; r < blockRows; ++r) {
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + r * locked.Pitch;
            out.insert(out.end(), row, row + rowBytes);
        }
        surface->UnlockRect();
        return out;
    }
};

uint32_t Picture(uint32_t x, uint32_t y) {
    return ((x * 37 + y * 11) & 255) << 24 | ((x * 29) & 255) << 16 | ((y * 23) & 255) << 8 |
           ((x * y * 5) & 255);
}

// The 16 pixels of block (bx, by) of an 8 x 8 picture.
void Gather(uint32_t bx, uint32_t by, uint32_t* out) {
    for (uint32_t i = 0; i < 16; ++i) out[i] = Picture(4 * bx + i % 4, 4 * by + i / 4);
}

TEST_F(SurfaceCompressTest, RefusesWhatItCannotDo) {
    Ref<IDirect3DTexture8> t1, t2, t3;
    Ref<IDirect3DSurface8> dxt, argb, plain;
    Make(8, 8, D3DFMT_DXT1, &t1, &dxt);
    Make(8, 8, D3DFMT_A8R8G8B8, &t2, &argb);
    Make(8, 8, D3DFMT_X8R8G8B8, &t3, &plain);
    const RECT outside = {0, 0, 9, 8};
    const struct {
        IDirect3DSurface8* destination;
        IDirect3DSurface8* source;
        const RECT* rect;
        DWORD quality;
    } cases[] = {
        {nullptr, argb.Get(), nullptr, DXT_QUALITY_HIGH},
        {dxt.Get(), nullptr, nullptr, DXT_QUALITY_HIGH},
        {plain.Get(), argb.Get(), nullptr, DXT_QUALITY_HIGH},  // not a DXT destination
        {dxt.Get(), argb.Get(), &outside, DXT_QUALITY_HIGH},
        {dxt.Get(), argb.Get(), nullptr, DXT_QUALITY_BEST + 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(D3DERR_INVALIDCALL, CompressSurface(c.destination, c.source, nullptr, c.rect,
                                                      FILTER_POINT, 0, c.quality));
    }
}

// An 8 x 8 DXT5 surface: each quality writes the blocks its encoders make of the pixels.
TEST_F(SurfaceCompressTest, WritesTheEncodersBlocks) {
    Ref<IDirect3DTexture8> t1, t2;
    Ref<IDirect3DSurface8> dxt, argb;
    Make(8, 8, D3DFMT_DXT5, &t1, &dxt);
    Make(8, 8, D3DFMT_A8R8G8B8, &t2, &argb);
    FillSurface(argb.Get(), Picture);
    uint32_t pixels[4][16];
    for (uint32_t b = 0; b < 4; ++b) Gather(b % 2, b / 2, pixels[b]);

    for (DWORD quality : {DXT_QUALITY_FAST, DXT_QUALITY_HIGH, DXT_QUALITY_BEST}) {
        ASSERT_EQ(S_OK, CompressSurface(dxt.Get(), argb.Get(), nullptr, nullptr, FILTER_NONE, 0,
                                        quality));
        uint8_t expected[4][16];
        for (uint32_t b = 0; b < 4; ++b) {
            uint32_t copy[16];
            std::memcpy(copy, pixels[b], sizeof copy);
            if (quality == DXT_QUALITY_FAST) {
                EncodeInterpolatedAlphaBlock(copy, expected[b]);
            } else {
                EncodeRefinedBlocks(
                    D3DFMT_DXT5, &pixels[b], 1,
                    quality == DXT_QUALITY_HIGH ? DXT_REFINE_PASSES_HIGH : DXT_REFINE_PASSES_BEST,
                    expected[b]);
            }
        }
        const std::vector<uint8_t> rows = Bytes(dxt.Get(), 2, 32);
        for (uint32_t b = 0; b < 4; ++b) {
            EXPECT_EQ(0, std::memcmp(&rows[(b / 2) * 32 + (b % 2) * 16], expected[b], 16))
                << "quality " << quality << " block " << b;
        }
    }
}

// A 2 x 2 level: the block repeats the edge pixels, and two R5G6B5 colours come back exactly.
// DXT2 stores colour times alpha.
TEST_F(SurfaceCompressTest, SmallLevelsAndPremultipliedColour) {
    Ref<IDirect3DTexture8> t1, t2, t3;
    Ref<IDirect3DSurface8> dxt1, dxt2, argb;
    Make(2, 2, D3DFMT_DXT1, &t1, &dxt1);
    Make(4, 4, D3DFMT_DXT2, &t2, &dxt2);
    Make(2, 2, D3DFMT_A8R8G8B8, &t3, &argb);
    FillSurface(argb.Get(), [](uint32_t x, uint32_t) { return x ? 0xFFFF0000u : 0xFF0000FFu; });
    ASSERT_EQ(S_OK, CompressSurface(dxt1.Get(), argb.Get(), nullptr, nullptr, FILTER_NONE, 0,
                                    DXT_QUALITY_HIGH));
    uint32_t decoded[16];
    DecodeColorBlock(Bytes(dxt1.Get(), 1, 8).data(), decoded);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(i % 4 ? 0xFFFF0000u : 0xFF0000FFu, decoded[i]) << i;
    }

    FillSurface(argb.Get(), [](uint32_t, uint32_t) { return 0x80FF8040u; });
    ASSERT_EQ(S_OK, CompressSurface(dxt2.Get(), argb.Get(), nullptr, nullptr, FILTER_POINT, 0,
                                    DXT_QUALITY_HIGH));
    DecodeExplicitAlphaBlock(Bytes(dxt2.Get(), 1, 16).data(), decoded);
    // 0x80 times 0xFF, 0x80 and 0x40, within one step of the R5G6B5 blends.
    const int want[3] = {0x20, 0x40, 0x80};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(int((decoded[0] >> (8 * k)) & 255), want[k], 1) << k;
    }
    EXPECT_EQ(0x88u, decoded[0] >> 24);
}

// A source of another size and format is resampled first: a flat X8R8G8B8 source of 16 x 16
// gives its colour (one R5G6B5 holds exactly), opaque, through the box filter.
TEST_F(SurfaceCompressTest, ResamplesOtherSources) {
    Ref<IDirect3DTexture8> t1, t2;
    Ref<IDirect3DSurface8> dxt, xrgb;
    Make(8, 8, D3DFMT_DXT5, &t1, &dxt);
    Make(16, 16, D3DFMT_X8R8G8B8, &t2, &xrgb);
    FillSurface(xrgb.Get(), [](uint32_t, uint32_t) { return 0x00F70000u; });
    ASSERT_EQ(S_OK, CompressSurface(dxt.Get(), xrgb.Get(), nullptr, nullptr, FILTER_BOX, 0,
                                    DXT_QUALITY_HIGH));
    const std::vector<uint8_t> rows = Bytes(dxt.Get(), 2, 32);
    for (uint32_t b = 0; b < 4; ++b) {
        uint32_t decoded[16];
        DecodeInterpolatedAlphaBlock(&rows[(b / 2) * 32 + (b % 2) * 16], decoded);
        for (uint32_t p : decoded) EXPECT_EQ(0xFFF70000u, p);
    }
}

// A whole A8R8G8B8 source of the destination's size, unfiltered, is compressed where it lies;
// its blocks are those of the working copy the blitter makes (point at the same size copies),
// and those of CompressBlockRows over bands of block rows in any order.
TEST_F(SurfaceCompressTest, PixelsInPlaceGiveTheBlocksOfTheWorkingCopy) {
    const UINT w = 37, h = 23, blockRows = 6;
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT4}) {
        const uint32_t rowBytes = ((w + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
        for (DWORD quality : {DXT_QUALITY_FAST, DXT_QUALITY_HIGH}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " quality " << quality);
            Ref<IDirect3DTexture8> t1, t2, t3;
            Ref<IDirect3DSurface8> inPlace, copied, argb;
            Make(w, h, format, &t1, &inPlace);
            Make(w, h, format, &t2, &copied);
            Make(w, h, D3DFMT_A8R8G8B8, &t3, &argb);
            FillSurface(argb.Get(), Picture);
            ASSERT_EQ(S_OK, CompressSurface(inPlace.Get(), argb.Get(), nullptr, nullptr,
                                            FILTER_NONE, 0, quality));
            ASSERT_EQ(S_OK, CompressSurface(copied.Get(), argb.Get(), nullptr, nullptr,
                                            FILTER_POINT, 0, quality));
            const std::vector<uint8_t> expected = Bytes(copied.Get(), blockRows, rowBytes);
            EXPECT_EQ(expected, Bytes(inPlace.Get(), blockRows, rowBytes));

            D3DLOCKED_RECT from = {};
            ASSERT_EQ(S_OK, argb->LockRect(&from, nullptr, D3DLOCK_READONLY));
            std::vector<uint8_t> bands(blockRows * rowBytes);
            for (UINT first : {4u, 0u, 2u}) {
                CompressBlockRows(static_cast<const uint32_t*>(from.pBits), w, h, UINT(from.Pitch),
                                  format, quality, bands.data(), rowBytes, first,
                                  first == 4 ? 9 : 2);
            }
            argb->UnlockRect();
            EXPECT_EQ(expected, bands);
        }
    }
}

// A band asked for in a format that is not DXT, or at an unknown quality, leaves the blocks as
// they were.
TEST(CompressBlockRows, RefusedArgumentsWriteNothing) {
    const UINT w = 8, h = 8;
    std::vector<uint32_t> pixels(w * h, 0xFF336699u);
    const struct {
        D3DFORMAT format;
        DWORD quality;
    } cases[] = {{D3DFMT_A8R8G8B8, DXT_QUALITY_FAST},
                 {D3DFMT_UNKNOWN, DXT_QUALITY_HIGH},
                 {D3DFMT_DXT1, DXT_QUALITY_BEST + 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> blocks(2 * 32, 0xA5);
        CompressBlockRows(pixels.data(), w, h, w * 4, c.format, c.quality, blocks.data(), 32, 0, 2);
        EXPECT_EQ(std::vector<uint8_t>(2 * 32, 0xA5), blocks) << c.format << " " << c.quality;
    }
}

TEST_F(SurfaceCompressTest, FailedLocksAreReturned) {
    Ref<IDirect3DTexture8> t1, t2;
    Ref<IDirect3DSurface8> dxt, argb;
    Make(8, 8, D3DFMT_DXT1, &t1, &dxt);
    Make(8, 8, D3DFMT_A8R8G8B8, &t2, &argb);
    const uint32_t failures = softtest::SweepFaults(
        soft::FAULT_LOCK,
        [&] {
            return CompressSurface(dxt.Get(), argb.Get(), nullptr, nullptr, FILTER_POINT, 0,
                                   DXT_QUALITY_HIGH);
        },
        [](HRESULT hr, uint32_t failedAt) {
            EXPECT_EQ(failedAt ? E_OUTOFMEMORY : S_OK, hr) << failedAt;
        });
    EXPECT_EQ(2u, failures);  // the source, then the destination
}

}  // namespace
