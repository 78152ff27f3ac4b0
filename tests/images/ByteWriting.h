// tests/images/ByteWriting.h
// The byte appenders every image writer of the tests, benchmarks and fuzz tools builds its
// headers with: little-endian fields (BMP, TGA, DDS), big-endian ones (PNG chunks), and text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline void PutU16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
// Overwrites the four bytes at at, most significant first; the bytes must exist.
inline void PutBe32At(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = uint8_t(v >> (24 - 8 * i));
}

inline std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A four-character code as DDS and the runtime store it: the first character lowest.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}
