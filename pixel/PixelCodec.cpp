// pixel/PixelCodec.cpp
// The codec base: construction from a region (colour key and palette in float form, thresholds,
// the box rebased for pixel-addressable formats), the colour key, and the threshold tables.
#include "pixel/PixelCodec.h"

#include <bit>

#include "pixel/CodecRows.h"

namespace {

// The 4x4 ordered-dither matrix; each threshold is (2b + 1) / 32.
constexpr int DITHER_MATRIX[4][4] = {{15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};

// Built at compile time. Matrix entries 0 to 15 become 1/32 to 31/32, strictly between 0 and 1 and
// averaging 0.5, so dithering varies the rounding point without shifting the mean. Row 0, column 5
// reads matrix column 1, which is 7, and gives 15/32 = 0.46875.
constexpr auto MakeDitherThresholds() {
    struct Table {
        float values[32];
    } table{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            table.values[row * 8 + column] = float(2 * DITHER_MATRIX[row][column & 3] + 1) / 32.0f;
        }
    }
    return table;
}

constexpr auto DITHER_TABLE = MakeDitherThresholds();

ColorF ColorFromBytes(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return {float(r) * RECIP_255, float(g) * RECIP_255, float(b) * RECIP_255, float(a) * RECIP_255};
}

}  // namespace

// Has the same 32-entry shape as the dither table, so encoders index either through one pointer
// and need no test for dithering.
const float RoundingThresholds[32] = {
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

// Written out entry by entry because an array cannot be initialised from another array. The
// initialisers are constants, so the table is filled before any dynamic initialiser runs.
const float DitherThresholds[32] = {
    DITHER_TABLE.values[0],  DITHER_TABLE.values[1],  DITHER_TABLE.values[2],
    DITHER_TABLE.values[3],  DITHER_TABLE.values[4],  DITHER_TABLE.values[5],
    DITHER_TABLE.values[6],  DITHER_TABLE.values[7],  DITHER_TABLE.values[8],
    DITHER_TABLE.values[9],  DITHER_TABLE.values[10], DITHER_TABLE.values[11],
    DITHER_TABLE.values[12], DITHER_TABLE.values[13], DITHER_TABLE.values[14],
    DITHER_TABLE.values[15], DITHER_TABLE.values[16], DITHER_TABLE.values[17],
    DITHER_TABLE.values[18], DITHER_TABLE.values[19], DITHER_TABLE.values[20],
    DITHER_TABLE.values[21], DITHER_TABLE.values[22], DITHER_TABLE.values[23],
    DITHER_TABLE.values[24], DITHER_TABLE.values[25], DITHER_TABLE.values[26],
    DITHER_TABLE.values[27], DITHER_TABLE.values[28], DITHER_TABLE.values[29],
    DITHER_TABLE.values[30], DITHER_TABLE.values[31]};

// Zero bitsPerPixel marks a format whose pixels have no address of their own: pixels and box then
// stay as the region gave them, and bytesPerPixel and rowBytes are 0.
PixelCodec::PixelCodec(const PixelRegion& region, uint32_t bitsPerPixel, CodecClass codecClass_)
    : format(region.format),
      codecClass(codecClass_),
      isPixelAddressable(bitsPerPixel != 0),
      hasColorKey(region.colorKey != 0),
      hasPalette(0),
      pixels(region.pixels),
      thresholds(region.dither ? DitherThresholds : RoundingThresholds),
      box(region.box),
      rowPitch(region.rowPitch),
      slicePitch(region.slicePitch),
      bytesPerPixel(int32_t(bitsPerPixel / 8)) {
    // Alpha is the top byte: 0xFFFF00FF gives red 255, green 0, blue 255, alpha 255. A key of 0 is
    // converted too, but hasColorKey keeps it from being applied.
    const D3DCOLOR k = region.colorKey;
    colorKey = ColorFromBytes((k >> 16) & 255, (k >> 8) & 255, k & 255, k >> 24);

    // The palette class does not survive construction: codecClass becomes colour and hasPalette
    // alone records the difference. Without a palette the entries are not filled here, so test
    // hasPalette before reading them.
    if (codecClass_ == CODEC_CLASS_PALETTE) {
        codecClass = CODEC_CLASS_COLOR;
        hasPalette = 1;
        for (int i = 0; i < 256; ++i) {
            if (region.palette) {
                const PALETTEENTRY& e = region.palette[i];
                // peFlags carries the entry's alpha.
                palette[i] = ColorFromBytes(e.peRed, e.peGreen, e.peBlue, e.peFlags);
            } else {
                palette[i] = {1.0f, 1.0f, 1.0f, 1.0f};
            }
        }
    }

    // Right, Bottom and Back are exclusive. The sizes must be taken before the box is rebased
    // below, which uses them.
    width = box.Right - box.Left;
    height = box.Bottom - box.Top;
    depth = box.Back - box.Front;
    rowBytes = width * uint32_t(bytesPerPixel);

    if (isPixelAddressable) {
        // With Front 0, Top 2, Left 8, a pitch of 256 and 4 bytes per pixel, pixels advances 2 *
        // 256 + 8 * 4 = 544 bytes. The box must then start at 0, or the offset would count twice.
        pixels += size_t(box.Front) * slicePitch + size_t(box.Top) * rowPitch +
                  size_t(box.Left) * uint32_t(bytesPerPixel);
        box = {0, 0, width, height, 0, depth};
    }
}

// The comparison is exact, with no tolerance, so a pixel matches only if its decoder yields the
// very floats ColorFromBytes made for the key. The row must hold width decoded entries.
void PixelCodec::ApplyColorKey(ColorF* row) const {
    if (!hasColorKey) return;
    for (uint32_t x = 0; x < width; ++x) {
        ColorF& p = row[x];
        if (p.r == colorKey.r && p.g == colorKey.g && p.b == colorKey.b && p.a == colorKey.a) {
            p = {0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
}
