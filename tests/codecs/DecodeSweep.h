// tests/codecs/DecodeSweep.h
// Fails each allocation of a whole-chain decode in turn: every failing run must end as
// IMGERR_INVALIDDATA (the chain translates any decoder failure) and the last run must succeed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/image/DecodedImage.h"
#include "tests/support/FailingAllocator.h"

// The head node as bytes: format, geometry, pixel rows and palette.
inline std::vector<uint8_t> HeadNodeBytes(const DecodedImage& image) {
    std::vector<uint8_t> out;
    const auto put = [&](const void* p, size_t n) {
        out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    put(&image.format, sizeof image.format);
    put(&image.pitch, sizeof image.pitch);
    put(&image.rect, sizeof image.rect);
    if (image.pixels) put(image.pixels, size_t(image.pitch) * uint32_t(image.rect.bottom));
    if (image.palette) put(image.palette, 1024);
    return out;
}

// Returns the number of runs that failed an allocation. A failure inside a decoder that would
// have declined the data anyway (libjpeg's memory, say, before a later decoder takes the file)
// may still end in the clean run's result: then the bytes must be the clean run's.
inline uint64_t SweepDecodeImage(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> clean;
    {
        DecodedImage image;
        if (DecodeImage(&image, file.data(), uint32_t(file.size()), nullptr) == S_OK)
            clean = HeadNodeBytes(image);
    }
    return testing_alloc::SweepAllocationFailures(
        [&] {
            DecodedImage image;
            const HRESULT hr = DecodeImage(&image, file.data(), uint32_t(file.size()), nullptr);
            return std::make_pair(hr, hr == S_OK && HeadNodeBytes(image) == clean);
        },
        [](std::pair<HRESULT, bool> result, uint64_t failedAt) {
            if (failedAt == 0) {
                EXPECT_EQ(S_OK, result.first);
            }
            if (result.first == S_OK) {
                EXPECT_TRUE(result.second) << "failed at " << failedAt;
            } else {
                EXPECT_EQ(IMGERR_INVALIDDATA, result.first) << "failed at " << failedAt;
            }
        });
}
