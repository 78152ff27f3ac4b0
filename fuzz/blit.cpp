// fuzz/blit.cpp
// The conversion engine on fuzzed regions: any two formats, boxes inside their buffers, padded
// pitches, palettes, colour keys and filter words (valid ones mostly, any word sometimes).
#include <cstring>
#include <memory>

#include "fuzz/FuzzFormats.h"
#include "fuzz/FuzzInput.h"
#include "surface/SurfaceBlitter.h"

namespace {

constexpr uint32_t MAX_EXTENT = 19;

// One side: a resource of the chosen format with a box inside it, filled from the input.
struct FuzzSide {
    std::unique_ptr<uint8_t[]> bytes;
    PALETTEENTRY palette[256];
    PixelRegion region;

    void Build(FuzzInput* in, bool volume) {
        const FuzzFormat& f = FUZZ_FORMATS[in->Below(FUZZ_FORMAT_COUNT)];
        const uint32_t width = in->Below(MAX_EXTENT);
        const uint32_t height = in->Below(MAX_EXTENT);
        const uint32_t depth = volume ? 1 + in->Below(5) : 1;
        const uint32_t rowPitch = FuzzRowBytes(f, width) + in->Below(9);
        const uint32_t rows = FuzzRows(f, height);
        const uint32_t slicePitch = volume ? rowPitch * rows + in->Below(17) : 0;
        const size_t total = size_t(volume ? slicePitch : rowPitch * rows) * depth + 1;
        bytes.reset(new uint8_t[total]);
        for (size_t i = 0; i < total; ++i) bytes[i] = in->U8();
        for (auto& e : palette) e = {in->U8(), in->U8(), in->U8(), in->U8()};

        D3DBOX box;
        box.Left = in->Below(width + 1);
        box.Right = box.Left + in->Below(width - box.Left + 1);
        box.Top = in->Below(height + 1);
        box.Bottom = box.Top + in->Below(height - box.Top + 1);
        box.Front = in->Below(depth + 1);
        box.Back = box.Front + in->Below(depth - box.Front + 1);
        if (!volume) box.Front = 0, box.Back = 1;

        region.pixels = bytes.get();
        region.format = f.format;
        region.rowPitch = rowPitch;
        region.slicePitch = slicePitch;
        region.bounds = {0, 0, width, height, 0, depth};
        region.box = box;
        region.dither = 0;
        region.colorKey = in->Flag() ? in->U32() : 0;
        region.palette = in->Flag() ? palette : nullptr;
    }
};

uint32_t FuzzFilter(FuzzInput* in) {
    if (in->Below(16) == 0) return in->U32();  // any word, valid or not
    return (1 + in->Below(5)) | (in->Below(16) << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const bool volume = in.Flag();
    const uint32_t filter = FuzzFilter(&in);
    FuzzSide destination, source;
    destination.Build(&in, volume);
    source.Build(&in, volume);
    destination.region.colorKey = 0;
    SurfaceBlitter blitter;
    blitter.Blit(&destination.region, &source.region, filter);
    return 0;
}
