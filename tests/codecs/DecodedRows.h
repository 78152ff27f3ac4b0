// tests/codecs/DecodedRows.h
// The rows of a decoded image without their padding, for comparing with the rows written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of an image's rows, without padding, top row first.
inline std::vector<uint8_t> RowBytes(const uint8_t* pixels, uint32_t pitch, uint32_t rowBytes,
                                     uint32_t height) {
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < height; ++y)
        out.insert(out.end(), pixels + size_t(y) * pitch, pixels + size_t(y) * pitch + rowBytes);
    return out;
}
