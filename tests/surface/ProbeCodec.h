// tests/surface/ProbeCodec.h
// The one stand-in codec of the strategy tests: it holds its pixels as a float image, logs every
// row decoded from it and counts every row encoded into it. Its region's bytes are never read or
// written, so only a strategy's integer paths can change them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "pixel/PixelCodec.h"

class ProbeCodec : public PixelCodec {
public:
    // Every pixel starts as fill.
    ProbeCodec(const PixelRegion& region, uint32_t bitsPerPixel, CodecClass codecClass,
               ColorF fill = {0.0f, 0.0f, 0.0f, 0.0f})
        : PixelCodec(region, bitsPerPixel, codecClass),
          image(size_t(width) * height * depth, fill) {}

    // A 32-bit colour probe whose pixels are what the region's own codec decodes from it.
    static ProbeCodec* Decoding(const PixelRegion& region) {
        auto* probe = new ProbeCodec(region, 32, CODEC_CLASS_COLOR);
        std::unique_ptr<PixelCodec> real(CreatePixelCodec(region));
        for (uint32_t z = 0; z < probe->depth; ++z)
            for (uint32_t y = 0; y < probe->height; ++y) real->DecodeRow(y, z, &probe->At(0, y, z));
        return probe;
    }

    // Sets each pixel to value(x, y, z), in the order z, y, x.
    void Fill(const std::function<ColorF(uint32_t x, uint32_t y, uint32_t z)>& value) {
        for (uint32_t z = 0; z < depth; ++z)
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) At(x, y, z) = value(x, y, z);
    }

    void DecodeRow(uint32_t y, uint32_t z, ColorF* out) override {
        decodes.push_back({y, z});
        for (uint32_t x = 0; x < width; ++x) out[x] = At(x, y, z);
    }
    void EncodeRow(uint32_t y, uint32_t z, const ColorF* in) override {
        ++encodes;
        for (uint32_t x = 0; x < width; ++x) At(x, y, z) = in[x];
    }

    ColorF& At(uint32_t x, uint32_t y, uint32_t z = 0) {
        return image[(size_t(z) * height + y) * width + x];
    }
    const ColorF& At(uint32_t x, uint32_t y, uint32_t z = 0) const {
        return image[(size_t(z) * height + y) * width + x];
    }

    std::vector<ColorF> image;
    std::vector<std::pair<uint32_t, uint32_t>> decodes;  // (row, slice) of each decode, in order
    int encodes = 0;
};
