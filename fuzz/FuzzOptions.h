// fuzz/FuzzOptions.h
// For targets that take an encoded image and a set of options: the first OPTION_BYTES bytes of
// the input choose the options and the rest is the image, so an image file with any prefix of
// that length is a seed (fuzz/run-all prefixes the image seeds this way).
#pragma once

#include <cstdlib>
#include <utility>

#include "fuzz/FuzzInput.h"

constexpr size_t OPTION_BYTES = 48;

// An input as the option block and the image after it: usable when it holds the whole block.
// Any image is tried: what decoding it may cost is bounded by the decoders' own rule (memory
// and time grow with what the data can describe), not by a check here.
struct OptionsAndImage {
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    bool usable = false;

    OptionsAndImage(const uint8_t* data, size_t size) {
        if (size < OPTION_BYTES || size > 0xFFFFFFFFu) return;
        image = data + OPTION_BYTES;
        imageSize = uint32_t(size - OPTION_BYTES);
        usable = true;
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
