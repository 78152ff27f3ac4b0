// tests/pixel/CodecTestSupport.h
// Builders shared by the codec tests: regions over test-owned memory, codecs from the factory,
// and bit-exact comparison and printing of ColorF.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "pixel/PixelCodec.h"

namespace codec_test {

inline float F(uint32_t bits) {
    return std::bit_cast<float>(bits);
}
inline uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// ColorF compared by bit pattern, so -0 and +0 differ and a tolerance can never hide a fault.
struct ExactColor {
    ColorF c;
    bool operator==(const ExactColor& o) const { return std::memcmp(&c, &o.c, sizeof c) == 0; }
};
inline void PrintTo(const ExactColor& e, std::ostream* os) {
    *os << std::hexfloat << "(" << e.c.r << ", " << e.c.g << ", " << e.c.b << ", " << e.c.a << ")"
        << std::defaultfloat;
}
inline ExactColor Exact(ColorF c) {
    return {c};
}
inline ExactColor Exact(float r, float g, float b, float a) {
    return {{r, g, b, a}};
}

// A box of width x height x depth at the start of memory with the given pitches.
inline PixelRegion MakeRegion(D3DFORMAT format, uint8_t* pixels, uint32_t rowPitch,
                              uint32_t slicePitch, D3DBOX box) {
    PixelRegion region{};
    region.pixels = pixels;
    region.format = format;
    region.rowPitch = rowPitch;
    region.slicePitch = slicePitch;
    region.bounds = {0, 0, box.Right, box.Bottom, 0, box.Back};
    region.box = box;
    return region;
}

inline std::unique_ptr<PixelCodec> MakeCodec(const PixelRegion& region) {
    return std::unique_ptr<PixelCodec>(CreatePixelCodec(region));
}

inline std::vector<ColorF> DecodeBytes(D3DFORMAT format, uint32_t bytesPerPixel,
                                       std::vector<uint8_t> bytes, D3DCOLOR colorKey = 0,
                                       const PALETTEENTRY* palette = nullptr) {
    const uint32_t width = uint32_t(bytes.size() / bytesPerPixel);
    PixelRegion region =
        MakeRegion(format, bytes.data(), uint32_t(bytes.size()), 0, {0, 0, width, 1, 0, 1});
    region.colorKey = colorKey;
    region.palette = palette;
    auto codec = MakeCodec(region);
    std::vector<ColorF> out(width, ColorF{-7.0f, -7.0f, -7.0f, -7.0f});
    codec->DecodeRow(0, 0, out.data());
    return out;
}

// Encodes row y of slice z of a box of the given width at the start of its own memory.
inline std::vector<uint8_t> EncodeColors(D3DFORMAT format, uint32_t bytesPerPixel,
                                         const std::vector<ColorF>& in, bool dither = false,
                                         uint32_t y = 0, uint32_t z = 0,
                                         const PALETTEENTRY* palette = nullptr,
                                         uint8_t fill = 0xCD) {
    const uint32_t width = uint32_t(in.size());
    const uint32_t rowBytes = width * bytesPerPixel;
    std::vector<uint8_t> memory(size_t(rowBytes) * (y + 1) * (z + 1), fill);
    PixelRegion region = MakeRegion(format, memory.data(), rowBytes, rowBytes * (y + 1),
                                    {0, 0, width, y + 1, 0, z + 1});
    region.dither = dither ? 1 : 0;
    region.palette = palette;
    auto codec = MakeCodec(region);
    codec->EncodeRow(y, z, in.data());
    const size_t offset = size_t(z) * rowBytes * (y + 1) + size_t(y) * rowBytes;
    return std::vector<uint8_t>(memory.begin() + offset, memory.begin() + offset + rowBytes);
}

// Little-endian units of n bytes as a byte string.
inline std::vector<uint8_t> UnitBytes(const std::vector<uint32_t>& units, uint32_t n) {
    std::vector<uint8_t> bytes;
    for (uint32_t u : units) {
        for (uint32_t i = 0; i < n; ++i) bytes.push_back(uint8_t(u >> (8 * i)));
    }
    return bytes;
}
inline std::vector<uint32_t> BytesToUnits(const std::vector<uint8_t>& bytes, uint32_t n) {
    std::vector<uint32_t> units;
    for (size_t p = 0; p + n <= bytes.size(); p += n) {
        uint32_t u = 0;
        for (uint32_t i = 0; i < n; ++i) u |= uint32_t(bytes[p + i]) << (8 * i);
        units.push_back(u);
    }
    return units;
}

}  // namespace codec_test
