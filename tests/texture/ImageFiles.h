// tests/texture/ImageFiles.h
// Small builders of encoded images for the texture tests: bottom-up BMP files of 24 or 8 bits
// (pixels from a function of x and y) and DDS files of 32-bit or DXT1 data, single or cube.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace files {

inline void PutU16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// A 24-bit bottom-up bitmap; pixel(x, y) gives 0xRRGGBB for row y counted from the top.
inline std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height,
                                  const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutU32(&out, 54 + rowBytes * height);
    PutU32(&out, 0);
    PutU32(&out, 54);
    PutU32(&out, 40);
    PutU32(&out, width);
    PutU32(&out, height);
    PutU16(&out, 1);
    PutU16(&out, 24);
    for (int i = 0; i < 6; ++i) PutU32(&out, 0);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c >> 16));
        }
        for (uint32_t pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

// An 8-bit bottom-up bitmap with a palette of 256 colours given as 0xRRGGBB; index(x, y) per
// pixel.
inline std::vector<uint8_t> Bmp8(uint32_t width, uint32_t height,
                                 const std::vector<uint32_t>& colours,
                                 const std::function<uint8_t(uint32_t, uint32_t)>& index) {
    const uint32_t rowBytes = (width + 3) & ~3u;
    const uint32_t headerBytes = 54 + 256 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutU32(&out, headerBytes + rowBytes * height);
    PutU32(&out, 0);
    PutU32(&out, headerBytes);
    PutU32(&out, 40);
    PutU32(&out, width);
    PutU32(&out, height);
    PutU16(&out, 1);
    PutU16(&out, 8);
    PutU32(&out, 0);
    PutU32(&out, 0);
    PutU32(&out, 0);
    PutU32(&out, 0);
    PutU32(&out, 256);
    PutU32(&out, 0);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t c = i < colours.size() ? colours[i] : 0;
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        out.push_back(0);
    }
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) out.push_back(index(x, y));
        for (uint32_t pad = width; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

constexpr uint32_t DDS_FOURCC_DXT1 = 0x31545844u;
constexpr uint32_t DDS_CUBE_ALL_FACES = 0x200 | 0xFC00;

// A DDS file of A8R8G8B8 pixels (fourCC 0) or DXT1 blocks; each level of each face is filled by
// fill(face, level, bytes of that level).
struct DdsFile {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t levels = 1;
    uint32_t fourCC = 0;
    uint32_t caps2 = 0;

    uint32_t LevelBytes(uint32_t w, uint32_t h) const {
        if (fourCC) return ((w + 3) / 4) * ((h + 3) / 4) * 8;
        return w * h * 4;
    }

    std::vector<uint8_t> Bytes(
        const std::function<void(uint32_t, uint32_t, uint8_t*, uint32_t)>& fill) const {
        std::vector<uint8_t> out;
        PutU32(&out, 0x20534444u);
        PutU32(&out, 124);
        PutU32(&out, 0x1007);
        PutU32(&out, height);
        PutU32(&out, width);
        PutU32(&out, 0);
        PutU32(&out, 0);
        PutU32(&out, levels);
        for (int i = 0; i < 11; ++i) PutU32(&out, 0);
        PutU32(&out, 32);
        PutU32(&out, fourCC ? 0x4 : 0x41);
        PutU32(&out, fourCC);
        PutU32(&out, fourCC ? 0 : 32);
        PutU32(&out, fourCC ? 0 : 0x00FF0000u);
        PutU32(&out, fourCC ? 0 : 0x0000FF00u);
        PutU32(&out, fourCC ? 0 : 0x000000FFu);
        PutU32(&out, fourCC ? 0 : 0xFF000000u);
        PutU32(&out, 0x1000);
        PutU32(&out, caps2);
        PutU32(&out, 0);
        PutU32(&out, 0);
        PutU32(&out, 0);
        const uint32_t faces = (caps2 & 0xFC00) ? 6 : 1;
        for (uint32_t face = 0; face < faces; ++face) {
            uint32_t w = width, h = height;
            for (uint32_t level = 0; level < levels; ++level) {
                const uint32_t bytes = LevelBytes(w, h);
                const size_t at = out.size();
                out.resize(at + bytes);
                fill(face, level, out.data() + at, bytes);
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
            }
        }
        return out;
    }
};

}  // namespace files
