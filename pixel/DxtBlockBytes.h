// pixel/DxtBlockBytes.h
// Little-endian 16- and 32-bit fields of a DXT block, read and written byte by byte so that a
// block at any address and on any host gives the same bytes.
#pragma once

#include <cstdint>

inline uint32_t LoadU16(const uint8_t* at) {
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8);
}

inline void StoreU16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

inline void StoreU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
