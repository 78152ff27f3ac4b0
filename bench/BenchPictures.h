// bench/BenchPictures.h
// Photo-like test pictures (gradients, noise and hard edges, never flat colour) and the encoded
// files the benchmarks decode, all made here from a fixed seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0xAARRGGBB pixels, rows top-down; alpha varies too.
std::vector<uint32_t> MakePicture(uint32_t width, uint32_t height);

std::vector<uint8_t> EncodeBmp24(const std::vector<uint32_t>& argb, uint32_t width,
                                 uint32_t height);
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                               bool alpha);
std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                                int quality, bool progressive = false);
std::vector<uint8_t> EncodeTga(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                               bool runLength);
std::vector<uint8_t> EncodePpm(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height);
// DXT1 blocks made by the library itself through a system-memory surface.
std::vector<uint8_t> EncodeDdsDxt1(const std::vector<uint32_t>& argb, uint32_t width,
                                   uint32_t height);

// Writes bytes to a file under /tmp and returns its name.
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes);
