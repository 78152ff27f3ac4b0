// codecs/image/DecodedImage.cpp
// The record's life cycle and the decoder chain: decoders in their order, the clean-up between
// attempts and the one translation of every decoder failure into IMGERR_INVALIDDATA.
#include "codecs/image/DecodedImage.h"

#include <cstring>

#include "codecs/image/Decoders.h"

DecodedImage::DecodedImage()
    : format(D3DFMT_UNKNOWN),
      pixels(nullptr),
      palette(nullptr),
      ownsPixels(0),
      ownsPalette(0),
      nextLevel(nullptr),
      nextFace(nullptr) {}

DecodedImage::~DecodedImage() {
    Clear();
}

void DecodedImage::Clear() {
    if (pixels && ownsPixels) delete[] pixels;
    if (palette && ownsPalette) delete[] palette;
    delete nextLevel;  // each node frees its own data and links
    delete nextFace;
    pixels = nullptr;
    palette = nullptr;
    ownsPixels = 0;
    ownsPalette = 0;
    nextLevel = nullptr;
    nextFace = nullptr;
}

namespace {

using Decoder = HRESULT (*)(DecodedImage*, const uint8_t*, uint32_t);

// Formats with a signature first; TGA and bare bitmaps have none and come last.
constexpr Decoder DECODER_CHAIN[] = {DecodeBmp, DecodePpm, DecodeDds, DecodeJpeg,
                                     DecodePng, DecodeTga, DecodeDib};

}  // namespace

uint32_t CountLevels(const DecodedImage& head) {
    uint32_t count = 1;
    for (const DecodedImage* node = head.nextLevel; node; node = node->nextLevel) ++count;
    return count;
}

HRESULT DecodeImage(DecodedImage* image, const void* data, uint32_t size, ImageInfo* info) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (Decoder decode : DECODER_CHAIN) {
        if (SUCCEEDED(decode(image, bytes, size))) {
            if (info) {
                std::memset(info, 0, sizeof *info);
                info->width = uint32_t(image->rect.right);
                info->height = uint32_t(image->rect.bottom);
                info->depth = 1;
                info->mipLevels = CountLevels(*image);
                info->format = image->format;
            }
            return S_OK;
        }
        image->Clear();
    }
    // A decoder's own code (E_FAIL, E_OUTOFMEMORY, E_NOTIMPL) only moves the chain on.
    return IMGERR_INVALIDDATA;
}
