// tests/images/DdsBuilder.h
// DDS files for the tests, benchmarks and fuzz tools: a builder that sets the header field by
// field (a valid 4 x 4 X8R8G8B8 surface unless told otherwise), and DdsFile, whose levels and
// faces a function fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tests/images/ByteWriting.h"

constexpr uint32_t DDS_HEADER_BYTES = 128;  // the magic and the 124-byte header
constexpr uint32_t DDS_CUBE_ALL_FACES = 0x200 | 0xFC00;

// The data after the header is a byte counter unless given, so a node's pixels can be traced
// back to their offset. Without DataBytes or Data it is as long as the levels need.
class DdsBuilder {
public:
    DdsBuilder& Size(uint32_t w, uint32_t h) {
        width = w;
        height = h;
        return *this;
    }
    DdsBuilder& Depth(uint32_t d) {  // the volume depth field
        depth = d;
        return *this;
    }
    DdsBuilder& Levels(uint32_t n) {
        levels = n;
        return *this;
    }
    DdsBuilder& Block(const char (&code)[5]) {
        fourCC = FourCC(code);
        return *this;
    }
    DdsBuilder& Code(uint32_t code) {
        fourCC = code;
        return *this;
    }
    DdsBuilder& Rgb(uint32_t f, uint32_t bits, uint32_t green, uint32_t alpha) {
        flags = f;
        bitCount = bits;
        greenMask = green;
        alphaMask = alpha;
        return *this;
    }
    DdsBuilder& Flags(uint32_t f) {  // of the pixel format
        flags = f;
        return *this;
    }
    DdsBuilder& Bits(uint32_t bits) {
        bitCount = bits;
        return *this;
    }
    DdsBuilder& Masks(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        redMask = r;
        greenMask = g;
        blueMask = b;
        alphaMask = a;
        return *this;
    }
    DdsBuilder& RedBlue(uint32_t red, uint32_t blue) {
        redMask = red;
        blueMask = blue;
        return *this;
    }
    DdsBuilder& HeaderFlags(uint32_t f) {
        headerFlags = f;
        return *this;
    }
    DdsBuilder& Pitch(uint32_t v) {  // the pitch or linear size field
        pitch = v;
        return *this;
    }
    DdsBuilder& Caps(uint32_t c) {
        caps = c;
        return *this;
    }
    DdsBuilder& Caps2(uint32_t c) {
        caps2 = c;
        return *this;
    }
    DdsBuilder& Magic(uint32_t m) {
        magic = m;
        return *this;
    }
    DdsBuilder& DataBytes(uint32_t n) {
        dataBytes = n;
        explicitData = true;
        return *this;
    }
    DdsBuilder& Extra(int32_t n) {  // bytes added to (or, negative, taken from) the needed data
        extra = n;
        return *this;
    }
    DdsBuilder& Data(std::vector<uint8_t> bytes) {
        data = std::move(bytes);
        givenData = true;
        return *this;
    }

    // The magic and the header alone.
    std::vector<uint8_t> Header() const {
        std::vector<uint8_t> file;
        for (uint32_t v : {magic, 124u, headerFlags, height, width, pitch, depth, levels})
            PutU32(&file, v);
        for (int i = 0; i < 11; ++i) PutU32(&file, 0);
        for (uint32_t v : {32u, flags, fourCC, bitCount, redMask, greenMask, blueMask, alphaMask,
                           caps, caps2, 0u, 0u, 0u})
            PutU32(&file, v);
        return file;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> file = Header();
        if (givenData) {
            file.insert(file.end(), data.begin(), data.end());
            return file;
        }
        const uint64_t bytes = explicitData ? dataBytes : uint64_t(int64_t(NeededBytes()) + extra);
        for (uint64_t i = 0; i < bytes; ++i) file.push_back(uint8_t(i * 7 + 1));
        return file;
    }

    // Bytes per level for the builder's own geometry: 4 x 4 blocks or whole pixels.
    uint64_t LevelBytes(uint32_t w, uint32_t h) const {
        if (fourCC) {
            const uint64_t block = fourCC == FourCC("DXT1") ? 8 : 16;
            return ((uint64_t(w) + 3) / 4) * ((uint64_t(h) + 3) / 4) * block;
        }
        return uint64_t(w) * h * (bitCount / 8);
    }
    uint64_t NeededBytes() const {
        uint64_t face = 0;
        uint32_t w = width, h = height;
        for (uint32_t i = 0; i < (levels ? levels : 1); ++i) {
            face += LevelBytes(w, h);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        return face * ((caps2 & 0xFC00) ? 6 : 1);
    }

private:
    uint32_t magic = FourCC("DDS ");
    uint32_t headerFlags = 0x1007;
    uint32_t width = 4, height = 4, pitch = 0, depth = 0, levels = 1;
    uint32_t flags = 0x40, fourCC = 0, bitCount = 32;
    uint32_t redMask = 0xFF0000, greenMask = 0xFF00, blueMask = 0xFF, alphaMask = 0;
    uint32_t caps = 0x1000, caps2 = 0;
    uint32_t dataBytes = 0;
    bool explicitData = false;
    int32_t extra = 0;
    std::vector<uint8_t> data;
    bool givenData = false;
};

// A DDS file of A8R8G8B8 pixels (fourCC 0) or DXT1 blocks; each level of each face is filled by
// fill(face, level, bytes of that level, byte count).
struct DdsFile {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t levels = 1;
    uint32_t fourCC = 0;
    uint32_t caps2 = 0;

    uint32_t LevelBytes(uint32_t w, uint32_t h) const {
        if (fourCC) return ((w + 3) / 4) * ((h + 3) / 4) * 8;
        return w * h * 4;
    }

    std::vector<uint8_t> Bytes(
        const std::function<void(uint32_t, uint32_t, uint8_t*, uint32_t)>& fill) const;
};
