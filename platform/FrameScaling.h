// platform/FrameScaling.h
// Nearest-pixel scaling of a finished frame onto a window's pixels, as PresentToWindow does it:
// target pixel (x, y) shows source pixel ((2x + 1) * width / (2 * targetWidth), likewise for y),
// its top byte cleared. Both images hold 32-bit pixels, rows top-down, pitchBytes apart.
#pragma once

#include <cstdint>

struct FrameImage {
    uint32_t width;
    uint32_t height;
    uint32_t pitchBytes;
};

// The fast form: row copies when the sizes match, source rows repeated rather than sampled again,
// column indices stepped without a division per pixel.
void ScaleFrame(const uint32_t* source, const FrameImage& sourceSize, uint32_t* target,
                const FrameImage& targetSize);
// The reference form, two divisions per pixel; ScaleFrame gives the same pixels.
void ScaleFramePlain(const uint32_t* source, const FrameImage& sourceSize, uint32_t* target,
                     const FrameImage& targetSize);

// Where a frame is shown inside a larger area.
struct FrameRect {
    uint32_t x, y, width, height;
};
// The largest rectangle of the frame's proportions (sides rounded down, at least 1) inside an
// area, centred (the spare pixel of an odd margin goes right or below).
FrameRect FitFrame(uint32_t width, uint32_t height, uint32_t areaWidth, uint32_t areaHeight);
// Sets every pixel of the image outside the rectangle to black.
void ClearOutside(uint32_t* image, const FrameImage& size, const FrameRect& keep);

// PresentToWindow scales with ScaleFrame, or with ScaleFramePlain once this is set, so that tests
// can compare whole presented frames made both ways. The software runtime's fast-path switch
// sets it.
void UsePlainFrameScaling(bool plain);
bool IsPlainFrameScaling();
