// surface/SameSizeTables.h
// What the table-driven forms of ConvertSameSize (the byte shuffle and the narrow packing) share:
// the synthetic picture their plans are derived from by running the real codec rows, the layouts
// of the whole-byte formats they read, and the check that keeps them off overlapping boxes.
#pragma once

#include <cstdint>
#include <memory>

#include "pixel/PackedLayouts.h"
#include "pixel/PixelCodec.h"
#include "pixel/PixelRegion.h"

// Pixel x of row y holds byte value x / 4 at threshold column x & 3 of row y, so the 4 rows of
// 1024 meet every (value, cell) pair once.
constexpr uint32_t SYNTHETIC_WIDTH = 256 * 4;
constexpr uint32_t SYNTHETIC_HEIGHT = 4;
constexpr uint32_t SYNTHETIC_PIXELS = SYNTHETIC_WIDTH * SYNTHETIC_HEIGHT;

// A region over a synthetic picture of the format, rows packed.
PixelRegion SyntheticRegion(uint8_t* pixels, D3DFORMAT format, uint32_t bytesPerPixel);

// The synthetic pictures of one conversion: a source picture, the real codec rows of both
// formats (the encoder with the destination's thresholds) and the destination picture they write.
class SyntheticPictures {
public:
    // False when memory runs out or a format has no codec; the destination starts as zeros.
    bool Init(const PixelCodec& source, const PixelCodec& destination, uint32_t sourceBytes,
              uint32_t destinationBytes);
    // Every source byte 0 but byte k (every byte where k is -1), which holds value x / 4 at
    // pixel x of each row; then every row decoded and encoded.
    void Run(int32_t k);
    // Byte k of pixel x of row y of the destination picture.
    uint8_t DestinationByte(uint32_t x, uint32_t y, uint32_t k) const {
        return destination_[(size_t(y) * SYNTHETIC_WIDTH + x) * destinationBytes_ + k];
    }
    // The last decoded row: value v at pixels 4v to 4v + 3.
    const ColorF* DecodedRow() const { return row_.get(); }

private:
    uint32_t sourceBytes_ = 0, destinationBytes_ = 0;
    std::unique_ptr<uint8_t[]> source_, destination_;
    std::unique_ptr<ColorF[]> row_;
    std::unique_ptr<PixelCodec> decoder_, encoder_;
};

// The row of a format whose every present channel is a whole unsigned byte, or null (R8G8B8,
// A8R8G8B8, X8R8G8B8, A8). Luminance is left out: its decoder spreads one byte over three
// channels and its encoder weighs three into one.
const PackedLayout* WholeByteLayout(D3DFORMAT format);

// The conditions both table forms share: no palette on either side, boxes of one size holding at
// least minimumPixels (below that, building a plan costs more than it saves), and boxes apart.
bool SuitsTableForm(const PixelCodec& source, const PixelCodec& destination,
                    uint64_t minimumPixels);

// True when the bytes the two codecs' boxes span meet. The float rows read a whole row before
// writing it; the table forms do not, so memory shared by the two sides goes to the float rows.
bool BoxesOverlap(const PixelCodec& source, const PixelCodec& destination);
