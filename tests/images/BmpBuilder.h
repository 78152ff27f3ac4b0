// tests/images/BmpBuilder.h
// Windows bitmaps for the tests, benchmarks and fuzz tools: a builder that starts from a valid
// file and changes one field at a time, so a test names exactly the fault it shows, and the
// whole files of a picture given as a function of x and y.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tests/images/ByteWriting.h"
#include "tests/images/PixelAt.h"

// A Windows bitmap: a 2 x 2 bottom-up 24-bit BI_RGB image unless told otherwise. The pixel data
// is taken as given (rows with their padding), right after the colour table.
class BmpBuilder {
public:
    BmpBuilder& HeaderBytes(uint32_t v) {
        headerBytes = v;
        return *this;
    }
    BmpBuilder& Size(uint32_t w, int32_t h) {
        width = w;
        height = h;
        return *this;
    }
    BmpBuilder& Planes(uint16_t v) {
        planes = v;
        return *this;
    }
    BmpBuilder& Bits(uint16_t v) {
        bitCount = v;
        return *this;
    }
    BmpBuilder& Compression(uint32_t v) {
        compression = v;
        return *this;
    }
    BmpBuilder& ColorsUsed(uint32_t v) {
        colorsUsed = v;
        return *this;
    }
    BmpBuilder& Masks(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        masks[0] = r;
        masks[1] = g;
        masks[2] = b;
        masks[3] = a;
        return *this;
    }
    // Colour table entries as 0x00RRGGBB, stored blue, green, red, reserved.
    BmpBuilder& Table(std::vector<uint32_t> entries) {
        table = std::move(entries);
        return *this;
    }
    BmpBuilder& Pixels(std::vector<uint8_t> bytes) {
        pixels = std::move(bytes);
        return *this;
    }
    BmpBuilder& Signature(uint16_t v) {
        signature = v;
        return *this;
    }
    BmpBuilder& FileSize(uint32_t v) {
        fileSize = v;
        fileSizeSet = true;
        return *this;
    }
    // Both resolution fields; 0 where a writer leaves them unset.
    BmpBuilder& PixelsPerMetre(uint32_t v) {
        pixelsPerMetre = v;
        return *this;
    }
    BmpBuilder& Truncate(size_t bytes) {
        truncate = bytes;
        return *this;
    }

    // Without the 14-byte file header, as a bitmap resource stores it.
    std::vector<uint8_t> Dib() const {
        std::vector<uint8_t> out = FullDib();
        if (truncate < out.size()) out.resize(truncate);
        return out;
    }
    // bfSize is the length of the (possibly truncated) file unless set.
    std::vector<uint8_t> Bytes() const {
        const std::vector<uint8_t> dib = FullDib();
        std::vector<uint8_t> out;
        PutU16(&out, signature);
        PutU32(&out, 0);
        PutU32(&out, 0);
        PutU32(&out, uint32_t(14 + headerBytes + 4 * table.size()));
        out.insert(out.end(), dib.begin(), dib.end());
        if (truncate < out.size()) out.resize(truncate);
        const uint32_t bfSize = fileSizeSet ? fileSize : uint32_t(out.size());
        for (size_t i = 0; i < 4 && 2 + i < out.size(); ++i) out[2 + i] = uint8_t(bfSize >> 8 * i);
        return out;
    }

private:
    std::vector<uint8_t> FullDib() const {
        std::vector<uint8_t> out;
        PutU32(&out, headerBytes);
        PutU32(&out, width);
        PutU32(&out, uint32_t(height));
        PutU16(&out, planes);
        PutU16(&out, bitCount);
        PutU32(&out, compression);
        PutU32(&out, 0);  // biSizeImage
        PutU32(&out, pixelsPerMetre);
        PutU32(&out, pixelsPerMetre);
        PutU32(&out, colorsUsed);
        PutU32(&out, 0);  // biClrImportant
        for (uint32_t i = 0; out.size() < headerBytes; ++i) PutU32(&out, i < 4 ? masks[i] : 0);
        out.resize(headerBytes);
        for (uint32_t e : table) {
            out.push_back(uint8_t(e));
            out.push_back(uint8_t(e >> 8));
            out.push_back(uint8_t(e >> 16));
            out.push_back(0);
        }
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }

    uint32_t headerBytes = 40;
    uint32_t width = 2;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t pixelsPerMetre = 2835;
    uint32_t masks[4] = {0, 0, 0, 0};
    std::vector<uint32_t> table;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(16, 0x11);
    uint16_t signature = 0x4D42;
    uint32_t fileSize = 0;
    bool fileSizeSet = false;
    size_t truncate = SIZE_MAX;
};

// Rows of 24-bit pixels as a bitmap stores them: bottom row first, blue, green, red, each row
// padded to 4 bytes.
std::vector<uint8_t> BottomUpRows24(uint32_t width, uint32_t height, const PixelAt& pixel);
// Rows of 8-bit indices, bottom row first, each padded to 4 bytes.
std::vector<uint8_t> BottomUpRows8(uint32_t width, uint32_t height,
                                   const std::function<uint8_t(uint32_t, uint32_t)>& index);

// A 24-bit bottom-up bitmap with both resolutions 0.
std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height, const PixelAt& pixel);
// An 8-bit bottom-up bitmap with both resolutions 0 and a table of 256 colours, 0xRRGGBB (those
// not given are black); index(x, y) per pixel.
std::vector<uint8_t> Bmp8(uint32_t width, uint32_t height, const std::vector<uint32_t>& colours,
                          const std::function<uint8_t(uint32_t, uint32_t)>& index);
