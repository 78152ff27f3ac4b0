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

// What the header says, checked: every size fits 32 bits and the input can hold the samples.
struct PpmHeader {
    bool text;  // "P3": decimal samples; "P6": byte samples
    uint32_t width;
    uint32_t height;
    uint32_t maxval;
    uint32_t pixelCount;
    uint32_t imageBytes;
    uint32_t sampleStart;  // the first sample byte
};

// Recognises "P3" or "P6" with something after it. Allocates nothing.
bool RecognisePpm(const uint8_t* data, uint32_t size, PpmHeader* header) {
    if (size <= PPM_MAGIC_BYTES || data[0] != 'P' || (data[1] != '3' && data[1] != '6'))
        return false;
    header->text = data[1] == '3';
    return true;
}

// Width, height and maxval, each nonzero; byte samples cannot exceed 255.
bool ReadPpmFields(TokenReader* tokens, PpmHeader* header) {
    if (!tokens->Next(&header->width) || header->width == 0) return false;
    if (!tokens->Next(&header->height) || header->height == 0) return false;
    if (!tokens->Next(&header->maxval) || header->maxval == 0) return false;
    return header->text || header->maxval <= PPM_MAX_BYTE_MAXVAL;
}

// Sizes in checked arithmetic, and the fewest bytes the samples can take, before allocating: a
// file that claims a huge image in a few bytes fails here rather than after a huge allocation.
// Every sample must be present, so the data backs any size that fits the buffer cap; the side
// cap of the compressed formats does not apply.
bool MeasurePpm(const uint8_t* data, uint32_t size, uint32_t headerEnd, PpmHeader* header) {
    uint32_t sampleCount = 0;
    if (header->width > PPM_MAX_DIMENSION || header->height > PPM_MAX_DIMENSION ||
        !CheckedMul(header->width, header->height, &header->pixelCount) ||
        !CheckedMul(header->pixelCount, 4, &header->imageBytes) ||
        !CheckedMul(header->pixelCount, 3, &sampleCount))
        return false;
    uint32_t sampleStart = headerEnd;
    if (!header->text) {
        // One white-space byte ends the maxval; a carriage return takes the byte after it along.
        if (sampleStart == size) return false;
        const bool carriageReturn = data[sampleStart] == '\r';
        ++sampleStart;
        if (carriageReturn && sampleStart < size) ++sampleStart;
        if (sampleCount > size - sampleStart) return false;
    } else {
        // Each text sample is at least one digit after at least one separator.
        uint32_t fewestBytes = 0;
        if (!CheckedMul(sampleCount, 2, &fewestBytes) || fewestBytes > size - sampleStart)
            return false;
    }
    header->sampleStart = sampleStart;
    return true;
}

// The samples, top row first, into out. A sample above maxval is rejected rather than clamped:
// the file is malformed, and a clamped colour would pass for a real one. Byte samples are scaled
// through a table of their 256 values, not once per sample. The counts are taken by value: a
// header read through a reference would be read again after every byte written to out.
bool ReadByteSamples(const uint8_t* in, uint32_t pixelCount, uint32_t maxval, uint8_t* out) {
    uint8_t scaled[256];
    for (uint32_t v = 0; v <= maxval; ++v) scaled[v] = Scale(v, maxval);
    for (uint32_t i = 0; i < pixelCount; ++i, in += 3, out += 4) {
        if (in[0] > maxval || in[1] > maxval || in[2] > maxval) return false;
        StorePixel(out, scaled[in[0]], scaled[in[1]], scaled[in[2]]);
    }
    return true;
}

// As ReadByteSamples, for decimal samples read from tokens; anything after the last sample is
// ignored.
bool ReadTextSamples(TokenReader* tokens, uint32_t pixelCount, uint32_t maxval, uint8_t* out) {
    for (uint32_t i = 0; i < pixelCount; ++i, out += 4) {
        uint32_t rgb[3];
        for (uint32_t& sample : rgb)
            if (!tokens->Next(&sample) || sample > maxval) return false;
        StorePixel(out, Scale(rgb[0], maxval), Scale(rgb[1], maxval), Scale(rgb[2], maxval));
    }
    return true;
}

}  // namespace

// Needs an empty node. On failure the flags describe exactly what was allocated (the chain frees
// it); on success the node is complete.
HRESULT DecodePpm(DecodedImage* image, const uint8_t* data, uint32_t size) {
    PpmHeader header = {};
    if (!RecognisePpm(data, size, &header)) return E_FAIL;
    TokenReader tokens(data, size, PPM_MAGIC_BYTES);
    if (!ReadPpmFields(&tokens, &header)) return E_FAIL;
    if (!MeasurePpm(data, size, tokens.Offset(), &header)) return E_FAIL;

    HRESULT hr = AllocatePixels(image, header.imageBytes);
    if (FAILED(hr)) return hr;
    image->format = D3DFMT_X8R8G8B8;
    image->pitch = header.width * 4;  // no larger than imageBytes
    image->rect = {0, 0, LONG(header.width), LONG(header.height)};
    const bool read =
        header.text ? ReadTextSamples(&tokens, header.pixelCount, header.maxval, image->pixels)
                    : ReadByteSamples(data + header.sampleStart, header.pixelCount, header.maxval,
                                      image->pixels);
    return read ? S_OK : E_FAIL;
}
