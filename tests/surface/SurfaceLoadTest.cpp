// tests/surface/SurfaceLoadTest.cpp
// The surface and volume load entry points on the software device: rectangle and box
// validation, the default filter, rebasing, read-only source locks released on every path,
// lock faults and allocation failures, and loading the first image of an encoded file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixel/DxtEncoders.h"
#include "surface/SurfaceLoad.h"
#include "tests/images/DdsBuilder.h"
#include "tests/support/FailingAllocator.h"
#include "tests/surface/DeviceSurfaces.h"

namespace {

using surface_test::AllFormatsDeviceTest;
using surface_test::IsUnlocked;
using surface_test::Pixels;
using surface_test::ReadSurface;
using surface_test::ReadVolume;

// Drives the load functions end to end: a case makes its destination through the fixture, passes
// pixels from memory, another surface or volume, or a DDS file built in memory, and checks the
// return code. Where pixels matter it reads the destination back and compares it with values
// computed from the coordinates, with a second load, or with an encoder's block. Cases that expect
// failure also look at the lock state, since a lock left behind would outlive the call. Pattern
// and MemoryImage supply most of the 32-bit source pixels, and DdsFile supplies the encoded ones.
class SurfaceLoad : public AllFormatsDeviceTest {};

// Gives a pixel a colour that tells its position, so a shifted or transposed copy shows up as a
// wrong value: Pattern(1, 2) is 0xFF114403. Red stays within its byte for x up to 15 and green for
// y up to 7; larger coordinates would spill into the neighbouring channel.
uint32_t Pattern(uint32_t x, uint32_t y) {
    return 0xFF000000u | (x * 0x11u) << 16 | (y * 0x22u) << 8 | (x + y);
}

// A source in memory of w x h A8R8G8B8 pixels with a padded pitch.
struct MemoryImage {
    // The pitch is in bytes and larger than a row's pixels: a width of 4 gives 16 bytes of pixels
    // and a pitch of 28. A loader that steps by width * 4 drifts into the padding from the second
    // row on.
    uint32_t width, height, pitch;
    std::vector<uint8_t> bytes;
    MemoryImage(uint32_t w, uint32_t h) : width(w), height(h), pitch(w * 4 + 12) {
        // The padding keeps 0xEE after the pixels are written, so padding read as pixels gives
        // 0xEEEEEEEE, which differs from the pattern values these tests use.
        bytes.assign(size_t(pitch) * h, 0xEE);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = Pattern(x, y);
                std::memcpy(&bytes[size_t(y) * pitch + x * 4], &v, 4);
            }
        }
    }
};

// Right and bottom are exclusive, so a rectangle may end exactly at the surface's size, and an
// empty one is a successful load that writes nothing. A rejected rectangle must leave the surface
// as it was.
TEST_F(SurfaceLoad, DestinationRectangleBoundaries) {
    const struct {
        const char* why;
        RECT rect;
        HRESULT expected;
    } cases[] = {
        {"the whole surface: right equal to the width", {0, 0, 4, 3}, S_OK},
        {"an inner rectangle", {1, 1, 3, 3}, S_OK},
        {"zero width", {2, 0, 2, 3}, S_OK},
        {"zero height", {0, 3, 4, 3}, S_OK},
        {"right one beyond the width", {0, 0, 5, 3}, D3DERR_INVALIDCALL},
        {"bottom one beyond the height", {0, 0, 4, 4}, D3DERR_INVALIDCALL},
        {"negative left", {-1, 0, 2, 2}, D3DERR_INVALIDCALL},
        {"left beyond right", {3, 0, 2, 2}, D3DERR_INVALIDCALL},
        {"top beyond bottom", {0, 2, 2, 1}, D3DERR_INVALIDCALL},
    };
    const MemoryImage image(4, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new surface for each case keeps the pixels written by one rectangle from hiding a
        // missing or stray write by the next.
        Ref<IDirect3DSurface8> surface;
        MakeSurface(4, 3, D3DFMT_A8R8G8B8, &surface);
        const Pixels before = ReadSurface(surface.Get());
        // The source rectangle has the destination's size, so FILTER_NONE maps pixels one to one
        // without scaling. For an inverted destination it is inverted as well: {3, 0, 2, 2} gives
        // a source of {0, 0, -1, 2}.
        const RECT source = {0, 0, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top};
        EXPECT_EQ(c.expected, SurfaceFromMemory(surface.Get(), nullptr, &c.rect, image.bytes.data(),
                                                D3DFMT_A8R8G8B8, image.pitch, nullptr, &source,
                                                FILTER_NONE, 0));
        EXPECT_TRUE(IsUnlocked(surface.Get()));
        const Pixels after = ReadSurface(surface.Get());
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                // For a failing case this is false everywhere, so the whole surface must match
                // what was read before the call. The coordinates are cast to LONG to compare as
                // signed numbers with the rectangle's fields. An empty rectangle such as left 2,
                // right 2 contains no x, so it too expects no change.
                const bool inside = c.expected == S_OK && LONG(x) >= c.rect.left &&
                                    LONG(x) < c.rect.right && LONG(y) >= c.rect.top &&
                                    LONG(y) < c.rect.bottom;
                // The pattern starts at the rectangle's corner, not the surface's: with {1, 1, 3,
                // 3}, surface pixel (2, 1) must hold Pattern(1, 0). The subtraction cannot wrap,
                // as it is evaluated for inside pixels only.
                const uint32_t want =
                    inside ? Pattern(x - c.rect.left, y - c.rect.top) : before.At(x, y);
                EXPECT_EQ(want, after.At(x, y)) << x << "," << y;
            }
        }
    }
}

// A source in memory carries no size of its own, so its rectangle is mandatory, while the
// destination's may be null. A source surface knows its size, which is why the surface to surface
// calls at the end leave out both rectangles and are rejected for the missing surface alone.
TEST_F(SurfaceLoad, RequiredArgumentsAndSourceRectangles) {
    Ref<IDirect3DSurface8> surface;
    MakeSurface(2, 2, D3DFMT_A8R8G8B8, &surface);
    const MemoryImage image(2, 2);
    const RECT whole = {0, 0, 2, 2};
    const struct {
        const char* why;
        IDirect3DSurface8* destination;
        const void* memory;
        const RECT* source;
    } cases[] = {
        {"no destination", nullptr, image.bytes.data(), &whole},
        {"no source memory", surface.Get(), nullptr, &whole},
        {"no source rectangle", surface.Get(), image.bytes.data(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  SurfaceFromMemory(c.destination, nullptr, nullptr, c.memory, D3DFMT_A8R8G8B8,
                                    image.pitch, nullptr, c.source, FILTER_NONE, 0));
    }
    // Inverted or negative source rectangles would give the codec a wrapped-around width.
    const RECT bad[] = {{1, 0, 0, 2}, {0, 2, 2, 1}, {-1, 0, 1, 2}};
    for (const RECT& r : bad) {
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  SurfaceFromMemory(surface.Get(), nullptr, nullptr, image.bytes.data(),
                                    D3DFMT_A8R8G8B8, image.pitch, nullptr, &r, FILTER_NONE, 0));
    }
    EXPECT_TRUE(IsUnlocked(surface.Get()));
    EXPECT_EQ(D3DERR_INVALIDCALL, SurfaceFromSurface(nullptr, nullptr, nullptr, surface.Get(),
                                                     nullptr, nullptr, FILTER_NONE, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, SurfaceFromSurface(surface.Get(), nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, FILTER_NONE, 0));
}

TEST_F(SurfaceLoad, DefaultFilterOfColourSourcesDithers) {
    // L8 value 4 into R5G6B5: 4 / 255 * 31 = 0.486, so rounding gives 0 and the 4x4 dither gives 1
    // where the threshold is above 0.514. USE_DEFAULT must match FILTER_TRIANGLE | FILTER_DITHER
    // at the same size and at a different size.
    std::vector<uint8_t> luminance(8 * 8, 4);
    const RECT whole = {0, 0, 8, 8};
    const struct { UINT size; } sizes[] = {{8}, {4}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.size);
        Ref<IDirect3DSurface8> byDefault, explicitWord, rounded;
        MakeSurface(s.size, s.size, D3DFMT_R5G6B5, &byDefault);
        MakeSurface(s.size, s.size, D3DFMT_R5G6B5, &explicitWord);
        MakeSurface(s.size, s.size, D3DFMT_R5G6B5, &rounded);
        const HRESULT a = SurfaceFromMemory(byDefault.Get(), nullptr, nullptr, luminance.data(),
                                            D3DFMT_L8, 8, nullptr, &whole, USE_DEFAULT, 0);
        const HRESULT b =
            SurfaceFromMemory(explicitWord.Get(), nullptr, nullptr, luminance.data(), D3DFMT_L8, 8,
                              nullptr, &whole, FILTER_TRIANGLE | FILTER_DITHER, 0);
        const HRESULT c = SurfaceFromMemory(rounded.Get(), nullptr, nullptr, luminance.data(),
                                            D3DFMT_L8, 8, nullptr, &whole, FILTER_TRIANGLE, 0);
        // The codes are compared with each other instead of with S_OK, so the default must behave
        // like the explicit word even when the conversion is refused.
        EXPECT_EQ(b, a);
        EXPECT_EQ(ReadSurface(explicitWord.Get()), ReadSurface(byDefault.Get()));
        // After a failed load the surfaces hold no converted pixels, so a difference can only be
        // demanded on success. It proves that the dither really changes this image; without it the
        // equality above would also hold for a default that merely rounds.
        if (a == S_OK) {
            EXPECT_NE(ReadSurface(rounded.Get()), ReadSurface(byDefault.Get()));
        }
        EXPECT_EQ(b, c);
    }
}

TEST_F(SurfaceLoad, DefaultFilterOfBumpMapSourcesIsPoint) {
    Ref<IDirect3DSurface8> half;
    MakeSurface(2, 2, D3DFMT_V8U8, &half);
    std::vector<uint16_t> bump(4 * 4);
    // Both bytes of a texel hold its index, so texel 5 is 0x0505 and all sixteen differ. Which
    // texels a filter picked can then be told from the result. A row of four two-byte texels makes
    // the pitch 8.
    for (uint32_t k = 0; k < bump.size(); ++k) bump[k] = uint16_t(0x0101 * k);
    const RECT whole = {0, 0, 4, 4};
    const HRESULT hr = SurfaceFromMemory(half.Get(), nullptr, nullptr, bump.data(), D3DFMT_V8U8, 8,
                                         nullptr, &whole, USE_DEFAULT, 0);
    Ref<IDirect3DSurface8> pointed;
    MakeSurface(2, 2, D3DFMT_V8U8, &pointed);
    const HRESULT point =
        SurfaceFromMemory(pointed.Get(), nullptr, nullptr, bump.data(), D3DFMT_V8U8, 8, nullptr,
                          &whole, FILTER_POINT | FILTER_DITHER, 0);
    // This runs before the skip, so the two filter words must return the same code even where the
    // format cannot be converted; only the pixel comparison depends on success.
    EXPECT_EQ(point, hr);
    if (hr != S_OK) GTEST_SKIP() << "no V8U8 codec yet";
    EXPECT_EQ(ReadSurface(pointed.Get()), ReadSurface(half.Get()));
}

// USE_DEFAULT must give exactly the result of its default word and of no other: each case
// loads a varied image at a changed size with the default and with several explicit words.
TEST_F(SurfaceLoad, DefaultFilterIsTheDitheredTriangleOrForBumpMapsTheDitheredPoint) {
    std::vector<uint8_t> luminance(8 * 8);
    // 73 and the prime 251 share no factor, so the 64 values are all different: 19, 92, 165, 238,
    // 60 and so on. Neighbours differ strongly, which makes triangle, box, point and linear
    // filtering give different pixels.
    for (uint32_t k = 0; k < luminance.size(); ++k) luminance[k] = uint8_t((k * 73 + 19) % 251);
    std::vector<uint32_t> bump(8 * 8);
    // The products wrap modulo 2^32, which is well defined for unsigned values, and spread varied
    // bits over both 16-bit halves of each texel.
    for (uint32_t k = 0; k < bump.size(); ++k) bump[k] = (k * 0x2F3B7u + 0x1234u) * 0x9E3779B1u;
    const struct {
        const char* why;
        D3DFORMAT sourceFormat, destinationFormat;
        const void* memory;
        UINT pitch;
        DWORD expected;
        // Words whose result must differ from the default's. An entry belongs here only if it
        // gives other pixels for this very image and format pair.
        std::vector<DWORD> others;
    } cases[] = {
        {"colour source",
         D3DFMT_L8,
         D3DFMT_R5G6B5,
         luminance.data(),
         8,
         FILTER_TRIANGLE | FILTER_DITHER,
         {FILTER_TRIANGLE, FILTER_BOX | FILTER_DITHER, FILTER_POINT | FILTER_DITHER,
          FILTER_LINEAR | FILTER_DITHER}},
        // V16U16 into 5-bit fields, where the dither shows.
        {"bump-map source",
         D3DFMT_V16U16,
         D3DFMT_L6V5U5,
         bump.data(),
         32,
         FILTER_POINT | FILTER_DITHER,
         {FILTER_POINT}},
    };
    const RECT whole = {0, 0, 8, 8};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each call loads into a surface of its own, so two results can match only because the
        // loads agree, not because one left the other's pixels in place. Going from 8x8 to 4x4
        // makes the resampling filter matter as well as the dither.
        const auto load = [&](DWORD filter, Pixels* out) {
            Ref<IDirect3DSurface8> surface;
            MakeSurface(4, 4, c.destinationFormat, &surface);
            const HRESULT hr =
                SurfaceFromMemory(surface.Get(), nullptr, nullptr, c.memory, c.sourceFormat,
                                  c.pitch, nullptr, &whole, filter, 0);
            *out = ReadSurface(surface.Get());
            return hr;
        };
        Pixels byDefault, wanted;
        ASSERT_EQ(S_OK, load(USE_DEFAULT, &byDefault));
        ASSERT_EQ(S_OK, load(c.expected, &wanted));
        EXPECT_EQ(wanted, byDefault);
        for (DWORD other : c.others) {
            Pixels got;
            // An explicit word that the loader refuses is passed over, because the untouched
            // surface would say nothing about the default.
            if (load(other, &got) == S_OK) {
                EXPECT_NE(got, byDefault) << std::hex << other;
            }
        }
    }
}

// The part starts at x 2 and y 1, so a rectangle that is ignored, applied twice or has its axes
// exchanged gives wrong colours. Its size, 2x3, is the destination's, as FILTER_NONE is to copy
// without scaling.
TEST_F(SurfaceLoad, SurfaceFromSurfaceRebasesTheSourceRectangle) {
    Ref<IDirect3DSurface8> source, destination, whole;
    MakeSurface(5, 4, D3DFMT_A8R8G8B8, &source);
    MakeSurface(2, 3, D3DFMT_X8R8G8B8, &destination);
    MakeSurface(5, 4, D3DFMT_A8R8G8B8, &whole);
    surface_test::FillSurface(source.Get(), Pattern);
    const RECT part = {2, 1, 4, 4};
    ASSERT_EQ(S_OK, SurfaceFromSurface(destination.Get(), nullptr, nullptr, source.Get(), nullptr,
                                       &part, FILTER_NONE, 0));
    const Pixels got = ReadSurface(destination.Get());
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 2; ++x) {
            // The destination has no alpha, and its unused top byte is expected to read as zero,
            // so the pattern's 0xFF is masked off. Destination (0, 0) comes from source (2, 1):
            // 0xFF222203 becomes 0x00222203.
            EXPECT_EQ(Pattern(x + 2, y + 1) & 0x00FFFFFFu, got.At(x, y)) << x << "," << y;
        }
    }
    // A null source rectangle is the whole source.
    ASSERT_EQ(S_OK, SurfaceFromSurface(whole.Get(), nullptr, nullptr, source.Get(), nullptr,
                                       nullptr, FILTER_BOX, 0));
    EXPECT_EQ(ReadSurface(source.Get()), ReadSurface(whole.Get()));
    // Right is 6 on a source 5 pixels wide. Unlike a memory source, a surface has known bounds to
    // check against.
    const RECT beyond = {0, 0, 6, 4};
    EXPECT_EQ(D3DERR_INVALIDCALL, SurfaceFromSurface(whole.Get(), nullptr, nullptr, source.Get(),
                                                     nullptr, &beyond, FILTER_BOX, 0));
}

// Colour to bump-map is a pair the conversion refuses, with valid arguments on both sides. The
// error has to come back with neither surface locked, or later locks of the caller's surfaces
// would be affected.
TEST_F(SurfaceLoad, SourceIsUnlockedWhenTheConversionFails) {
    Ref<IDirect3DSurface8> source, destination;
    MakeSurface(4, 4, D3DFMT_X8R8G8B8, &source);
    MakeSurface(4, 4, D3DFMT_V8U8, &destination);
    EXPECT_EQ(E_FAIL, SurfaceFromSurface(destination.Get(), nullptr, nullptr, source.Get(), nullptr,
                                         nullptr, FILTER_POINT, 0));
    EXPECT_TRUE(IsUnlocked(source.Get()));
    EXPECT_TRUE(IsUnlocked(destination.Get()));
    // One surface serves as both source and destination here, with a filter word of 0. The call
    // must be rejected and the surface must end unlocked.
    EXPECT_EQ(D3DERR_INVALIDCALL, SurfaceFromSurface(source.Get(), nullptr, nullptr, source.Get(),
                                                     nullptr, nullptr, 0, 0));
    EXPECT_TRUE(IsUnlocked(source.Get()));
}

TEST_F(SurfaceLoad, FailedLocksReturnTheirCodeAndLeaveNothingLocked) {
    Ref<IDirect3DSurface8> source, destination;
    MakeSurface(4, 4, D3DFMT_A8R8G8B8, &source);
    MakeSurface(2, 2, D3DFMT_A8R8G8B8, &destination);
    surface_test::FillSurface(source.Get(), Pattern);
    // Counted after both surfaces exist, so any rise seen in the sweep comes from an object that a
    // load created and did not release.
    const uint64_t live = soft::LiveObjectCount();
    const uint32_t failures = softtest::SweepFaults(
        soft::FAULT_LOCK,
        [&] {
            return SurfaceFromSurface(destination.Get(), nullptr, nullptr, source.Get(), nullptr,
                                      nullptr, FILTER_BOX, 0);
        },
        [&](HRESULT hr, uint32_t failedAt) {
            // A failedAt of 0 marks the run in which no lock failed; otherwise it is the number of
            // the lock that did. The device's own code must come through unchanged, and when the
            // second lock fails the first must already have been undone.
            EXPECT_EQ(failedAt ? E_OUTOFMEMORY : S_OK, hr) << "lock " << failedAt;
            EXPECT_TRUE(IsUnlocked(source.Get()));
            EXPECT_TRUE(IsUnlocked(destination.Get()));
            EXPECT_EQ(live, soft::LiveObjectCount());
        });
    EXPECT_EQ(2u, failures);  // the source's lock, then the destination's
    const Pixels got = ReadSurface(destination.Get());
    // Rounded means of columns 2, 3 and rows 2, 3: red (0x22 + 0x33) * 2 + 2 >> 2 = 0x2B, green
    // (0x44 + 0x66) * 2 + 2 >> 2 = 0x55, blue 4 + 5 + 5 + 6 + 2 >> 2 = 5.
    EXPECT_EQ(0xFF2B5505u, got.At(1, 1)) << std::hex << got.At(1, 1);
}

TEST_F(SurfaceLoad, AllocationFailuresLeakNothingAndUnlock) {
    Ref<IDirect3DSurface8> source, destination;
    MakeSurface(5, 3, D3DFMT_A8R8G8B8, &source);
    MakeSurface(3, 2, D3DFMT_R5G6B5, &destination);
    surface_test::FillSurface(source.Get(), Pattern);
    const auto load = [&] {
        return SurfaceFromSurface(destination.Get(), nullptr, nullptr, source.Get(), nullptr,
                                  nullptr, FILTER_POINT | FILTER_DITHER, 0);
    };
    // A load without faults comes first, giving the pixels that later successful runs are measured
    // against.
    ASSERT_EQ(S_OK, load());
    const Pixels reference = ReadSurface(destination.Get());
    const uint64_t failed = testing_alloc::SweepAllocationFailures(
        [&] {
            // Clearing the destination before each run keeps the pixels of an earlier successful
            // run from passing as the result of one that wrote nothing.
            surface_test::FillSurface(destination.Get(), [](uint32_t, uint32_t) { return 0u; });
            return load();
        },
        [&](HRESULT hr, uint64_t failedAt) {
            if (failedAt == 0) {
                EXPECT_EQ(S_OK, hr);
            }
            // A failed allocation need not fail the load, so S_OK is accepted for any failedAt,
            // but then the pixels must be complete and equal to the reference. Success with a
            // partly written surface is what this catches.
            if (hr == S_OK) {
                EXPECT_TRUE(reference.values == ReadSurface(destination.Get()).values)
                    << "allocation " << failedAt;
            } else {
                EXPECT_TRUE(hr == E_FAIL || hr == E_OUTOFMEMORY) << "allocation " << failedAt;
            }
            EXPECT_TRUE(IsUnlocked(source.Get()));
            EXPECT_TRUE(IsUnlocked(destination.Get()));
        });
    // At least two allocations must have been failed, so the sweep cannot pass without having
    // exercised any error path.
    EXPECT_GE(failed, 2u);
}

TEST_F(SurfaceLoad, VolumeBoxesAndVolumeToVolume) {
    Ref<IDirect3DVolume8> source, destination;
    MakeVolume(3, 2, 4, D3DFMT_A8R8G8B8, &source);
    MakeVolume(3, 2, 4, D3DFMT_A8R8G8B8, &destination);
    // Each texel stores its own coordinates, one per byte: (2, 1, 3) is 0xFF030102.
    surface_test::FillVolume(source.Get(), [](uint32_t x, uint32_t y, uint32_t z) {
        return 0xFF000000u | (z << 16) | (y << 8) | x;
    });
    // A box lists left, top, right, bottom, front, back, with the last three of each pair
    // exclusive in the same way as a rectangle: {0, 0, 3, 2, 1, 4} covers slices 1 to 3. The same
    // box is used on both sides, so texels keep their place.
    const struct {
        const char* why;
        D3DBOX box;
        HRESULT expected;
    } cases[] = {
        {"back equal to the depth", {0, 0, 3, 2, 1, 4}, S_OK},
        {"empty box", {1, 1, 1, 1, 2, 2}, S_OK},
        {"back one beyond the depth", {0, 0, 3, 2, 1, 5}, D3DERR_INVALIDCALL},
        {"front beyond back", {0, 0, 3, 2, 3, 2}, D3DERR_INVALIDCALL},
        {"right one beyond the width", {0, 0, 4, 2, 0, 1}, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.expected, VolumeFromVolume(destination.Get(), nullptr, &c.box, source.Get(),
                                               nullptr, &c.box, FILTER_NONE, 0));
        EXPECT_TRUE(IsUnlocked(source.Get()));
        EXPECT_TRUE(IsUnlocked(destination.Get()));
    }
    const Pixels got = ReadVolume(destination.Get());
    const Pixels want = ReadVolume(source.Get());
    // Slice 0 is left out because the only successful box with any texels starts at front 1, so
    // nothing was copied there.
    for (uint32_t z = 1; z < 4; ++z) {
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(want.At(x, y, z), got.At(x, y, z));
        }
    }
    // Left is 2 and right is 1. The four-pixel buffer is no real image; the call has to fail on
    // the box before the memory matters.
    const D3DBOX inverted = {2, 0, 1, 1, 0, 1};
    uint32_t memory[4] = {};
    EXPECT_EQ(D3DERR_INVALIDCALL,
              VolumeFromMemory(destination.Get(), nullptr, nullptr, memory, D3DFMT_A8R8G8B8, 4, 4,
                               nullptr, &inverted, FILTER_NONE, 0));
}

TEST_F(SurfaceLoad, BlockSurfacesAreLockedWholeWithAbsoluteRectangles) {
    // An 8x8 DXT1 surface of four blue blocks; white goes into the block at (4, 4, 8, 8) only.
    Ref<IDirect3DSurface8> blocks, readBack;
    MakeSurface(8, 8, D3DFMT_DXT1, &blocks);
    MakeSurface(4, 4, D3DFMT_A8R8G8B8, &readBack);
    const uint8_t blue[8] = {0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(S_OK, blocks->LockRect(&locked, nullptr, 0));
    for (int k = 0; k < 4; ++k) {
        // Blocks are numbered row by row. The pitch spans one row of blocks, not one row of
        // pixels, and a DXT1 block takes 8 bytes, so block 3 lies at Pitch + 8.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + (k / 2) * locked.Pitch + (k % 2) * 8,
                    blue, 8);
    }
    blocks->UnlockRect();

    const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    const RECT corner = {4, 4, 8, 8}, whole = {0, 0, 4, 4};
    ASSERT_EQ(S_OK, SurfaceFromMemory(blocks.Get(), nullptr, &corner, white.data(), D3DFMT_A8R8G8B8,
                                      16, nullptr, &whole, FILTER_NONE, 0));
    ASSERT_EQ(S_OK, blocks->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    // Blocks 0 to 2 must keep their exact bytes, which shows that the load wrote nothing outside
    // its own block. Block 3 is checked through its colour below.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(0, std::memcmp(
                         static_cast<uint8_t*>(locked.pBits) + (k / 2) * locked.Pitch + (k % 2) * 8,
                         blue, 8))
            << "block " << k;
    }
    blocks->UnlockRect();

    // Read back through the source side of the same rule.
    const struct {
        // The two rectangles share their rows and differ in x, so dropping the horizontal offset
        // would return the wrong block's colour.
        RECT rect;
        uint32_t expected;
    } reads[] = {{{4, 4, 8, 8}, 0xFFFFFFFFu}, {{0, 4, 4, 8}, 0xFF0000FFu}};
    for (const auto& r : reads) {
        ASSERT_EQ(S_OK, SurfaceFromSurface(readBack.Get(), nullptr, nullptr, blocks.Get(), nullptr,
                                           &r.rect, FILTER_NONE, 0));
        for (uint32_t v : ReadSurface(readBack.Get()).values) EXPECT_EQ(r.expected, v);
    }
    EXPECT_TRUE(IsUnlocked(blocks.Get()));

    // Off the block grid the rectangle cannot be locked on its own; the whole surface is, and the
    // codec decodes and compresses again the four blocks it touches.
    const RECT middle = {2, 2, 6, 6};
    ASSERT_EQ(S_OK, SurfaceFromMemory(blocks.Get(), nullptr, &middle, white.data(), D3DFMT_A8R8G8B8,
                                      16, nullptr, &whole, FILTER_NONE, 0));
    Ref<IDirect3DSurface8> all;
    MakeSurface(8, 8, D3DFMT_A8R8G8B8, &all);
    ASSERT_EQ(S_OK, SurfaceFromSurface(all.Get(), nullptr, nullptr, blocks.Get(), nullptr, nullptr,
                                       FILTER_NONE, 0));
    const Pixels got = ReadSurface(all.Get());
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // White is the union of both loads: the middle square and the corner block written
            // earlier. Pixel (7, 7) is white from the first load and (2, 2) from the second. Exact
            // equality is possible because each block holds at most two colours, blue and white,
            // which R5G6B5 endpoints store without loss.
            const bool white = (x >= 2 && x < 6 && y >= 2 && y < 6) || (x >= 4 && y >= 4);
            EXPECT_EQ(white ? 0xFFFFFFFFu : 0xFF0000FFu, got.At(x, y)) << x << "," << y;
        }
    }
}

TEST_F(SurfaceLoad, BlockVolumesAreLockedWholeWithAbsoluteBoxes) {
    // An 8x8x2 DXT1 volume of blue blocks; white goes into block (1, 1) of slice 1 only.
    Ref<IDirect3DVolume8> blocks, readBack;
    MakeVolume(8, 8, 2, D3DFMT_DXT1, &blocks);
    MakeVolume(8, 8, 2, D3DFMT_A8R8G8B8, &readBack);
    const uint8_t blue[8] = {0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    D3DLOCKED_BOX locked = {};
    ASSERT_EQ(S_OK, blocks->LockBox(&locked, nullptr, 0));
    for (int k = 0; k < 8; ++k) {
        // Each slice holds its own 2x2 grid of blocks: k / 4 is the slice, (k / 2) % 2 the block
        // row and k % 2 the column. Block 6 therefore lies at SlicePitch + RowPitch.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + (k / 4) * locked.SlicePitch +
                        ((k / 2) % 2) * locked.RowPitch + (k % 2) * 8,
                    blue, 8);
    }
    blocks->UnlockBox();

    const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    // The source box starts at the origin of its own memory while the destination's starts at (4,
    // 4, 1); the two are independent and only their 4x4x1 sizes agree.
    const D3DBOX corner = {4, 4, 8, 8, 1, 2}, whole = {0, 0, 4, 4, 0, 1};
    ASSERT_EQ(S_OK, VolumeFromMemory(blocks.Get(), nullptr, &corner, white.data(), D3DFMT_A8R8G8B8,
                                     16, 64, nullptr, &whole, FILTER_NONE, 0));
    EXPECT_TRUE(IsUnlocked(blocks.Get()));
    ASSERT_EQ(S_OK, VolumeFromVolume(readBack.Get(), nullptr, nullptr, blocks.Get(), nullptr,
                                     nullptr, FILTER_NONE, 0));
    const Pixels got = ReadVolume(readBack.Get());
    for (uint32_t z = 0; z < 2; ++z) {
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                const bool inside = z == 1 && x >= 4 && y >= 4;
                EXPECT_EQ(inside ? 0xFFFFFFFFu : 0xFF0000FFu, got.At(x, y, z))
                    << x << "," << y << "," << z;
            }
        }
    }
    // The source side of the same rule: the box stays absolute in the whole locked volume.
    Ref<IDirect3DVolume8> one;
    MakeVolume(4, 4, 1, D3DFMT_A8R8G8B8, &one);
    ASSERT_EQ(S_OK, VolumeFromVolume(one.Get(), nullptr, nullptr, blocks.Get(), nullptr, &corner,
                                     FILTER_NONE, 0));
    for (uint32_t v : ReadVolume(one.Get()).values) EXPECT_EQ(0xFFFFFFFFu, v);
}

TEST_F(SurfaceLoad, EachSideIsReadWithItsOwnPalette) {
    // P8 to P8 of the same size through two palettes: source index i is colour i of the source
    // palette, which the destination palette holds at index 255 - i.
    std::vector<PALETTEENTRY> forward(256), reversed(256);
    for (int i = 0; i < 256; ++i) {
        // Red equals the index, so all 256 colours differ and each has exactly one match in the
        // other palette.
        forward[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A), 255};
        reversed[255 - i] = forward[i];
    }
    Ref<IDirect3DSurface8> source, destination;
    MakeSurface(4, 2, D3DFMT_P8, &source);
    MakeSurface(4, 2, D3DFMT_P8, &destination);
    surface_test::FillSurface(source.Get(),
                              [](uint32_t x, uint32_t y) { return 37 * x + 101 * y; });
    ASSERT_EQ(S_OK, SurfaceFromSurface(destination.Get(), reversed.data(), nullptr, source.Get(),
                                       forward.data(), nullptr, FILTER_NONE, 0));
    const Pixels got = ReadSurface(destination.Get());
    for (uint32_t y = 0; y < 2; ++y) {
        // Pixel (1, 1) has index 138 and must become 117. Since 255 is odd, 255 - i never equals
        // i, so indices copied without going through the colours fail at every pixel. The largest
        // index is 212, or 219 in the volume, which fits P8.
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(255 - (37 * x + 101 * y), got.At(x, y));
    }

    Ref<IDirect3DVolume8> sourceVolume, destinationVolume;
    MakeVolume(4, 2, 2, D3DFMT_P8, &sourceVolume);
    MakeVolume(4, 2, 2, D3DFMT_P8, &destinationVolume);
    surface_test::FillVolume(sourceVolume.Get(), [](uint32_t x, uint32_t y, uint32_t z) {
        return 37 * x + 101 * y + 7 * z;
    });
    ASSERT_EQ(S_OK, VolumeFromVolume(destinationVolume.Get(), reversed.data(), nullptr,
                                     sourceVolume.Get(), forward.data(), nullptr, FILTER_NONE, 0));
    const Pixels gotVolume = ReadVolume(destinationVolume.Get());
    for (uint32_t z = 0; z < 2; ++z) {
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                EXPECT_EQ(255 - (37 * x + 101 * y + 7 * z), gotVolume.At(x, y, z));
            }
        }
    }
}

// A block surface or volume smaller than a block is told its size: the pixels beyond it are
// filled by repeating the real ones before the block is compressed.
TEST_F(SurfaceLoad, BlockResourcesSmallerThanABlockRepeatTheirPixels) {
    const struct { UINT width, height; } sizes[] = {{2, 2}, {1, 2}, {2, 1}, {1, 1}};
    const uint32_t colours[4] = {0xFFF00000u, 0xFF00F000u, 0xFF0000F0u, 0xFF808080u};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        uint32_t expected[16];
        for (uint32_t i = 0; i < 16; ++i) {
            // The remainder repeats the real pixels across the 4x4 block. For 1x2, entry 5 is
            // column 1, row 1; its x wraps to 0 and y stays 1, giving colours[2]. The factor 2 is
            // the source row length, which stays two pixels even when the width is 1.
            const uint32_t x = (i % 4) % size.width, y = (i / 4) % size.height;
            expected[i] = colours[2 * y + x];
        }
        uint8_t block[8];
        // The expected block comes from the encoder applied to the repeated pixels, so the
        // comparisons below are byte for byte and involve no decoding.
        EncodeDxt1Block(expected, block);

        // RECT holds signed LONGs, and brace initialisation does not allow the narrowing from UINT
        // without a cast; D3DBOX has unsigned fields and needs none.
        const RECT rect = {0, 0, LONG(size.width), LONG(size.height)};
        const D3DBOX box = {0, 0, size.width, size.height, 0, 1};
        Ref<IDirect3DSurface8> surface;
        MakeSurface(size.width, size.height, D3DFMT_DXT1, &surface);
        ASSERT_EQ(S_OK, SurfaceFromMemory(surface.Get(), nullptr, nullptr, colours, D3DFMT_A8R8G8B8,
                                          8, nullptr, &rect, FILTER_NONE, 0));
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(S_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        EXPECT_EQ(0, std::memcmp(locked.pBits, block, 8));
        surface->UnlockRect();

        Ref<IDirect3DVolume8> volume;
        MakeVolume(size.width, size.height, 1, D3DFMT_DXT1, &volume);
        ASSERT_EQ(S_OK, VolumeFromMemory(volume.Get(), nullptr, nullptr, colours, D3DFMT_A8R8G8B8,
                                         8, 16, nullptr, &box, FILTER_NONE, 0));
        D3DLOCKED_BOX lockedBox = {};
        ASSERT_EQ(S_OK, volume->LockBox(&lockedBox, nullptr, D3DLOCK_READONLY));
        EXPECT_EQ(0, std::memcmp(lockedBox.pBits, block, 8));
        volume->UnlockBox();
    }
}

// A DDS file of 32-bit A8R8G8B8 pixels with the given levels.
std::vector<uint8_t> DdsFile(uint32_t width, uint32_t height, uint32_t levels) {
    std::vector<uint8_t> bytes = DdsBuilder()
                                     .HeaderFlags(0x1007 | (levels > 1 ? 0x20000 : 0))
                                     .Size(width, height)
                                     .Levels(levels)
                                     .Rgb(0x41, 32, 0x0000FF00u, 0xFF000000u)  // with alpha
                                     .Header();
    for (uint32_t level = 0, w = width, h = height; level < levels; ++level) {
        // A pixel holds its level above bit 16 and its index below, so pixel 3 of level 1 is
        // 0xFF010003. A level may have at most 65536 pixels before the index runs into the level.
        for (uint32_t k = 0; k < w * h; ++k) PutU32(&bytes, 0xFF000000u | (level << 16) | k);
        // Each side halves, rounding down, but never below 1, so levels after 1x1 still hold one
        // pixel.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return bytes;
}

TEST_F(SurfaceLoad, EncodedMemoryLoadsOnlyTheFirstImage) {
    const std::vector<uint8_t> file = DdsFile(4, 4, 3);
    Ref<IDirect3DSurface8> surface;
    MakeSurface(4, 4, D3DFMT_A8R8G8B8, &surface);
    ImageInfo info = {};
    ASSERT_EQ(S_OK, SurfaceFromEncodedMemory(surface.Get(), nullptr, nullptr, file.data(),
                                             UINT(file.size()), nullptr, FILTER_NONE, 0, &info));
    // The information describes the file, so it reports all three levels although only one was
    // loaded.
    EXPECT_EQ(3u, info.mipLevels);
    const Pixels got = ReadSurface(surface.Get());
    // Level 0 pixels have a zero red byte, so data taken from a smaller level would be recognised.
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(0xFF000000u | k, got.values[k]);

    const RECT part = {1, 1, 3, 3}, outside = {0, 0, 5, 4};
    Ref<IDirect3DSurface8> small;
    MakeSurface(2, 2, D3DFMT_A8R8G8B8, &small);
    ASSERT_EQ(S_OK, SurfaceFromEncodedMemory(small.Get(), nullptr, nullptr, file.data(),
                                             UINT(file.size()), &part, FILTER_NONE, 0, nullptr));
    // Pixel (1, 1) of the part is (2, 2) of the image, whose index is 2 * 4 + 2 = 10, or 0x0A.
    EXPECT_EQ(0xFF00000Au, ReadSurface(small.Get()).At(1, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              SurfaceFromEncodedMemory(small.Get(), nullptr, nullptr, file.data(),
                                       UINT(file.size()), &outside, FILTER_NONE, 0, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, SurfaceFromEncodedMemory(small.Get(), nullptr, nullptr,
                                                           file.data(), 0, nullptr, 0, 0, nullptr));
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Bytes that are no recognisable image give a code of their own, distinct from the one for bad
    // arguments such as the zero size above.
    EXPECT_EQ(IMGERR_INVALIDDATA, SurfaceFromEncodedMemory(small.Get(), nullptr, nullptr, junk, 8,
                                                           nullptr, FILTER_NONE, 0, nullptr));
    EXPECT_TRUE(IsUnlocked(small.Get()));
}

}  // namespace
