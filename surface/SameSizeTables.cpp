// surface/SameSizeTables.cpp
// The synthetic region, the whole-byte layouts and the overlap check of the table-driven
// same-size forms.
#include "surface/SameSizeTables.h"

namespace {

// The first and one-past-last byte a codec's box touches (no bytes for an empty box).
struct Span {
    uintptr_t begin, end;
};

Span BoxSpan(const PixelCodec& codec) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(codec.pixels);
    if (codec.width == 0 || codec.height == 0 || codec.depth == 0) return {begin, begin};
    return {begin, begin + uintptr_t(codec.depth - 1) * codec.slicePitch +
                       uintptr_t(codec.height - 1) * codec.rowPitch + codec.rowBytes};
}

}  // namespace

PixelRegion SyntheticRegion(uint8_t* pixels, D3DFORMAT format, uint32_t bytesPerPixel) {
    PixelRegion region = {};
    region.pixels = pixels;
    region.format = format;
    region.rowPitch = SYNTHETIC_WIDTH * bytesPerPixel;
    region.bounds = {0, 0, SYNTHETIC_WIDTH, SYNTHETIC_HEIGHT, 0, 1};
    region.box = region.bounds;
    return region;
}

const PackedLayout* WholeByteLayout(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            return &LAYOUT_R8G8B8;
        case D3DFMT_A8R8G8B8:
            return &LAYOUT_A8R8G8B8;
        case D3DFMT_X8R8G8B8:
            return &LAYOUT_X8R8G8B8;
        case D3DFMT_A8:
            return &LAYOUT_A8;
        default:
            return nullptr;
    }
}

bool BoxesOverlap(const PixelCodec& source, const PixelCodec& destination) {
    const Span read = BoxSpan(source), written = BoxSpan(destination);
    return read.begin < written.end && written.begin < read.end;
}

bool SuitsTableForm(const PixelCodec& source, const PixelCodec& destination,
                    uint64_t minimumPixels) {
    if (source.hasPalette || destination.hasPalette) return false;
    if (source.width != destination.width || source.height != destination.height ||
        source.depth != destination.depth) {
        return false;
    }
    const uint64_t pixels = uint64_t(destination.width) * destination.height * destination.depth;
    return pixels >= minimumPixels && !BoxesOverlap(source, destination);
}
