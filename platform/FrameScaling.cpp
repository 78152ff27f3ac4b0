// platform/FrameScaling.cpp
// The reference scaling loop and its fast form.
#include "platform/FrameScaling.h"

#include <cstring>

namespace {

// Maps a frame onto a target image by nearest-pixel sampling, and works out and blacks the margins
// around a fitted frame. ScaleFramePlain evaluates the sampling formula directly for each pixel;
// ScaleFrame must give identical pixels while avoiding those divisions. Neither reads the shared
// flag: it is only stored and reported here, so the choice between the two forms is the caller's.
bool s_plainScaling = false;

// Columns are looked up through a table this long at a time.
constexpr uint32_t COLUMN_BLOCK = 1024;

// The pitch counts bytes, not pixels, so the step is taken on a byte pointer; the 64-bit y keeps
// the product from wrapping at 32 bits.
const uint32_t* RowAt(const uint32_t* image, uint32_t pitchBytes, uint64_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(image) +
                                             y * pitchBytes);
}

uint32_t* RowAt(uint32_t* image, uint32_t pitchBytes, uint64_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(image) + y * pitchBytes);
}

}  // namespace

FrameRect FitFrame(uint32_t width, uint32_t height, uint32_t areaWidth, uint32_t areaHeight) {
    // One side keeps the full area length and the other is derived. A 640x480 frame in 1920x1080
    // is limited by height: the width becomes 1080 * 640 / 480 = 1440, leaving x = 240 and y = 0.
    uint64_t fitWidth = areaWidth, fitHeight = areaHeight;
    // Cross-multiplied in 64 bits: the side that limits is the one with less room per pixel.
    if (uint64_t(areaWidth) * height <= uint64_t(areaHeight) * width) {
        fitHeight = uint64_t(areaWidth) * height / width;
    } else {
        fitWidth = uint64_t(areaHeight) * width / height;
    }
    // Extreme proportions can round a side down to nothing: 1000x1 in 100x100 gives height 100 /
    // 1000 = 0, raised here to 1.
    if (fitWidth == 0) fitWidth = 1;
    if (fitHeight == 0) fitHeight = 1;
    return FrameRect{uint32_t((areaWidth - fitWidth) / 2), uint32_t((areaHeight - fitHeight) / 2),
                     uint32_t(fitWidth), uint32_t(fitHeight)};
}

void ClearOutside(uint32_t* image, const FrameImage& size, const FrameRect& keep) {
    const uint64_t right = uint64_t(keep.x) + keep.width, bottom = uint64_t(keep.y) + keep.height;
    for (uint64_t y = 0; y < size.height; ++y) {
        uint32_t* row = RowAt(image, size.pitchBytes, y);
        if (y < keep.y || y >= bottom) {
            std::memset(row, 0, size_t(size.width) * 4);
            continue;
        }
        // Rows crossing the rectangle lose only their left and right margins. The left clear is
        // not clamped, so keep.x must not exceed the image width.
        std::memset(row, 0, size_t(keep.x) * 4);
        if (right < size.width) std::memset(row + right, 0, size_t(size.width - right) * 4);
    }
}

void UsePlainFrameScaling(bool plain) {
    s_plainScaling = plain;
}

bool IsPlainFrameScaling() {
    return s_plainScaling;
}

void ScaleFramePlain(const uint32_t* source, const FrameImage& sourceSize, uint32_t* target,
                     const FrameImage& targetSize) {
    const uint64_t width = sourceSize.width, height = sourceSize.height;
    const uint64_t targetWidth = targetSize.width, targetHeight = targetSize.height;
    for (uint64_t y = 0; y < targetHeight; ++y) {
        // Samples at the target pixel's centre: 4 rows onto 2 picks rows 1 and 3. The numerator's
        // factor stays below 2 * targetHeight, so the result is always below height.
        const uint64_t sourceY = (2 * y + 1) * height / (2 * targetHeight);
        const uint32_t* sourceRow = RowAt(source, sourceSize.pitchBytes, sourceY);
        uint32_t* targetRow = RowAt(target, targetSize.pitchBytes, y);
        for (uint64_t x = 0; x < targetWidth; ++x) {
            targetRow[x] = sourceRow[(2 * x + 1) * width / (2 * targetWidth)] & 0x00FFFFFFu;
        }
    }
}

void ScaleFrame(const uint32_t* source, const FrameImage& sourceSize, uint32_t* target,
                const FrameImage& targetSize) {
    const uint64_t width = sourceSize.width, height = sourceSize.height;
    const uint64_t targetWidth = targetSize.width, targetHeight = targetSize.height;
    if (width == targetWidth && height == targetHeight) {
        // (2x + 1) w / 2w is x: every pixel shows its own.
        for (uint64_t y = 0; y < targetHeight; ++y) {
            const uint32_t* from = RowAt(source, sourceSize.pitchBytes, y);
            uint32_t* to = RowAt(target, targetSize.pitchBytes, y);
            for (uint64_t x = 0; x < targetWidth; ++x) to[x] = from[x] & 0x00FFFFFFu;
        }
        return;
    }
    // Source column of target column x: floor((2x + 1) w / 2tw), its numerator stepping by 2w.
    const uint64_t denominator = 2 * targetWidth;
    // For width 5 onto 3 the denominator is 6, the start 0 remainder 5 and the step 1 remainder 4,
    // giving columns 0, 2, 4.
    const uint64_t stepQuotient = 2 * width / denominator, stepRemainder = 2 * width % denominator;
    uint32_t columns[COLUMN_BLOCK];
    // Declared outside the block loop because each block continues the stepping where the last one
    // stopped.
    uint64_t quotient = width / denominator, remainder = width % denominator;
    for (uint64_t x0 = 0; x0 < targetWidth; x0 += COLUMN_BLOCK) {
        const uint64_t count = targetWidth - x0 < COLUMN_BLOCK ? targetWidth - x0 : COLUMN_BLOCK;
        for (uint64_t i = 0; i < count; ++i) {
            columns[i] = uint32_t(quotient);
            quotient += stepQuotient;
            remainder += stepRemainder;
            // Both remainders are below the denominator, so one subtraction always suffices.
            if (remainder >= denominator) {
                remainder -= denominator;
                ++quotient;
            }
        }
        uint64_t previousY = 0;
        for (uint64_t y = 0; y < targetHeight; ++y) {
            const uint64_t sourceY = (2 * y + 1) * height / (2 * targetHeight);
            uint32_t* to = RowAt(target, targetSize.pitchBytes, y) + x0;
            // The y > 0 test matters because previousY starts at 0, which would match before any
            // row of this block is written.
            if (y > 0 && sourceY == previousY) {
                // The same source row as the row above: the same pixels.
                std::memcpy(to, RowAt(target, targetSize.pitchBytes, y - 1) + x0, count * 4);
                continue;
            }
            const uint32_t* from = RowAt(source, sourceSize.pitchBytes, sourceY);
            for (uint64_t i = 0; i < count; ++i) to[i] = from[columns[i]] & 0x00FFFFFFu;
            previousY = sourceY;
        }
    }
}
