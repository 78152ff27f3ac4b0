// tests/images/PixelAt.h
// A picture as the whole-file writers take it: a function giving each pixel's colour.
#pragma once

#include <cstdint>
#include <functional>

// 0xRRGGBB of the pixel at x, y, rows counted from the top.
using PixelAt = std::function<uint32_t(uint32_t x, uint32_t y)>;
