// codecs/image/PpmDecoder.cpp
// DecodePpm: portable pixmaps, "P3" (decimal text samples) and "P6" (byte samples), into one
// D3DFMT_X8R8G8B8 node with an opaque top byte, in a buffer the decoder allocates.
#include <cstring>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"

namespace {

constexpr uint32_t PPM_MAGIC_BYTES = 2;
constexpr uint32_t PPM_MAX_BYTE_MAXVAL = 255;
constexpr uint32_t PPM_MAX_DIMENSION = 0x7FFFFFFF;  // rect holds signed 32-bit edges

// White space as isspace gives it in the default locale.
bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Decimal tokens separated by white space and "#" comments (each running up to and including
// its line feed).
class TokenReader {
public:
    TokenReader(const uint8_t* bytes, uint32_t count, uint32_t start)
        : data(bytes), size(count), offset(start) {}

    // Skips white space and comments, then reads a run of digits ended by white space or by the
    // end of the data. False when the data ends first, a byte other than a digit starts or sits
    // inside the token, or the value does not fit 32 bits.
    bool Next(uint32_t* out) {
        if (!SkipSeparators()) return false;
        if (offset == size || !IsDigit(data[offset])) return false;
        uint64_t value = 0;
        while (offset < size && IsDigit(data[offset])) {
            value = value * 10 + (data[offset] - '0');
            if (value > 0xFFFFFFFFu) return false;
            ++offset;
        }
        if (offset < size && !IsSpace(data[offset])) return false;
        *out = uint32_t(value);
        return true;
    }
    uint32_t Offset() const { return offset; }

private:
    bool SkipSeparators() {
        while (offset < size) {
            if (IsSpace(data[offset])) {
                ++offset;
            } else if (data[offset] == '#') {
                while (offset < size && data[offset] != '\n') ++offset;
                if (offset == size) return false;  // the data ends inside the comment
                ++offset;
            } else {
                return true;
            }
        }
        return false;
    }

    const uint8_t* data;
    uint32_t size;
    uint32_t offset;
};

// Unsigned, rounded down; sample <= maxval, so the result is at most 255. The product is taken
// in 64 bits because a text maxval may be as large as 32 bits allow.
uint8_t Scale(uint32_t sample, uint32_t maxval) {
    return uint8_t(uint64_t(sample) * 255 / maxval);
}

void StorePixel(uint8_t* out, uint8_t r, uint8_t g, uint8_t b) {
    out[0] = b;  // 0xFF000000 + (R << 16) + (G << 8) + B, little-endian
    out[1] = g;
    out[2] = r;
    out[3] = 0xFF;
}

}  // namespace

// Needs an empty node. On failure the flags describe exactly what was allocated (the chain frees
// it); on success the node is complete.
HRESULT DecodePpm(DecodedImage* image, const uint8_t* data, uint32_t size) {
    // 1. Recognise "P3" or "P6" with something after it.
    if (size <= PPM_MAGIC_BYTES || data[0] != 'P' || (data[1] != '3' && data[1] != '6'))
        return E_FAIL;
    const bool text = data[1] == '3';

    // 2-5. Width, height and maxval, each nonzero.
    TokenReader tokens(data, size, PPM_MAGIC_BYTES);
    uint32_t width = 0, height = 0, maxval = 0;
    if (!tokens.Next(&width) || width == 0) return E_FAIL;
    if (!tokens.Next(&height) || height == 0) return E_FAIL;
    if (!tokens.Next(&maxval) || maxval == 0) return E_FAIL;
    if (!text && maxval > PPM_MAX_BYTE_MAXVAL) return E_FAIL;

    // Sizes in checked arithmetic, and the fewest bytes the samples can take, before allocating:
    // a file that claims a huge image in a few bytes fails here rather than after a huge
    // allocation.
    uint32_t pixelCount = 0, imageBytes = 0, sampleCount = 0;
    // Every sample must be present, so the data backs any size that fits the buffer cap; the
    // side cap of the compressed formats does not apply.
    if (width > PPM_MAX_DIMENSION || height > PPM_MAX_DIMENSION ||
        !CheckedMul(width, height, &pixelCount) || !CheckedMul(pixelCount, 4, &imageBytes) ||
        !CheckedMul(pixelCount, 3, &sampleCount))
        return E_FAIL;
    uint32_t sampleStart = tokens.Offset();
    if (!text) {
        // One white-space byte ends the maxval; a carriage return takes the byte after it along.
        if (sampleStart == size) return E_FAIL;
        const bool carriageReturn = data[sampleStart] == '\r';
        ++sampleStart;
        if (carriageReturn && sampleStart < size) ++sampleStart;
        if (sampleCount > size - sampleStart) return E_FAIL;
    } else {
        // Each text sample is at least one digit after at least one separator.
        uint32_t fewestBytes = 0;
        if (!CheckedMul(sampleCount, 2, &fewestBytes) || fewestBytes > size - sampleStart)
            return E_FAIL;
    }

    HRESULT hr = AllocatePixels(image, imageBytes);
    if (FAILED(hr)) return hr;
    image->format = D3DFMT_X8R8G8B8;
    image->pitch = width * 4;  // no larger than imageBytes
    image->rect = {0, 0, LONG(width), LONG(height)};

    // 6-8. The samples, top row first. A sample above maxval is rejected rather than clamped:
    // the file is malformed, and a clamped colour would pass for a real one.
    uint8_t* out = image->pixels;
    if (!text) {
        // Binary samples are bytes: each of the 256 values is scaled once, not once per sample.
        uint8_t scaled[256];
        for (uint32_t v = 0; v <= maxval; ++v) scaled[v] = Scale(v, maxval);
        const uint8_t* in = data + sampleStart;
        for (uint32_t i = 0; i < pixelCount; ++i, in += 3, out += 4) {
            if (in[0] > maxval || in[1] > maxval || in[2] > maxval) return E_FAIL;
            StorePixel(out, scaled[in[0]], scaled[in[1]], scaled[in[2]]);
        }
        return S_OK;
    }
    for (uint32_t i = 0; i < pixelCount; ++i, out += 4) {
        uint32_t rgb[3];
        for (uint32_t& sample : rgb)
            if (!tokens.Next(&sample) || sample > maxval) return E_FAIL;
        StorePixel(out, Scale(rgb[0], maxval), Scale(rgb[1], maxval), Scale(rgb[2], maxval));
    }
    return S_OK;  // anything after the last sample is ignored
}
