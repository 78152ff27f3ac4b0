// codecs/image/ByteReader.h
// The decoders' bounded reader and checked 32-bit arithmetic: every read stays inside the block,
// and a size that does not fit 32 bits is rejected rather than allocated short.
#pragma once

#include <cstdint>
#include <new>

#include "codecs/image/DecodedImage.h"
#include "platform/Memory.h"

// Little-endian reads that never leave the block: offset <= size, so size - offset cannot wrap.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, uint32_t count) : data(bytes), size(count) {}

    bool Has(uint32_t n) const { return n <= size - offset; }
    bool Skip(uint32_t n) {
        if (!Has(n)) return false;
        offset += n;
        return true;
    }
    // Each returns false, *out untouched, when too few bytes remain.
    bool ReadU8(uint8_t* out) {
        if (!Has(1)) return false;
        *out = data[offset++];
        return true;
    }
    bool ReadU16(uint16_t* out) {
        if (!Has(2)) return false;
        *out = uint16_t(data[offset] | data[offset + 1] << 8);
        offset += 2;
        return true;
    }
    bool ReadU32(uint32_t* out) {
        if (!Has(4)) return false;
        *out = uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 |
               uint32_t(data[offset + 2]) << 16 | uint32_t(data[offset + 3]) << 24;
        offset += 4;
        return true;
    }
    const uint8_t* Here() const { return data + offset; }
    uint32_t Offset() const { return offset; }
    uint32_t Remaining() const { return size - offset; }

private:
    const uint8_t* data;
    uint32_t size;
    uint32_t offset = 0;
};

// *out is written on success only.
inline bool CheckedMul(uint32_t a, uint32_t b, uint32_t* out) {
    uint32_t product;
    if (__builtin_mul_overflow(a, b, &product)) return false;
    *out = product;
    return true;
}

inline bool CheckedAdd(uint32_t a, uint32_t b, uint32_t* out) {
    uint32_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return false;
    *out = sum;
    return true;
}

// What a decoder may spend: memory committed while decoding grows with what the data can
// describe, not with what the header claims. A format whose data can leave most of the image
// undescribed (run-length ends of bitmap and deltas, JPEG data that stops early) has its claimed
// output refused beyond this many bytes per byte of input, which is above the best compression
// of each format's encoders (a solid-colour picture); the others fill only what their data holds.
constexpr uint64_t MAX_OUTPUT_BYTES_PER_INPUT_BYTE = 4096;

inline bool IsDescribableBy(uint64_t claimedBytes, uint32_t inputBytes) {
    return claimedBytes <= uint64_t(inputBytes) * MAX_OUTPUT_BYTES_PER_INPUT_BYTE;
}

// Both edges within the decoders' cap (MAX_IMAGE_SIDE).
inline bool IsWithinImageCap(uint32_t width, uint32_t height) {
    return width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE;
}

// Pointer and flag change together, so the chain's clean-up frees exactly what exists. A buffer
// beyond MAX_IMAGE_BYTES is refused before anything changes. Every decoder writes its whole
// buffer at once, so a large one is asked for large pages: a fresh buffer's page faults, not the
// decoding, were most of the time of a large decode.
inline HRESULT AllocatePixels(DecodedImage* image, uint32_t bytes) {
    if (bytes > MAX_IMAGE_BYTES) return E_FAIL;
    image->ownsPixels = 1;
    image->pixels = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    if (!image->pixels) return E_OUTOFMEMORY;
    AdviseLargePages(image->pixels, bytes);
    return S_OK;
}

inline HRESULT AllocatePalette(DecodedImage* image) {
    image->ownsPalette = 1;
    image->palette = new (std::nothrow) uint8_t[256 * 4];
    return image->palette ? S_OK : E_OUTOFMEMORY;
}
