// tests/images/TgaBuilder.cpp
// The 24-bit rows of a picture as a bottom-left Targa stores them, plain or run-length coded.
#include "tests/images/TgaBuilder.h"

// Reads each picture row into a line buffer, bottom row first, then writes it either plain or as
// packets. The packet loop first looks for a run at the current pixel and falls back to a literal
// group, and since both stop at the row's end, no packet crosses into the next row.
std::vector<uint8_t> BottomUpTgaRows24(uint32_t width, uint32_t height, const PixelAt& pixel,
                                       bool runLength) {
    std::vector<uint8_t> out;
    auto putPixel = [&out](uint32_t c) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
    };
    std::vector<uint32_t> line(width);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        // The top byte is dropped so that runs compare only the 24 bits stored.
        for (uint32_t x = 0; x < width; ++x) line[x] = pixel(x, y) & 0xFFFFFF;
        if (!runLength) {
            for (uint32_t x = 0; x < width; ++x) putPixel(line[x]);
            continue;
        }
        for (uint32_t x = 0; x < width;) {
            uint32_t run = 1;
            while (x + run < width && run < 128 && line[x + run] == line[x]) ++run;
            if (run > 1) {
                // The high bit marks a run and the rest holds its length less one: 3 gives 0x82,
                // 128 gives 0xFF.
                out.push_back(uint8_t(0x80 | (run - 1)));
                putPixel(line[x]);
                x += run;
                continue;
            }
            uint32_t literal = 1;
            // Stops at a pixel equal to the one before it: A B B B becomes a literal A B, then a
            // run of two.
            while (x + literal < width && literal < 128 &&
                   line[x + literal] != line[x + literal - 1]) {
                ++literal;
            }
            out.push_back(uint8_t(literal - 1));
            for (uint32_t i = 0; i < literal; ++i) putPixel(line[x + i]);
            x += literal;
        }
    }
    return out;
}
