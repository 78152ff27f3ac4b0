// bench/BenchPictures.cpp
// Pictures for the benchmarks, encoded by the shared test-image writers. The encoders are plain
// and only need to be correct: they run once, outside the timed loops.
#include "bench/BenchPictures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <unistd.h>

#include "bench/BenchSupport.h"
#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "surface/SurfaceLoad.h"
#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/images/JpegFiles.h"
#include "tests/images/PngFiles.h"
#include "tests/images/PpmFiles.h"
#include "tests/images/TgaBuilder.h"

namespace {

// Builds a synthetic ARGB picture and turns such pixels into BMP, PNG, JPEG, TGA, PPM or DXT1 DDS
// bytes in memory. Most encoders pass the test-image writers a callback or a pixel function that
// supplies colours by position. The DDS encoder instead has a device surface do the compression,
// then copies the blocks out behind a header. WriteTempFile is a separate last step that puts
// finished bytes into a file.
uint8_t Channel(uint32_t argb, int shift) {
    return uint8_t(argb >> shift);
}

// The picture as the writers ask for it: 0xRRGGBB at x, y.
PixelAt RgbOf(const std::vector<uint32_t>& argb, uint32_t width) {
    // The lambda refers to argb without copying it, so it may be called only while that vector
    // lives. The mask drops alpha: 0x80123456 gives 0x123456.
    return
        [&argb, width](uint32_t x, uint32_t y) { return argb[size_t(y) * width + x] & 0xFFFFFF; };
}

}  // namespace

std::vector<uint32_t> MakePicture(uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    // Seeded afresh on each call, so within one build the same size gives the same pixels,
    // whatever was made before.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            // Smooth gradients and waves, a few hard-edged shapes, and sensor-like noise.
            float r = 255.0f * u, g = 255.0f * v, b = 128.0f + 100.0f * std::sin(20.0f * u * v);
            const float dx = u - 0.6f, dy = v - 0.4f;
            // A disc of radius 0.2, since 0.04 is 0.2 squared. The coordinates are fractions of
            // the picture, so it becomes an ellipse when width and height differ.
            if (dx * dx + dy * dy < 0.04f) r = 240.0f, g = 40.0f, b = 30.0f;
            if (u > 0.1f && u < 0.3f && v > 0.6f && v < 0.9f) r = 20.0f, g = 200.0f, b = 60.0f;
            // Inverts blue in 64-pixel squares whose column and row numbers add up to a multiple
            // of 7, which gives diagonal bands of squares.
            if ((x / 64 + y / 64) % 7 == 0) b = 255.0f - b;
            // Noise can push a channel outside 0 to 255. Unclamped, 260 << 8 would set bit 16 and
            // spill green into red, and a negative float has no defined conversion to unsigned.
            auto clamp = [](float c) { return uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c)); };
            // Before noise, alpha is 255 along the left edge and falls towards 55 at the top right
            // corner.
            const uint32_t a = clamp(255.0f - 200.0f * u * (1.0f - v) + float(noise(random)));
            pixels[size_t(y) * width + x] = a << 24 | clamp(r + float(noise(random))) << 16 |
                                            clamp(g + float(noise(random))) << 8 |
                                            clamp(b + float(noise(random)));
        }
    }
    return pixels;
}

std::vector<uint8_t> EncodeBmp24(const std::vector<uint32_t>& argb, uint32_t width,
                                 uint32_t height) {
    return Bmp24(width, height, RgbOf(argb, width));
}

std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                               bool alpha) {
    PngOptions o;
    o.width = width;
    o.height = height;
    o.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    // Writes one row in R, G, B order, then A if asked for; the 3 or 4 bytes a pixel must match
    // the colour type set above.
    return WritePng(o, [&](uint32_t y, uint8_t* p) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = argb[size_t(y) * width + x];
            *p++ = Channel(c, 16);
            *p++ = Channel(c, 8);
            *p++ = Channel(c, 0);
            if (alpha) *p++ = Channel(c, 24);
        }
    });
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                                int quality, bool progressive) {
    JpegOptions o;  // libjpeg's 2 x 2 luma sampling: 4:2:0
    o.width = width;
    o.height = height;
    o.quality = quality;
    o.progressive = progressive;
    return WriteJpeg(o, [&](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = argb[size_t(y) * width + x];
            row[3 * x] = Channel(c, 16);
            row[3 * x + 1] = Channel(c, 8);
            row[3 * x + 2] = Channel(c, 0);
        }
    });
}

std::vector<uint8_t> EncodeTga(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                               bool runLength) {
    // Image type 10 is run-length true colour and 2 is the uncompressed kind. The same flag goes
    // to the row writer, so header and data agree. The size fields are 16 bits wide, which limits
    // each side to 65535.
    return TgaBuilder()
        .ImageType(runLength ? 10 : 2)
        .Size(uint16_t(width), uint16_t(height))
        .Descriptor(0)  // bottom-left origin
        .Pixels(BottomUpTgaRows24(width, height, RgbOf(argb, width), runLength))
        .Bytes();
}

std::vector<uint8_t> EncodePpm(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height) {
    return Ppm6(width, height, RgbOf(argb, width));
}

std::vector<uint8_t> EncodeDdsDxt1(const std::vector<uint32_t>& argb, uint32_t width,
                                   uint32_t height) {
    IDirect3DDevice8* device = BenchStorageDevice();
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DSurface8> surface;
    std::vector<uint8_t> out;
    // The tests stop at the first failure, so texture is used only after it has been created.
    // Failures up to and including the lock return an empty vector.
    if (!device ||
        FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM,
                                     texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, surface.Out()))) {
        return out;
    }
    const RECT whole = {0, 0, LONG(width), LONG(height)};
    // The compression happens here: pixels go in as A8R8G8B8 and the surface stores DXT1. Source
    // and target are the same size, so point filtering does not have to scale anything.
    if (FAILED(SurfaceFromMemory(surface.Get(), nullptr, nullptr, argb.data(), D3DFMT_A8R8G8B8,
                                 width * 4, nullptr, &whole, FILTER_POINT, 0))) {
        return out;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return out;
    // DXT1 packs each 4x4 block into 8 bytes, and partial blocks round up: 1000 x 750 gives 250 *
    // 8 = 2000 bytes a row and 188 rows.
    const uint32_t rowBytes = (width + 3) / 4 * 8, rows = (height + 3) / 4;
    out = DdsBuilder()
              .HeaderFlags(0x1 | 0x2 | 0x4 | 0x1000 | 0x80000)  // with the linear size
              .Size(width, height)
              .Pitch(rowBytes * rows)
              .Flags(0x4)
              .Block("DXT1")
              .Bits(0)
              .Masks(0, 0, 0, 0)
              .Header();
    for (uint32_t r = 0; r < rows; ++r) {
        // The surface's pitch may differ from rowBytes, so rows are found by the pitch but only
        // rowBytes are copied, leaving no gaps in the file.
        const uint8_t* line = static_cast<const uint8_t*>(locked.pBits) + size_t(r) * locked.Pitch;
        out.insert(out.end(), line, line + rowBytes);
    }
    surface->UnlockRect();
    return out;
}

std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The process id keeps concurrent benchmark runs from writing over each other's files.
    const std::string path = "/tmp/tessary-bench-" + std::to_string(getpid()) + "-" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}
