// codecs/image/DecodedImage.h
// DecodedImage, the record every decoder fills (a small tree of mip levels and cube faces),
// ImageInfo, the summary handed to callers, and the decoder chain's entry point.
#pragma once

#include "../../gfx/D3D8.h"

constexpr HRESULT IMGERR_INVALIDDATA = HRESULT(0x88760B59u);

// The largest image any decoder accepts: wider or higher than MAX_IMAGE_SIDE pixels is refused,
// and no node's pixels take more than MAX_IMAGE_BYTES, so a few bytes of input that claim a huge
// image (a run-length stream that ends at once, a truncated JPEG) cannot exhaust memory.
constexpr uint32_t MAX_IMAGE_SIDE = 32768;
constexpr uint32_t MAX_IMAGE_BYTES = 0x80000000u;

// One node: rows top row first, pixels left to right. A node whose ownsPixels is 0 points into
// the encoded block handed to DecodeImage, which must outlive the record.
struct DecodedImage {
    D3DFORMAT format;
    uint8_t* pixels;
    uint32_t pitch;    // for DXT formats: bytes from one row of 4x4 blocks to the next
    RECT rect;         // (0, 0, width, height)
    uint8_t* palette;  // 256 entries of red, green, blue, alpha, or null
    uint32_t ownsPixels;
    uint32_t ownsPalette;
    DecodedImage* nextLevel;  // owned
    DecodedImage* nextFace;   // owned

    DecodedImage();
    ~DecodedImage();
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    // Frees what the flags say this node owns and both chains, and empties the links; format,
    // pitch and rect stay as they are.
    void Clear();
};

struct ImageInfo {
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t mipLevels;
    D3DFORMAT format;
};

// The number of mip levels of an image: the node itself and those on its nextLevel chain.
uint32_t CountLevels(const DecodedImage& head);

// Tries every decoder in order on the whole encoded file. IMGERR_INVALIDDATA when none accepts it;
// info (optional) is written on success only.
HRESULT DecodeImage(DecodedImage* image, const void* data, uint32_t size, ImageInfo* info);
