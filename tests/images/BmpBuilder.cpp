// tests/images/BmpBuilder.cpp
// The whole-picture bitmaps: rows laid out bottom-up and padded, under the builder's header.
#include "tests/images/BmpBuilder.h"

// Builds bitmap bytes from a picture function in two steps: the row functions lay out the pixel
// data, and the whole-file functions pass it to BmpBuilder, which puts the headers and any colour
// table in front. The picture counts y from the top while rows go out bottom first, so both row
// functions flip y. The builder takes pixel bytes as given, so the size and depth set on it have
// to match the rows.
std::vector<uint8_t> BottomUpRows24(uint32_t width, uint32_t height, const PixelAt& pixel) {
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> out;
    out.reserve(size_t(rowBytes) * height);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c >> 16));
        }
        for (uint32_t pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> BottomUpRows8(uint32_t width, uint32_t height,
                                   const std::function<uint8_t(uint32_t, uint32_t)>& index) {
    // Rounds up to a multiple of 4: width 5 gives 8, so three zero bytes follow the indices.
    const uint32_t rowBytes = (width + 3) & ~3u;
    std::vector<uint8_t> out;
    out.reserve(size_t(rowBytes) * height);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) out.push_back(index(x, y));
        for (uint32_t pad = width; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height, const PixelAt& pixel) {
    return BmpBuilder()
        .Size(width, int32_t(height))
        .PixelsPerMetre(0)
        .Pixels(BottomUpRows24(width, height, pixel))
        .Bytes();
}

std::vector<uint8_t> Bmp8(uint32_t width, uint32_t height, const std::vector<uint32_t>& colours,
                          const std::function<uint8_t(uint32_t, uint32_t)>& index) {
    // Always 256 entries, to agree with ColorsUsed(256); colours beyond that are dropped.
    std::vector<uint32_t> table(256, 0);
    for (size_t i = 0; i < colours.size() && i < table.size(); ++i) table[i] = colours[i];
    return BmpBuilder()
        .Size(width, int32_t(height))
        .Bits(8)
        .ColorsUsed(256)
        .PixelsPerMetre(0)
        .Table(std::move(table))
        .Pixels(BottomUpRows8(width, height, index))
        .Bytes();
}
