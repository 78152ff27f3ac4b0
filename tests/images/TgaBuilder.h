// tests/images/TgaBuilder.h
// Targa files for the tests, benchmarks and fuzz tools: a builder that starts from a valid file
// and changes one field at a time, and the 24-bit rows of a picture, plain or run-length coded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/images/ByteWriting.h"
#include "tests/images/PixelAt.h"

// A TGA file: an uncompressed 2 x 2 true-colour 24-bit image stored top-left unless told
// otherwise. The colour map and the pixel data are taken as given.
class TgaBuilder {
public:
    TgaBuilder& IdBytes(uint8_t v) {
        idBytes = v;
        return *this;
    }
    TgaBuilder& ColourMapType(uint8_t v) {
        colourMapType = v;
        return *this;
    }
    TgaBuilder& ImageType(uint8_t v) {
        imageType = v;
        return *this;
    }
    TgaBuilder& ColourMap(uint16_t first, uint16_t length, uint8_t bits) {
        firstEntry = first;
        mapLength = length;
        entryBits = bits;
        return *this;
    }
    TgaBuilder& MapData(std::vector<uint8_t> bytes) {
        mapData = std::move(bytes);
        return *this;
    }
    TgaBuilder& Size(uint16_t w, uint16_t h) {
        width = w;
        height = h;
        return *this;
    }
    TgaBuilder& Depth(uint8_t v) {
        pixelBits = v;
        return *this;
    }
    TgaBuilder& Descriptor(uint8_t v) {
        descriptor = v;
        return *this;
    }
    TgaBuilder& Pixels(std::vector<uint8_t> bytes) {
        pixels = std::move(bytes);
        return *this;
    }
    TgaBuilder& Truncate(size_t bytes) {
        truncate = bytes;
        return *this;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        out.push_back(idBytes);
        out.push_back(colourMapType);
        out.push_back(imageType);
        PutU16(&out, firstEntry);
        PutU16(&out, mapLength);
        out.push_back(entryBits);
        PutU32(&out, 0);  // x and y origin
        PutU16(&out, width);
        PutU16(&out, height);
        out.push_back(pixelBits);
        out.push_back(descriptor);
        for (uint32_t i = 0; i < idBytes; ++i) out.push_back(uint8_t('a' + i % 26));
        out.insert(out.end(), mapData.begin(), mapData.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        if (truncate < out.size()) out.resize(truncate);
        return out;
    }

private:
    uint8_t idBytes = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t firstEntry = 0;
    uint16_t mapLength = 0;
    uint8_t entryBits = 0;
    uint16_t width = 2;
    uint16_t height = 2;
    uint8_t pixelBits = 24;
    uint8_t descriptor = 0x20;
    std::vector<uint8_t> mapData;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(12, 0x22);
    size_t truncate = SIZE_MAX;
};

// 24-bit rows, bottom row first, blue, green, red. Run-length coded rows keep every packet
// inside its row: runs of equal colours, else literal groups.
std::vector<uint8_t> BottomUpTgaRows24(uint32_t width, uint32_t height, const PixelAt& pixel,
                                       bool runLength);
