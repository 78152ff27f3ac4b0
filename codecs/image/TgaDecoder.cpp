// codecs/image/TgaDecoder.cpp
// DecodeTga: colour-mapped, true-colour and grey TGA images, raw or run-length encoded, from any
// corner, into one DecodedImage node. The format has no signature, so the header is judged by
// plausibility alone; uncompressed top-left images are used in place.
#include <cstring>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"

namespace {

constexpr uint32_t TGA_HEADER_BYTES = 18;
constexpr uint8_t TGA_TYPE_COLOUR_MAPPED = 1;
constexpr uint8_t TGA_TYPE_TRUE_COLOUR = 2;
constexpr uint8_t TGA_TYPE_GREY = 3;
constexpr uint8_t TGA_TYPE_RUN_LENGTH = 0x08;
constexpr uint8_t TGA_TYPE_KNOWN_BITS = 0x0B;
constexpr uint8_t TGA_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t TGA_TOP_FIRST = 0x20;
constexpr uint32_t TGA_PALETTE_ENTRIES = 256;

struct TgaHeader {
    uint8_t idBytes;
    uint8_t colourMapType;
    uint8_t imageType;
    uint16_t firstEntry;
    uint16_t mapLength;
    uint8_t entryBits;
    uint16_t width;
    uint16_t height;
    uint8_t pixelBits;
    uint8_t descriptor;
};

bool ReadHeader(ByteReader* reader, TgaHeader* h) {
    uint32_t origin = 0;
    return reader->ReadU8(&h->idBytes) && reader->ReadU8(&h->colourMapType) &&
           reader->ReadU8(&h->imageType) && reader->ReadU16(&h->firstEntry) &&
           reader->ReadU16(&h->mapLength) && reader->ReadU8(&h->entryBits) &&
           reader->ReadU32(&origin) && reader->ReadU16(&h->width) && reader->ReadU16(&h->height) &&
           reader->ReadU8(&h->pixelBits) && reader->ReadU8(&h->descriptor);
}

bool IsColourMapEntrySize(uint8_t bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// D3DFMT_UNKNOWN for combinations of image type and depth this decoder does not read.
D3DFORMAT FormatFor(const TgaHeader& h) {
    switch (h.imageType & 3) {
        case TGA_TYPE_COLOUR_MAPPED:
            return h.pixelBits == 8 && h.colourMapType == 1 ? D3DFMT_P8 : D3DFMT_UNKNOWN;
        case TGA_TYPE_TRUE_COLOUR:
            switch (h.pixelBits) {
                case 15:
                    return D3DFMT_X1R5G5B5;
                case 16:
                    return D3DFMT_A1R5G5B5;  // the top bit of each pixel is its alpha
                case 24:
                    return D3DFMT_R8G8B8;
                case 32:
                    return D3DFMT_A8R8G8B8;
                default:
                    return D3DFMT_UNKNOWN;
            }
        case TGA_TYPE_GREY:
            return h.pixelBits == 8 ? D3DFMT_L8 : D3DFMT_UNKNOWN;
        default:
            return D3DFMT_UNKNOWN;  // type 0 holds no image
    }
}

uint8_t Widen5(uint32_t v) {
    return uint8_t(v << 3 | v >> 2);
}

// One colour map entry into red, green, blue, alpha.
void ConvertEntry(const uint8_t* entry, uint8_t entryBits, uint8_t* out) {
    if (entryBits == 15 || entryBits == 16) {
        const uint32_t word = uint32_t(entry[0]) | uint32_t(entry[1]) << 8;
        out[0] = Widen5(word >> 10 & 0x1F);
        out[1] = Widen5(word >> 5 & 0x1F);
        out[2] = Widen5(word & 0x1F);
        out[3] = entryBits == 15 || (word & 0x8000) ? 0xFF : 0;
    } else {
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        out[3] = entryBits == 32 ? entry[3] : 0xFF;
    }
}

// Writes the pixels of one row from either end; positions past the row's end are dropped, so a
// packet never reaches into a neighbouring row or out of the buffer.
class RowWriter {
public:
    RowWriter(uint8_t* row, uint32_t width, uint32_t pixelBytes, bool rightToLeft)
        : row(row), width(width), pixelBytes(pixelBytes), rightToLeft(rightToLeft) {}

    void Put(const uint8_t* pixel) {
        if (written >= width) return;
        const uint32_t x = rightToLeft ? width - 1 - written : written;
        std::memcpy(row + uint64_t(x) * pixelBytes, pixel, pixelBytes);
        ++written;
    }

    // count pixels stored one after another; those past the row's end are dropped.
    void PutPixels(const uint8_t* pixels, uint32_t count) {
        const uint32_t kept = count < width - written ? count : width - written;
        if (rightToLeft) {
            for (uint32_t i = 0; i < kept; ++i) Put(pixels + uint64_t(i) * pixelBytes);
            return;
        }
        std::memcpy(row + uint64_t(written) * pixelBytes, pixels, size_t(kept) * pixelBytes);
        written += kept;
    }

private:
    uint8_t* row;
    uint32_t width;
    uint32_t pixelBytes;
    bool rightToLeft;
    uint32_t written = 0;
};

// Run-length packets of one row. The row's count restarts at 0, and whatever a packet holds past
// the row's end is read and dropped. False when the input ends inside the row.
bool DecodeRunLengthRow(ByteReader* reader, uint32_t width, uint32_t pixelBytes, RowWriter* out) {
    uint32_t count = 0;
    while (count < width) {
        uint8_t packet = 0;
        if (!reader->ReadU8(&packet)) return false;
        const uint32_t pixels = (packet & 0x7Fu) + 1;
        const bool run = (packet & 0x80) != 0;
        // A packet cut short fails the whole image, so it is measured before anything is written.
        const uint32_t packetBytes = run ? pixelBytes : pixels * pixelBytes;
        if (!reader->Has(packetBytes)) return false;
        if (run) {
            for (uint32_t i = 0; i < pixels; ++i) out->Put(reader->Here());
        } else {
            out->PutPixels(reader->Here(), pixels);
        }
        reader->Skip(packetBytes);
        count += pixels;
    }
    return true;
}

}  // namespace

// Needs an empty node. On failure the flags describe exactly what was allocated (the chain frees
// it); on success the node is complete.
HRESULT DecodeTga(DecodedImage* image, const uint8_t* data, uint32_t size) {
    // 1-6. Recognise by the header's plausibility, checks in order.
    if (size < TGA_HEADER_BYTES) return E_FAIL;
    ByteReader reader(data, size);
    TgaHeader h;
    if (!ReadHeader(&reader, &h)) return E_FAIL;
    if (h.colourMapType > 1) return E_FAIL;
    if (h.imageType & ~TGA_TYPE_KNOWN_BITS) return E_FAIL;
    // No side cap: raw rows must all be present and run-length rows take at least a packet per
    // 128 pixels (checked below), so the data backs any size the 16-bit edges can state.
    if (h.width == 0 || h.height == 0) return E_FAIL;
    if (h.colourMapType == 1 && !IsColourMapEntrySize(h.entryBits)) return E_FAIL;
    const D3DFORMAT format = FormatFor(h);
    if (format == D3DFMT_UNKNOWN) return E_FAIL;

    // 7-8. The image ID and the colour map lie inside the input; the map is skipped by its
    // length whatever the colour map type says.
    if (!reader.Skip(h.idBytes)) return E_FAIL;
    const uint32_t entryBytes = (h.entryBits + 7u) / 8;
    const uint32_t mapBytes = uint32_t(h.mapLength) * entryBytes;  // at most 65535 x 32
    const uint8_t* colourMap = reader.Here();
    if (!reader.Skip(mapBytes)) return E_FAIL;
    if (format == D3DFMT_P8 && uint32_t(h.firstEntry) + h.mapLength > TGA_PALETTE_ENTRIES)
        return E_FAIL;

    // Sizes, and for raw data the bytes every row will read, before anything is allocated.
    const uint32_t pixelBytes = (h.pixelBits + 7u) / 8;
    const uint32_t pitch = uint32_t(h.width) * pixelBytes;  // at most 65535 x 4
    uint32_t imageBytes = 0;
    if (!CheckedMul(pitch, h.height, &imageBytes)) return E_FAIL;
    const bool runLength = (h.imageType & TGA_TYPE_RUN_LENGTH) != 0;
    if (!runLength && !reader.Has(imageBytes)) return E_FAIL;
    // Every run-length row takes at least one packet (a header byte and one pixel) per 128 pixels:
    // data too short for that would fail part-way, so it fails before the buffer is allocated.
    uint32_t fewestBytes = 0;
    if (runLength &&
        (!CheckedMul((uint32_t(h.width) + 127) / 128 * (1 + pixelBytes), h.height, &fewestBytes) ||
         !reader.Has(fewestBytes)))
        return E_FAIL;

    // 9. The palette: opaque white where the colour map does not reach.
    if (format == D3DFMT_P8) {
        HRESULT hr = AllocatePalette(image);
        if (FAILED(hr)) return hr;
        std::memset(image->palette, 0xFF, TGA_PALETTE_ENTRIES * 4);
        for (uint32_t j = 0; j < h.mapLength; ++j)
            ConvertEntry(colourMap + j * entryBytes, h.entryBits,
                         image->palette + 4 * (h.firstEntry + j));
    }

    // 10. Geometry: rows of width pixels with no padding.
    image->format = format;
    image->pitch = pitch;
    image->rect = {0, 0, LONG(h.width), LONG(h.height)};

    // 11. Raw rows from the top left already are the output layout.
    const bool topFirst = (h.descriptor & TGA_TOP_FIRST) != 0;
    const bool rightToLeft = (h.descriptor & TGA_RIGHT_TO_LEFT) != 0;
    if (!runLength && topFirst && !rightToLeft) {
        image->pixels = const_cast<uint8_t*>(reader.Here());
        image->ownsPixels = 0;
        return S_OK;
    }

    // 12-13. One buffer; rows in file order from the top or the bottom, pixels from either end.
    HRESULT hr = AllocatePixels(image, imageBytes);
    if (FAILED(hr)) return hr;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint32_t outRow = topFirst ? y : h.height - 1u - y;
        uint8_t* row = image->pixels + outRow * pitch;
        if (!runLength && !rightToLeft) {
            std::memcpy(row, reader.Here(), pitch);  // bounded by the check above
            reader.Skip(pitch);
            continue;
        }
        RowWriter writer(row, h.width, pixelBytes, rightToLeft);
        if (!runLength) {
            writer.PutPixels(reader.Here(), h.width);  // bounded by the check above
            reader.Skip(pitch);
        } else if (!DecodeRunLengthRow(&reader, h.width, pixelBytes, &writer)) {
            return E_FAIL;
        }
    }
    return S_OK;
}
