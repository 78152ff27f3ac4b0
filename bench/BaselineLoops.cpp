// bench/BaselineLoops.cpp
// The plain 2x2 mean chain a user would write: one pixel at a time, one channel at a time.
#include "bench/BaselineLoops.h"

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

// Two reference routines: one halves a square picture level by level, the other decodes a JPEG
// held in memory. The halving reads each level from the one it has just written, so the vectors
// must run from largest to smallest. Both write into storage the caller has already sized.
void PlainMipChain(const uint32_t* top, uint32_t size, std::vector<std::vector<uint32_t>>* levels) {
    const uint32_t* src = top;
    uint32_t w = size;
    for (std::vector<uint32_t>& level : *levels) {
        const uint32_t half = w / 2;
        uint32_t* out = level.data();
        for (uint32_t y = 0; y < half; ++y) {
            for (uint32_t x = 0; x < half; ++x) {
                // Top left of the 2x2 block; rows have no padding, so p[w] is the pixel directly
                // below.
                const uint32_t* p = src + size_t(2 * y) * w + 2 * x;
                uint32_t pixel = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t sum = ((p[0] >> shift) & 255) + ((p[1] >> shift) & 255) +
                                         ((p[w] >> shift) & 255) + ((p[w + 1] >> shift) & 255);
                    // Adding 2 rounds to nearest: channels 1, 2, 2, 1 sum to 6 and give 2, where
                    // plain truncation gives 1.
                    pixel |= ((sum + 2) >> 2) << shift;
                }
                out[size_t(y) * half + x] = pixel;
            }
        }
        src = out;
        w = half;
    }
}

void DecodeJpegBgrx(const std::vector<uint8_t>& file, uint8_t* out) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Must come after jpeg_read_header, which sets a default colour space, and before the start,
    // which fixes the output layout.
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const size_t rowBytes = size_t(cinfo.output_width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + size_t(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}
