// tests/codecs/DecodeSweep.h
// Fails each allocation of a whole-chain decode in turn: every failing run must end as
// IMGERR_INVALIDDATA (the chain translates any decoder failure) and the last run must succeed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/image/DecodedImage.h"
#include "tests/support/FailingAllocator.h"

// Returns the number of runs that failed an allocation.
inline uint64_t SweepDecodeImage(const std::vector<uint8_t>& file) {
    return testing_alloc::SweepAllocationFailures(
        [&] {
            DecodedImage image;
            return DecodeImage(&image, file.data(), uint32_t(file.size()), nullptr);
        },
        [](HRESULT hr, uint64_t failedAt) {
            EXPECT_EQ(failedAt ? IMGERR_INVALIDDATA : S_OK, hr) << "failed at " << failedAt;
        });
}
