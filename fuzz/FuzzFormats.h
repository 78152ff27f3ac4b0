// fuzz/FuzzFormats.h
// The 29 formats the library converts, with what a fuzzer needs to lay out a buffer for each.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

struct FuzzFormat {
    D3DFORMAT format;
    uint32_t bytesPerPixel;  // 0 for the pair and block formats
    uint32_t blockBytes;     // DXT: bytes per 4x4 block
    bool pairs;              // UYVY, YUY2: two pixels in four bytes
};

constexpr FuzzFormat FUZZ_FORMATS[] = {
    {D3DFMT_R8G8B8, 3, 0, false},    {D3DFMT_A8R8G8B8, 4, 0, false}, {D3DFMT_X8R8G8B8, 4, 0, false},
    {D3DFMT_R5G6B5, 2, 0, false},    {D3DFMT_X1R5G5B5, 2, 0, false}, {D3DFMT_A1R5G5B5, 2, 0, false},
    {D3DFMT_A4R4G4B4, 2, 0, false},  {D3DFMT_R3G3B2, 1, 0, false},   {D3DFMT_A8, 1, 0, false},
    {D3DFMT_A8R3G3B2, 2, 0, false},  {D3DFMT_X4R4G4B4, 2, 0, false}, {D3DFMT_A8P8, 2, 0, false},
    {D3DFMT_P8, 1, 0, false},        {D3DFMT_L8, 1, 0, false},       {D3DFMT_A8L8, 2, 0, false},
    {D3DFMT_A4L4, 1, 0, false},      {D3DFMT_V8U8, 2, 0, false},     {D3DFMT_L6V5U5, 2, 0, false},
    {D3DFMT_X8L8V8U8, 4, 0, false},  {D3DFMT_Q8W8V8U8, 4, 0, false}, {D3DFMT_V16U16, 4, 0, false},
    {D3DFMT_W11V11U10, 4, 0, false}, {D3DFMT_UYVY, 0, 0, true},      {D3DFMT_YUY2, 0, 0, true},
    {D3DFMT_DXT1, 0, 8, false},      {D3DFMT_DXT2, 0, 16, false},    {D3DFMT_DXT3, 0, 16, false},
    {D3DFMT_DXT4, 0, 16, false},     {D3DFMT_DXT5, 0, 16, false},
};
constexpr uint32_t FUZZ_FORMAT_COUNT = sizeof FUZZ_FORMATS / sizeof FUZZ_FORMATS[0];

// Bytes of one row (one row of blocks for DXT) of a resource width pixels wide.
constexpr uint32_t FuzzRowBytes(const FuzzFormat& f, uint32_t width) {
    if (f.blockBytes) return (width + 3) / 4 * f.blockBytes;
    if (f.pairs) return (width + 1) / 2 * 4;
    return width * f.bytesPerPixel;
}

// Rows (rows of blocks for DXT) of a resource height pixels high.
constexpr uint32_t FuzzRows(const FuzzFormat& f, uint32_t height) {
    return f.blockBytes ? (height + 3) / 4 : height;
}
