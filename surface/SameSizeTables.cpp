// surface/SameSizeTables.cpp
// The synthetic region and pictures, the choice of whole-byte rows and the overlap check of the
// table-driven same-size forms.
#include "surface/SameSizeTables.h"

#include <initializer_list>
#include <new>

namespace {

// The first and one-past-last byte a codec's box touches (no bytes for an empty box).
struct Span {
    uintptr_t begin, end;
};

Span BoxSpan(const PixelCodec& codec) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(codec.pixels);
    if (codec.width == 0 || codec.height == 0 || codec.depth == 0) return {begin, begin};
    // The last row adds rowBytes and not rowPitch, so padding after it is left out: one slice of 4
    // rows, 100 bytes each at pitch 128, ends at 3 * 128 + 100 = 484.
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
    const PackedLayout& row = LayoutOf(format);
    if (row.bytes == 0 || row.SharesUnits()) return nullptr;
    for (const Field& channel : {row.r, row.g, row.b, row.a}) {
        const bool plainByte = channel.kind == CHANNEL_UNSIGNED && channel.IsWholeByte();
        // One channel that is present but not a whole unsigned byte refuses the format; absent
        // ones pass, which lets in A8 with alpha alone.
        if (channel.kind != CHANNEL_ABSENT && !plainByte) return nullptr;
    }
    return &row;
}

bool SyntheticPictures::Init(const PixelCodec& source, const PixelCodec& destination,
                             uint32_t sourceBytes, uint32_t destinationBytes) {
    sourceBytes_ = sourceBytes;
    destinationBytes_ = destinationBytes;
    // Left uninitialised because Run writes each byte before decoding; the () on the next line
    // zeroes the destination.
    source_.reset(new (std::nothrow) uint8_t[SYNTHETIC_PIXELS * sourceBytes]);
    destination_.reset(new (std::nothrow) uint8_t[SYNTHETIC_PIXELS * destinationBytes]());
    row_.reset(new (std::nothrow) ColorF[SYNTHETIC_WIDTH]);
    if (!source_ || !destination_ || !row_) return false;
    // The codecs work on the buffers above. The class declares them after those buffers, so they
    // are destroyed first, and an encoder that writes rows on deletion still finds its memory.
    decoder_.reset(CreatePixelCodec(SyntheticRegion(source_.get(), source.format, sourceBytes)));
    encoder_.reset(CreatePixelCodec(
        SyntheticRegion(destination_.get(), destination.format, destinationBytes)));
    if (!decoder_ || !encoder_) return false;
    encoder_->thresholds = destination.thresholds;
    return true;
}

void SyntheticPictures::Run(int32_t k) {
    uint8_t* p = source_.get();
    for (uint32_t y = 0; y < SYNTHETIC_HEIGHT; ++y) {
        for (uint32_t x = 0; x < SYNTHETIC_WIDTH; ++x) {
            const uint8_t value = uint8_t(x / 4);
            // With 4 source bytes and k = 2, pixel 40 gets 0, 0, 10, 0; with k = -1 it gets 10
            // four times.
            for (uint32_t b = 0; b < sourceBytes_; ++b) {
                *p++ = (k < 0 || uint32_t(k) == b) ? value : 0;
            }
        }
    }
    for (uint32_t y = 0; y < SYNTHETIC_HEIGHT; ++y) {
        // One float row is reused for all four; their source bytes are equal, so DecodedRow can
        // show the last.
        decoder_->DecodeRow(y, 0, row_.get());
        encoder_->EncodeRow(y, 0, row_.get());
    }
}

bool BoxesOverlap(const PixelCodec& source, const PixelCodec& destination) {
    const Span read = BoxSpan(source), written = BoxSpan(destination);
    // Ends are exclusive, so spans that merely touch do not overlap. Side-by-side boxes several
    // rows high in one surface do, though they share no pixel, because the gaps between rows
    // count.
    return read.begin < written.end && written.begin < read.end;
}

bool SuitsTableForm(const PixelCodec& source, const PixelCodec& destination,
                    uint64_t minimumPixels) {
    if (source.hasPalette || destination.hasPalette) return false;
    if (source.width != destination.width || source.height != destination.height ||
        source.depth != destination.depth) {
        return false;
    }
    // Widened before multiplying: 65536 * 65536 would be 0 in 32 bits.
    const uint64_t pixels = uint64_t(destination.width) * destination.height * destination.depth;
    return pixels >= minimumPixels && !BoxesOverlap(source, destination);
}
