// tests/images/PngFiles.h
// PNG files for the tests, benchmarks and fuzz tools: whole files through libpng's writer for
// every colour type, depth and ancillary chunk the decoder reads, and raw chunks with their CRC
// for files libpng would not write.
#pragma once

#include <png.h>

#include <cstdint>
#include <functional>
#include <vector>

// The file WritePng makes.
struct PngOptions {
    uint32_t width = 1;
    uint32_t height = 1;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;         // Adam7: rows is asked for each row once per pass
    std::vector<png_color> palette;  // PLTE when not empty
    std::vector<uint8_t> alphas;     // tRNS alphas of palette entries (with or without a key)
    bool hasKey = false;             // tRNS colour key (grey and RGB images)
    uint16_t keyRed = 0, keyGreen = 0, keyBlue = 0, keyGrey = 0;
    double gamma = 0;           // gAMA when nonzero
    bool srgb = false;          // sRGB, perceptual intent
    int compressionLevel = -1;  // zlib level; -1 leaves libpng's default
};

// Bytes of one row as PNG stores it: samples packed at the file's depth, most significant first.
uint32_t PngRowBytes(const PngOptions& options);

// Writes the file; rows(y, row) fills the PngRowBytes bytes of row y. Empty if libpng fails.
std::vector<uint8_t> WritePng(const PngOptions& options,
                              const std::function<void(uint32_t y, uint8_t* row)>& rows);

// One chunk: length, type, body, then the CRC of type and body.
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& body);
// The signature and an IHDR chunk of the given fields, then the chunks as given.
std::vector<uint8_t> PngWithChunks(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour,
                                   uint8_t interlace,
                                   const std::vector<std::vector<uint8_t>>& chunks);
