// tests/surface/SurfaceTestImage.h
// A pixel buffer for the conversion tests: rows padded beyond their bytes and pre-filled with a
// sentinel, so code that confuses pitch and row size, or writes outside the box, shows; and a
// box inside such a buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel/PixelRegion.h"

namespace surface_test {

constexpr uint8_t SENTINEL = 0xCD;

struct TestImage {
    uint32_t width, height, depth, bytesPerPixel, rowPitch, slicePitch;
    std::vector<uint8_t> bytes;

    TestImage(uint32_t w, uint32_t h, uint32_t d, uint32_t bpp, uint32_t padBytes = 7)
        : width(w),
          height(h),
          depth(d),
          bytesPerPixel(bpp),
          rowPitch(w * bpp + padBytes),
          slicePitch((w * bpp + padBytes) * h + 3),
          bytes(size_t((w * bpp + padBytes) * h + 3) * d + 1, SENTINEL) {}

    uint8_t* At(uint32_t x, uint32_t y, uint32_t z = 0) {
        return bytes.data() + size_t(z) * slicePitch + size_t(y) * rowPitch +
               size_t(x) * bytesPerPixel;
    }
    uint32_t Get(uint32_t x, uint32_t y, uint32_t z = 0) {
        const uint8_t* p = At(x, y, z);
        uint32_t v = 0;
        for (uint32_t k = 0; k < bytesPerPixel; ++k) v |= uint32_t(p[k]) << (8 * k);
        return v;
    }
    void Set(uint32_t x, uint32_t y, uint32_t z, uint32_t v) {
        uint8_t* p = At(x, y, z);
        for (uint32_t k = 0; k < bytesPerPixel; ++k) p[k] = uint8_t(v >> (8 * k));
    }
    // Every pixel of the box from f(x, y, z).
    template <typename F>
    void Fill(F f) {
        for (uint32_t z = 0; z < depth; ++z)
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) Set(x, y, z, f(x, y, z));
    }
    PixelRegion Region(D3DFORMAT format, D3DCOLOR colorKey = 0,
                       const PALETTEENTRY* palette = nullptr) {
        PixelRegion r = {};
        r.pixels = bytes.data();
        r.format = format;
        r.rowPitch = rowPitch;
        r.slicePitch = depth > 1 ? slicePitch : 0;
        r.bounds = {0, 0, width, height, 0, depth};
        r.box = r.bounds;
        r.colorKey = colorKey;
        r.palette = palette;
        return r;
    }
};

// A box of w x h x d inside a larger picture: two spare columns on the left, one on the right,
// a spare row above and below, padded rows.
struct Picture {
    TestImage image;
    uint32_t w, h, d;
    Picture(uint32_t w_, uint32_t h_, uint32_t d_, uint32_t bpp, uint32_t pad)
        : image(w_ + 3, h_ + 2, d_, bpp, pad), w(w_), h(h_), d(d_) {}
    PixelRegion Region(D3DFORMAT format, D3DCOLOR colorKey = 0) {
        PixelRegion r = image.Region(format, colorKey);
        r.box = {2, 1, 2 + w, 1 + h, 0, d};
        return r;
    }
};

}  // namespace surface_test
