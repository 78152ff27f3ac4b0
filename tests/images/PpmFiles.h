// tests/images/PpmFiles.h
// Binary pixmaps ("P6", maxval 255) of a picture given as a function of x and y.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/images/PixelAt.h"

// The header "P6\n<width> <height>\n255\n", then red, green, blue of each pixel, top row first.
inline std::vector<uint8_t> Ppm6(uint32_t width, uint32_t height, const PixelAt& pixel) {
    char header[64];
    const int n = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", width, height);
    std::vector<uint8_t> out(header, header + n);
    out.reserve(out.size() + size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            out.push_back(uint8_t(c >> 16));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c));
        }
    }
    return out;
}
