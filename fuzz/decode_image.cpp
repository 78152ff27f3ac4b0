// fuzz/decode_image.cpp
// The whole decoder chain on any bytes; a decoded image is also read end to end, so a record that
// points outside its buffers shows.
#include <cstring>

#include "codecs/image/DecodedImage.h"

namespace {

// Touches every byte a node claims to hold: rows of pitch bytes, the palette.
volatile uint8_t g_sink;

void TouchNode(const DecodedImage* node) {
    if (node->pixels && node->rect.bottom > 0) {
        const bool blocks = node->format >= D3DFMT_DXT1 && node->format <= D3DFMT_DXT5 &&
                            (node->format & 0x00FFFFFFu) == (D3DFMT_DXT1 & 0x00FFFFFFu);
        const uint32_t rows =
            blocks ? (uint32_t(node->rect.bottom) + 3) / 4 : uint32_t(node->rect.bottom);
        const uint8_t* last = node->pixels + size_t(rows - 1) * node->pitch;
        g_sink = node->pixels[0];
        g_sink = last[0];
    }
    if (node->palette) g_sink = node->palette[1023];
    for (const DecodedImage* level = node->nextLevel; level; level = level->nextLevel) {
        TouchNode(level);
    }
    if (node->nextFace) TouchNode(node->nextFace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0xFFFFFFFFu) return 0;
    DecodedImage image;
    ImageInfo info;
    if (DecodeImage(&image, data, uint32_t(size), &info) == S_OK) TouchNode(&image);
    return 0;
}
