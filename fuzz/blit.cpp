// fuzz/blit.cpp
// The conversion engine on fuzzed regions: any two formats, boxes inside their buffers, padded
// pitches, palettes, colour keys and filter words (valid ones mostly, any word sometimes). The
// destination may change only inside its box (widened to whole blocks or pixel pairs where the
// format stores them so) and the source not at all.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/FuzzFormats.h"
#include "fuzz/FuzzInput.h"
#include "surface/SurfaceBlitter.h"

namespace {

constexpr uint32_t MAX_EXTENT = 19;

// One side: a resource of the chosen format with a box inside it, filled from the input.
struct FuzzSide {
    const FuzzFormat* f;
    std::unique_ptr<uint8_t[]> bytes;
    std::unique_ptr<uint8_t[]> before;
    size_t total;
    PALETTEENTRY palette[256];
    PixelRegion region;

    // The choices first, so that short inputs already reach every strategy; the bytes come later.
    void Choose(FuzzInput* in, bool volume) {
        f = &FUZZ_FORMATS[in->Below(FUZZ_FORMAT_COUNT)];
        const uint32_t width = in->Below(MAX_EXTENT);
        const uint32_t height = in->Below(MAX_EXTENT);
        const uint32_t depth = volume ? 1 + in->Below(5) : 1;
        const uint32_t rowPitch = FuzzRowBytes(*f, width) + in->Below(9);
        const uint32_t rows = FuzzRows(*f, height);
        const uint32_t slicePitch = volume ? rowPitch * rows + in->Below(17) : 0;
        total = size_t(volume ? slicePitch : rowPitch * rows) * depth;

        D3DBOX box;
        box.Left = in->Below(width + 1);
        box.Right = box.Left + in->Below(width - box.Left + 1);
        box.Top = in->Below(height + 1);
        box.Bottom = box.Top + in->Below(height - box.Top + 1);
        box.Front = in->Below(depth + 1);
        box.Back = box.Front + in->Below(depth - box.Front + 1);
        if (!volume) box.Front = 0, box.Back = 1;

        region.pixels = nullptr;
        region.format = f->format;
        region.rowPitch = rowPitch;
        region.slicePitch = slicePitch;
        region.bounds = {0, 0, width, height, 0, depth};
        region.box = box;
        region.dither = 0;
        region.colorKey = in->Flag() ? in->U32() : 0;
        region.palette = in->Flag() ? palette : nullptr;
    }

    // Pixels and palette from what is left of the input, a fixed pattern once it runs out.
    void Fill(FuzzInput* in) {
        // Exactly the resource's bytes, so ASan sees a step past its end.
        bytes.reset(new uint8_t[total ? total : 1]);
        for (size_t i = 0; i < total; ++i) bytes[i] = uint8_t(in->U8() ^ (i * 151 + 7));
        before.reset(new uint8_t[total ? total : 1]);
        std::memcpy(before.get(), bytes.get(), total);
        region.pixels = bytes.get();
        for (uint32_t i = 0; i < 256; ++i) {
            palette[i] = {uint8_t(in->U8() ^ i), uint8_t(in->U8() ^ (i * 3)),
                          uint8_t(in->U8() ^ (i * 7)), uint8_t(in->U8() ^ (255 - i))};
        }
    }

    // Whether byte i of the resource lies in the part a conversion into box may write.
    bool Writable(size_t i) const {
        if (region.rowPitch == 0) return false;
        const D3DBOX& b = region.box;
        const size_t slice = region.slicePitch ? i / region.slicePitch : 0;
        const size_t inSlice = region.slicePitch ? i % region.slicePitch : i;
        const size_t row = inSlice / region.rowPitch;
        const size_t column = inSlice % region.rowPitch;
        if (slice < b.Front || slice >= b.Back) return false;
        uint32_t firstRow = b.Top, endRow = b.Bottom, firstByte, endByte;
        if (f->blockBytes) {
            firstRow = b.Top / 4, endRow = (b.Bottom + 3) / 4;
            firstByte = b.Left / 4 * f->blockBytes, endByte = (b.Right + 3) / 4 * f->blockBytes;
        } else if (f->pairs) {
            firstByte = b.Left / 2 * 4, endByte = (b.Right + 1) / 2 * 4;
        } else {
            firstByte = b.Left * f->bytesPerPixel, endByte = b.Right * f->bytesPerPixel;
        }
        return row >= firstRow && row < endRow && column >= firstByte && column < endByte;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const bool volume = in.Flag();
    const uint32_t filter = FuzzFilterWord(&in, false);
    FuzzSide destination, source;
    destination.Choose(&in, volume);
    source.Choose(&in, volume);
    destination.region.colorKey = 0;
    destination.Fill(&in);
    source.Fill(&in);
    {
        SurfaceBlitter blitter;
        blitter.Blit(&destination.region, &source.region, filter);
    }
    if (std::memcmp(source.bytes.get(), source.before.get(), source.total) != 0) std::abort();
    for (size_t i = 0; i < destination.total; ++i) {
        if (destination.bytes[i] != destination.before[i] && !destination.Writable(i)) std::abort();
    }
    return 0;
}
