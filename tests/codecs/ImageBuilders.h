// tests/codecs/ImageBuilders.h
// Small builders of encoded images for the decoder tests: each starts from a valid file and
// changes one field at a time, so a test names exactly the fault it shows.
#pragma once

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
        PutU32(&out, 2835);
        PutU32(&out, 2835);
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
    uint32_t masks[4] = {0, 0, 0, 0};
    std::vector<uint32_t> table;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(16, 0x11);
    uint16_t signature = 0x4D42;
    uint32_t fileSize = 0;
    bool fileSizeSet = false;
    size_t truncate = SIZE_MAX;
};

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

inline std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The bytes of an image's rows, without padding, top row first.
inline std::vector<uint8_t> RowBytes(const uint8_t* pixels, uint32_t pitch, uint32_t rowBytes,
                                     uint32_t height) {
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < height; ++y)
        out.insert(out.end(), pixels + size_t(y) * pitch, pixels + size_t(y) * pitch + rowBytes);
    return out;
}
