// codecs/image/PngDecoder.cpp
// DecodePng: PNG data in memory through libpng, every colour type brought to L8, A8L8, P8,
// X8R8G8B8 or A8R8G8B8. Palettes get the file's transparency and one gamma correction here.
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include <png.h>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"

namespace {

constexpr uint32_t PALETTE_ENTRIES = 256;
constexpr double SCREEN_GAMMA = 2.2;
constexpr float SCREEN_GAMMA_F = 2.2f;
constexpr float MIN_FILE_GAMMA = 1e-6f;

// The largest single allocation libpng may make. Its largest for an image within the side cap
// is a row buffer (32768 pixels of 8 bytes); chunks it buffers whole (text, profiles, unknown
// chunks) are refused beyond this instead of being allocated and zeroed at the size their
// length claims, and libpng then skips or refuses them.
constexpr png_alloc_size_t MAX_LIBPNG_ALLOCATION = png_alloc_size_t(8) << 20;

// Deflate codes at most 258 bytes in two bits, so no zlib stream inflates to more than 1032 times
// its length: an image whose rows need more than that of the whole file cannot be in it.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

// Bytes of the image's rows as the file stores them (filter bytes and interlacing add to this).
uint64_t StoredImageBytes(uint32_t width, uint32_t height, int bitDepth, int colorType) {
    const uint32_t channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                              : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                              : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                       : 1;
    return (uint64_t(width) * channels * uint32_t(bitDepth) + 7) / 8 * height;
}

// libpng's and zlib's memory comes from the same allocator as the decoder's own.
png_voidp AllocateForLibpng(png_structp, png_alloc_size_t bytes) {
    if (bytes > MAX_LIBPNG_ALLOCATION) return nullptr;
    return ::operator new(bytes ? bytes : 1, std::nothrow);
}

void FreeForLibpng(png_structp, png_voidp p) {
    ::operator delete(p);
}

// Bytes of the block not yet handed to libpng.
struct ReadPosition {
    const uint8_t* next;
    size_t left;
};

// Everything one call must free or keep past a long jump: plain storage in the caller's frame,
// freed by one clean-up on both paths, so the function holding the recovery point has no local
// that the jump could leave stale.
struct PngCall {
    png_structp png;
    png_infop info;
    png_bytep* rows;  // the row-pointer array, from new[]
    ReadPosition position;
    // PLTE and tRNS as the file stores them, taken before libpng's gamma handling corrects its
    // own copy of the palette: the decoder corrects the colours exactly once, with its table.
    png_color plte[PALETTE_ENTRIES];
    uint32_t plteCount;
    png_byte plteAlpha[PALETTE_ENTRIES];
    uint32_t alphaCount;
};

// libpng calls this for every error; it must not return.
void JumpToRecoveryPoint(png_structp png, png_const_charp) {
    png_longjmp(png, 1);  // the message is not shown
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromBlock(png_structp png, png_bytep out, size_t length) {
    ReadPosition* position = static_cast<ReadPosition*>(png_get_io_ptr(png));
    if (length > position->left) png_error(png, "read error");
    if (length > 0) std::memcpy(out, position->next, length);  // libpng's buffer, never the block
    position->next += length;
    position->left -= length;
}

uint32_t ExpectedChannels(D3DFORMAT format) {
    if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) return 4;
    if (format == D3DFMT_A8L8) return 2;
    return 1;  // P8, L8
}

D3DFORMAT FirstFormat(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            return D3DFMT_L8;
        case PNG_COLOR_TYPE_RGB:
            return D3DFMT_R8G8B8;
        case PNG_COLOR_TYPE_PALETTE:
            return D3DFMT_P8;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return D3DFMT_A8L8;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return D3DFMT_A8R8G8B8;
        default:
            return D3DFMT_UNKNOWN;
    }
}

// Keeps the file's palette and its tRNS alphas; at most 256 entries, whatever the counts say.
void KeepPalette(PngCall* call) {
    png_colorp colors;
    int count;
    if (png_get_valid(call->png, call->info, PNG_INFO_PLTE) &&
        png_get_PLTE(call->png, call->info, &colors, &count) && count > 0) {
        call->plteCount = uint32_t(count) < PALETTE_ENTRIES ? uint32_t(count) : PALETTE_ENTRIES;
        for (uint32_t i = 0; i < call->plteCount; ++i) call->plte[i] = colors[i];
    }
    png_bytep alphas;
    int alphaCount;
    if (png_get_valid(call->png, call->info, PNG_INFO_tRNS) &&
        png_get_tRNS(call->png, call->info, &alphas, &alphaCount, nullptr) && alphas &&
        alphaCount > 0) {
        call->alphaCount =
            uint32_t(alphaCount) < PALETTE_ENTRIES ? uint32_t(alphaCount) : PALETTE_ENTRIES;
        for (uint32_t i = 0; i < call->alphaCount; ++i) call->plteAlpha[i] = alphas[i];
    }
}

// The palette's gamma table: (i / 255) ^ (1 / (file gamma x 2.2)) x 255 + 0.5, truncated, in
// single precision; the identity when no gamma was set up.
void BuildGammaTable(bool gammaSet, double fileGamma, uint8_t table[256]) {
    const float gamma = float(fileGamma);
    if (!gammaSet || !(gamma > MIN_FILE_GAMMA)) {
        for (uint32_t i = 0; i < 256; ++i) table[i] = uint8_t(i);
        return;
    }
    const float product = gamma * SCREEN_GAMMA_F;
    const float exponent = 1.0f / product;
    for (uint32_t i = 0; i < 256; ++i) {
        const float base = float(i) * (1.0f / 255.0f);
        const float corrected = std::pow(base, exponent);
        const float scaled = corrected * 255.0f;
        const float rounded = scaled + 0.5f;
        table[i] = uint8_t(int32_t(rounded));  // at most 255.5, so it fits a byte
    }
}

// 256 entries of red, green, blue, alpha: the file's colours through the gamma table, tRNS
// alphas for the first entries, opaque white past the file's palette.
void FillPalette(const PngCall& call, const uint8_t gamma[256], uint8_t* palette) {
    for (uint32_t i = 0; i < PALETTE_ENTRIES; ++i) {
        uint8_t* entry = palette + 4 * i;
        if (i < call.plteCount) {
            entry[0] = gamma[call.plte[i].red];
            entry[1] = gamma[call.plte[i].green];
            entry[2] = gamma[call.plte[i].blue];
            entry[3] = i < call.alphaCount ? call.plteAlpha[i] : 0xFF;
        } else {
            entry[0] = entry[1] = entry[2] = entry[3] = 0xFF;
        }
    }
}

// Holds the recovery point. Its only state that outlives a long jump is in *call and *image,
// neither of which lives in this frame. On failure the pixel buffer, if allocated, stays with
// the record; *call is freed by the caller on both paths.
HRESULT ReadPng(PngCall* call, DecodedImage* image, const uint8_t* data, uint32_t size) {
    if (setjmp(png_jmpbuf(call->png))) return E_FAIL;
    png_structp png = call->png;
    png_infop info = call->info;
    call->position = ReadPosition{data, size};  // the signature is read again by libpng
    png_set_read_fn(png, &call->position, ReadFromBlock);
    png_read_info(png, info);
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    if (!IsWithinImageCap(width, height)) return E_FAIL;
    // Refused before the pixel buffer exists: the rows could not be in the file.
    if (StoredImageBytes(width, height, bitDepth, colorType) > uint64_t(size) * MAX_INFLATE_RATIO)
        return E_FAIL;
    D3DFORMAT format = FirstFormat(colorType);
    if (format == D3DFMT_UNKNOWN) return E_FAIL;
    if (format == D3DFMT_P8) KeepPalette(call);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);  // one byte per pixel
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    int intent;
    double fileGamma = 0;
    bool gammaSet = false;
    if (png_get_sRGB(png, info, &intent)) {
        png_set_sRGB(png, info, intent);
    } else if (png_get_gAMA(png, info, &fileGamma)) {
        png_set_gamma(png, SCREEN_GAMMA, fileGamma);
        gammaSet = true;
    }
    if (format != D3DFMT_P8 && png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        if (format == D3DFMT_R8G8B8) format = D3DFMT_A8R8G8B8;
        if (format == D3DFMT_L8) format = D3DFMT_A8L8;
    }
    if (format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8) png_set_bgr(png);
    if (format == D3DFMT_R8G8B8) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        format = D3DFMT_X8R8G8B8;
    }
    png_set_interlace_handling(png);  // png_read_image then runs every pass itself
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != ExpectedChannels(format)) return E_FAIL;

    // Sizes in 64 bits: a header may claim more than 32 bits can address, which is refused
    // rather than allocated short.
    const uint64_t rowBytes = png_get_rowbytes(png, info);
    const uint64_t pixelBytes = rowBytes * uint64_t(height);
    if (rowBytes > UINT32_MAX || pixelBytes > UINT32_MAX) return E_FAIL;
    const uint32_t pitch = uint32_t(rowBytes);
    image->format = format;
    image->pitch = pitch;
    image->rect = RECT{0, 0, int32_t(width), int32_t(height)};  // libpng keeps both below 2^31
    HRESULT hr = AllocatePixels(image, uint32_t(pixelBytes));
    if (FAILED(hr)) return hr;
    call->rows = new (std::nothrow) png_bytep[height ? height : 1];
    if (!call->rows) return E_OUTOFMEMORY;
    for (uint32_t y = 0; y < height; ++y) call->rows[y] = image->pixels + size_t(y) * pitch;
    png_read_image(png, call->rows);  // chunks after the image data are never read

    if (format == D3DFMT_P8) {
        uint8_t gamma[256];
        BuildGammaTable(gammaSet, fileGamma, gamma);
        hr = AllocatePalette(image);
        if (FAILED(hr)) return hr;
        FillPalette(*call, gamma, image->palette);
    }
    return S_OK;
}

}  // namespace

HRESULT DecodePng(DecodedImage* image, const uint8_t* data, uint32_t size) {
    if (png_sig_cmp(data, 0, size) != 0) return E_FAIL;  // compares at most the 8 signature bytes
    PngCall call = {};
    call.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, JumpToRecoveryPoint,
                                        IgnoreWarning, nullptr, AllocateForLibpng, FreeForLibpng);
    if (!call.png) return E_OUTOFMEMORY;
    png_set_user_limits(call.png, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
    png_set_chunk_malloc_max(call.png, MAX_LIBPNG_ALLOCATION);
    call.info = png_create_info_struct(call.png);
    if (!call.info) {
        png_destroy_read_struct(&call.png, nullptr, nullptr);
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = ReadPng(&call, image, data, size);
    png_destroy_read_struct(&call.png, &call.info, nullptr);  // the one clean-up
    delete[] call.rows;
    return hr;
}
