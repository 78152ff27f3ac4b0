// cli/PngWriting.cpp
// libpng into memory, then the file under a temporary name beside it, renamed once complete.
#include "cli/PngWriting.h"

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The io pointer is the vector EncodePng registered, so the whole file gathers in memory.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Appended bytes need no flushing, but a null callback would make libpng use its stdio flush,
// which takes the io pointer for a FILE*.
void NoFlush(png_structp) {}

// Encodes into out; the recovery point's frame holds only trivially destructible locals.
bool EncodePng(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
               std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in any call below frees both
    // structs and returns false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        // Widening y first keeps the offset from wrapping at 32 bits: row 16384 of a 65536-wide
        // image starts at byte 4294967296.
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * width * 4));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::atomic<uint32_t> s_temporarySerial{0};

// The bytes under a fresh name beside path, renamed over it; nothing is left on failure.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // The process id separates concurrent programs, the serial separates calls within one. Staying
    // in the target's directory lets rename replace it in one step.
    const std::string temporary = path + "." + std::to_string(getpid()) + "." +
                                  std::to_string(s_temporarySerial.fetch_add(1)) + ".tmp";
    // The x mode refuses an existing file, so another writer's data is not truncated and the
    // return below has nothing to remove.
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved now because fclose may overwrite errno.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    // Closing flushes buffered bytes and can itself fail, so the rename runs only after both
    // succeeded.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = std::strerror(!written ? writeError : errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WritePngFile(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height,
                  uint32_t pitchBytes, std::string* error) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * pitchBytes);
        uint8_t* out = &rgba[size_t(y) * width * 4];
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = row[x];
            // 0x80FF4020 is stored as FF 40 20 80, whatever the machine's byte order.
            out[4 * x + 0] = uint8_t(c >> 16);
            out[4 * x + 1] = uint8_t(c >> 8);
            out[4 * x + 2] = uint8_t(c);
            out[4 * x + 3] = uint8_t(c >> 24);
        }
    }
    std::vector<uint8_t> file;
    if (!EncodePng(rgba, width, height, &file)) {
        *error = "PNG encoding failed";
        return false;
    }
    return WriteWhole(path, file, error);
}
