// bench/BenchPictures.cpp
// Pictures and encoders for the benchmarks. The encoders are plain and only need to be correct:
// they run once, outside the timed loops.
#include "bench/BenchPictures.h"

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <unistd.h>

#include "bench/BenchSupport.h"
#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "surface/SurfaceLoad.h"

namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint8_t Channel(uint32_t argb, int shift) {
    return uint8_t(argb >> shift);
}

}  // namespace

std::vector<uint32_t> MakePicture(uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            // Smooth gradients and waves, a few hard-edged shapes, and sensor-like noise.
            float r = 255.0f * u, g = 255.0f * v, b = 128.0f + 100.0f * std::sin(20.0f * u * v);
            const float dx = u - 0.6f, dy = v - 0.4f;
            if (dx * dx + dy * dy < 0.04f) r = 240.0f, g = 40.0f, b = 30.0f;
            if (u > 0.1f && u < 0.3f && v > 0.6f && v < 0.9f) r = 20.0f, g = 200.0f, b = 60.0f;
            if ((x / 64 + y / 64) % 7 == 0) b = 255.0f - b;
            auto clamp = [](float c) { return uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c)); };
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
    const uint32_t stride = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> out;
    out.reserve(54 + size_t(stride) * height);
    out.push_back('B');
    out.push_back('M');
    Put32(&out, 54 + stride * height);
    Put32(&out, 0);
    Put32(&out, 54);
    Put32(&out, 40);
    Put32(&out, width);
    Put32(&out, height);  // bottom-up
    Put16(&out, 1);
    Put16(&out, 24);
    for (int i = 0; i < 6; ++i) Put32(&out, 0);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t* line = &argb[size_t(height - 1 - row) * width];
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back(Channel(line[x], 0));
            out.push_back(Channel(line[x], 8));
            out.push_back(Channel(line[x], 16));
        }
        for (uint32_t pad = width * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                               bool alpha) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep bytes, png_size_t count) {
            auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            sink->insert(sink->end(), bytes, bytes + count);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = row.data();
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = argb[size_t(y) * width + x];
            *p++ = Channel(c, 16);
            *p++ = Channel(c, 8);
            *p++ = Channel(c, 0);
            if (alpha) *p++ = Channel(c, 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                                int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    jpeg_mem_dest(&cinfo, &buffer, &bytes);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // 2x2 luma sampling: 4:2:0
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    while (cinfo.next_scanline < height) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = argb[size_t(cinfo.next_scanline) * width + x];
            row[3 * x] = Channel(c, 16);
            row[3 * x + 1] = Channel(c, 8);
            row[3 * x + 2] = Channel(c, 0);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + bytes);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

std::vector<uint8_t> EncodeTga(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                               bool runLength) {
    std::vector<uint8_t> out = {0, 0, uint8_t(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(&out, width);
    Put16(&out, height);
    out.push_back(24);
    out.push_back(0);  // bottom-left origin
    auto putPixel = [&](uint32_t c) {
        out.push_back(Channel(c, 0));
        out.push_back(Channel(c, 8));
        out.push_back(Channel(c, 16));
    };
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t* line = &argb[size_t(height - 1 - row) * width];
        if (!runLength) {
            for (uint32_t x = 0; x < width; ++x) putPixel(line[x]);
            continue;
        }
        // Packets stay inside their row: runs of equal colours, else literal groups.
        for (uint32_t x = 0; x < width;) {
            const uint32_t c = line[x] & 0xFFFFFF;
            uint32_t run = 1;
            while (x + run < width && run < 128 && (line[x + run] & 0xFFFFFF) == c) ++run;
            if (run > 1) {
                out.push_back(uint8_t(0x80 | (run - 1)));
                putPixel(c);
                x += run;
                continue;
            }
            uint32_t literal = 1;
            while (x + literal < width && literal < 128 &&
                   (line[x + literal] & 0xFFFFFF) != (line[x + literal - 1] & 0xFFFFFF)) {
                ++literal;
            }
            out.push_back(uint8_t(literal - 1));
            for (uint32_t i = 0; i < literal; ++i) putPixel(line[x + i]);
            x += literal;
        }
    }
    return out;
}

std::vector<uint8_t> EncodePpm(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height) {
    char header[64];
    const int n = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", width, height);
    std::vector<uint8_t> out(header, header + n);
    out.reserve(out.size() + size_t(width) * height * 3);
    for (uint32_t c : argb) {
        out.push_back(Channel(c, 16));
        out.push_back(Channel(c, 8));
        out.push_back(Channel(c, 0));
    }
    return out;
}

std::vector<uint8_t> EncodeDdsDxt1(const std::vector<uint32_t>& argb, uint32_t width,
                                   uint32_t height) {
    IDirect3DDevice8* device = BenchStorageDevice();
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DSurface8> surface;
    std::vector<uint8_t> out;
    if (!device ||
        FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM,
                                     texture.Out())) ||
        FAILED(texture->GetSurfaceLevel(0, surface.Out()))) {
        return out;
    }
    const RECT whole = {0, 0, LONG(width), LONG(height)};
    if (FAILED(SurfaceFromMemory(surface.Get(), nullptr, nullptr, argb.data(), D3DFMT_A8R8G8B8,
                                 width * 4, nullptr, &whole, FILTER_POINT, 0))) {
        return out;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return out;
    const uint32_t rowBytes = (width + 3) / 4 * 8, rows = (height + 3) / 4;
    out = {'D', 'D', 'S', ' '};
    Put32(&out, 124);
    Put32(&out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    Put32(&out, height);
    Put32(&out, width);
    Put32(&out, rowBytes * rows);
    Put32(&out, 0);
    Put32(&out, 1);
    for (int i = 0; i < 11; ++i) Put32(&out, 0);
    Put32(&out, 32);
    Put32(&out, 0x4);
    Put32(&out, 0x31545844);  // "DXT1"
    for (int i = 0; i < 5; ++i) Put32(&out, 0);
    Put32(&out, 0x1000);
    for (int i = 0; i < 4; ++i) Put32(&out, 0);
    for (uint32_t r = 0; r < rows; ++r) {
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
