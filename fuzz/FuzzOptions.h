// fuzz/FuzzOptions.h
// For targets that take an encoded image and a set of options: the first OPTION_BYTES bytes of
// the input choose the options and the rest is the image, so an image file with any prefix of
// that length is a seed (fuzz/run-all prefixes the image seeds this way).
#pragma once

#include <cstdlib>
#include <utility>

#include "codecs/image/DecodedImage.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzJpeg.h"

constexpr size_t OPTION_BYTES = 48;

// Decoding an image of a few bytes may legitimately describe a very large one (an RLE stream
// that ends early); converting that is slow, not wrong, and the decoder targets cover decoding
// it. Such inputs are skipped before the call under test.
constexpr uint64_t MAX_FUZZ_IMAGE_PIXELS = 512 * 512;

inline bool ImageIsSmall(const uint8_t* data, size_t size) {
    if (JpegClaimsHugeImage(data, size)) return false;
    DecodedImage image;
    ImageInfo info;
    if (DecodeImage(&image, data, uint32_t(size), &info) != S_OK) return true;
    return uint64_t(info.width) * info.height <= MAX_FUZZ_IMAGE_PIXELS;
}

// An input as the option block and the image after it: usable when it holds the whole block and
// a small image.
struct OptionsAndImage {
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    bool usable = false;

    OptionsAndImage(const uint8_t* data, size_t size) {
        if (size < OPTION_BYTES || size > 0xFFFFFFFFu) return;
        image = data + OPTION_BYTES;
        imageSize = uint32_t(size - OPTION_BYTES);
        usable = ImageIsSmall(image, imageSize);
    }
};

// A rectangle with corners in [-2, limit + 2], so rectangles outside or inverted occur too.
inline RECT FuzzRect(FuzzInput* in, uint32_t limit) {
    const auto corner = [&] { return LONG(in->Below(limit + 5)) - 2; };
    RECT r;
    r.left = corner();
    r.top = corner();
    r.right = corner();
    r.bottom = corner();
    if (in->Below(4)) {  // mostly well-formed
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
    }
    return r;
}
