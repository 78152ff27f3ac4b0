// tests/images/PngFiles.cpp
// The libpng writer behind WritePng, and the raw chunk builder.
#include "tests/images/PngFiles.h"

#include <zlib.h>

#include <algorithm>
#include <csetjmp>

#include "tests/images/ByteWriting.h"

namespace {

// Produces PNG bytes along two separate paths. WritePng drives libpng, whose output arrives
// through the write callback and is appended to the caller's vector; PngChunk and PngWithChunks
// assemble bytes by hand, with no check that the result is a valid image. On the libpng path an
// error jumps back to WritePng, which returns an empty file.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

// Samples per pixel; grey and palette images fall to the default of one.
uint32_t Channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        default:
            return 1;
    }
}

// The set-up before the rows. Holds no object with a destructor: libpng's errors jump over it.
void WriteHeader(png_structp png, png_infop info, const PngOptions& o, std::vector<uint8_t>* file) {
    png_set_write_fn(png, file, AppendBytes, NoFlush);
    png_set_IHDR(png, info, o.width, o.height, o.bitDepth, o.colorType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (o.compressionLevel >= 0) png_set_compression_level(png, o.compressionLevel);
    if (!o.palette.empty()) png_set_PLTE(png, info, o.palette.data(), int(o.palette.size()));
    if (!o.alphas.empty() || o.hasKey) {
        png_color_16 key = {};
        key.red = o.keyRed;
        key.green = o.keyGreen;
        key.blue = o.keyBlue;
        key.gray = o.keyGrey;
        png_set_tRNS(png, info, o.alphas.empty() ? nullptr : o.alphas.data(), int(o.alphas.size()),
                     o.hasKey ? &key : nullptr);
    }
    if (o.gamma != 0) png_set_gAMA(png, info, o.gamma);
    if (o.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Writes out the header chunks set so far, so every setting above has to come before it.
    png_write_info(png, info);
}

}  // namespace

// Rounds the row's bits up to whole bytes: 5 grey pixels at depth 1 give (5 + 7) / 8 = 1. The
// product is taken in 64 bits because a large width times the bits per pixel can exceed 32.
uint32_t PngRowBytes(const PngOptions& o) {
    return uint32_t((uint64_t(o.width) * Channels(o.colorType) * uint32_t(o.bitDepth) + 7) / 8);
}

std::vector<uint8_t> WritePng(const PngOptions& options,
                              const std::function<void(uint32_t y, uint8_t* row)>& rows) {
    // Both vectors are made before setjmp, so a jump back skips neither destructor.
    std::vector<uint8_t> file;
    std::vector<uint8_t> row(PngRowBytes(options));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng's own ends in a longjmp to here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.clear();
        return file;
    }
    WriteHeader(png, info, options, &file);
    // Seven passes for Adam7. Each takes full-width rows, and libpng picks out the pixels that
    // belong to the pass.
    const int passes = options.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < options.height; ++y) {
            rows(y, row.data());
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& body) {
    // Laid out at its final size (growing it by inserts trips GCC 12's bounds warning).
    std::vector<uint8_t> chunk(12 + body.size());
    // The length counts the body alone, while the chunk is 12 bytes longer for length, type and
    // CRC.
    PutBe32At(&chunk, 0, uint32_t(body.size()));
    std::copy(type, type + 4, chunk.begin() + 4);
    std::copy(body.begin(), body.end(), chunk.begin() + 8);
    // Starts at offset 4, so the length field stays out of the CRC.
    const uLong crc = crc32(crc32(0, nullptr, 0), &chunk[4], uInt(4 + body.size()));
    PutBe32At(&chunk, 8 + body.size(), uint32_t(crc));
    return chunk;
}

std::vector<uint8_t> PngWithChunks(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour,
                                   uint8_t interlace,
                                   const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr(8);
    PutBe32At(&ihdr, 0, width);
    PutBe32At(&ihdr, 4, height);
    // Brings the body to 13 bytes; the two zeros are the compression and filter methods.
    ihdr.insert(ihdr.end(), {depth, colour, 0, 0, interlace});
    const std::vector<uint8_t> header = PngChunk("IHDR", ihdr);
    f.insert(f.end(), header.begin(), header.end());
    // Nothing is added after these, so an IEND is present only if the caller passes one.
    for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
    return f;
}
