// bench/BaselineLoops.h
// Plain integer loops that serve as baselines in more than one benchmark file.
#pragma once

#include <cstdint>
#include <vector>

// Levels 1, 2, ... of a square A8R8G8B8 picture of the given power-of-two size, each pixel the
// rounded mean (sum + 2) >> 2 of four channels above it; levels must hold one vector per level
// at its final size.
void PlainMipChain(const uint32_t* top, uint32_t size, std::vector<std::vector<uint32_t>>* levels);

// libjpeg-turbo decoding a whole file to 32-bit BGRX rows of width * 4 bytes into out, which
// holds width * height * 4 bytes.
void DecodeJpegBgrx(const std::vector<uint8_t>& file, uint8_t* out);
