// tests/images/JpegFiles.h
// JPEG files for the tests, benchmarks and fuzz tools through libjpeg's writer: grey, colour and
// CMYK, baseline or progressive, with restart markers, chroma sampling and RGB storage.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct JpegOptions {
    uint32_t width = 8;
    uint32_t height = 8;
    int components = 3;        // 1 grey, 3 RGB, 4 CMYK samples in
    int quality = 0;           // 0 leaves libjpeg's default
    bool storedAsRgb = false;  // colour kept as red, green, blue instead of YCbCr
    int lumaH = 0, lumaV = 0;  // sampling factors of the first YCbCr component; 0: libjpeg's
    bool progressive = false;
    unsigned restartInterval = 0;  // in MCUs; 0 for none
};

// Writes the file; rows(y, row) fills width * components samples of row y.
std::vector<uint8_t> WriteJpeg(const JpegOptions& options,
                               const std::function<void(uint32_t y, uint8_t* row)>& rows);
