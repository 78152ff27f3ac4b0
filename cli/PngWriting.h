// cli/PngWriting.h
// Writing 32-bit pixels (0xAARRGGBB words, rows top first) as an 8-bit RGBA PNG file, whole or
// not at all.
#pragma once

#include <cstdint>
#include <string>

// False with a reason when the file cannot be encoded or written.
bool WritePngFile(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height,
                  uint32_t pitchBytes, std::string* error);
