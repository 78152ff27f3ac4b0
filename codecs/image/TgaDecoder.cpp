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

// What the header says of the pixel data once it is checked.
struct TgaLayout {
    D3DFORMAT format;
    const uint8_t* colourMap;  // inside the input
    uint32_t entryBytes;       // of one colour map entry
    uint32_t pixelBytes;
    uint32_t pitch;       // width * pixelBytes: rows carry no padding
    uint32_t imageBytes;  // pitch * height
    bool runLength;
    bool topFirst;
    bool rightToLeft;
};

// Recognises a TGA header by its plausibility alone, the format having no signature: a known
// colour map type and image type, both sides nonzero, a colour map entry size that exists, and
// a type and depth this decoder reads. Allocates nothing.
bool RecogniseTga(ByteReader* reader, uint32_t size, TgaHeader* h, TgaLayout* layout) {
    if (size < TGA_HEADER_BYTES) return false;
    if (!ReadHeader(reader, h)) return false;
    if (h->colourMapType > 1) return false;
    if (h->imageType & ~TGA_TYPE_KNOWN_BITS) return false;
    // No side cap: raw rows must all be present and run-length rows take at least a packet per
    // 128 pixels (checked in MeasureTga), so the data backs any size the 16-bit edges can state.
    if (h->width == 0 || h->height == 0) return false;
    if (h->colourMapType == 1 && !IsColourMapEntrySize(h->entryBits)) return false;
    layout->format = FormatFor(*h);
    return layout->format != D3DFMT_UNKNOWN;
}

// The image ID and the colour map lie inside the input; the map is skipped by its length whatever
// the colour map type says, and a palette's entries must fit its 256.
bool SkipIdAndColourMap(ByteReader* reader, const TgaHeader& h, TgaLayout* layout) {
    if (!reader->Skip(h.idBytes)) return false;
    layout->entryBytes = (h.entryBits + 7u) / 8;
    const uint32_t mapBytes = uint32_t(h.mapLength) * layout->entryBytes;  // at most 65535 x 32
    layout->colourMap = reader->Here();
    if (!reader->Skip(mapBytes)) return false;
    return layout->format != D3DFMT_P8 ||
           uint32_t(h.firstEntry) + h.mapLength <= TGA_PALETTE_ENTRIES;
}

// Sizes, and the bytes the pixel data must hold, before anything is allocated: raw data every row
// will read; run-length data at least one packet (a header byte and one pixel) per 128 pixels of
// every row, since data too short for that would fail part-way.
bool MeasureTga(const ByteReader& reader, const TgaHeader& h, TgaLayout* layout) {
    layout->pixelBytes = (h.pixelBits + 7u) / 8;
    layout->pitch = uint32_t(h.width) * layout->pixelBytes;  // at most 65535 x 4
    if (!CheckedMul(layout->pitch, h.height, &layout->imageBytes)) return false;
    layout->runLength = (h.imageType & TGA_TYPE_RUN_LENGTH) != 0;
    layout->topFirst = (h.descriptor & TGA_TOP_FIRST) != 0;
    layout->rightToLeft = (h.descriptor & TGA_RIGHT_TO_LEFT) != 0;
    if (!layout->runLength) return reader.Has(layout->imageBytes);
    uint32_t fewestBytes = 0;
    const uint32_t packetsPerRow = (uint32_t(h.width) + 127) / 128;
    return CheckedMul(packetsPerRow * (1 + layout->pixelBytes), h.height, &fewestBytes) &&
           reader.Has(fewestBytes);
}

// The palette, owned by the record at once: opaque white where the colour map does not reach.
HRESULT FillTgaPalette(DecodedImage* image, const TgaHeader& h, const TgaLayout& layout) {
    HRESULT hr = AllocatePalette(image);
    if (FAILED(hr)) return hr;
    std::memset(image->palette, 0xFF, TGA_PALETTE_ENTRIES * 4);
    for (uint32_t j = 0; j < h.mapLength; ++j)
        ConvertEntry(layout.colourMap + j * layout.entryBytes, h.entryBits,
                     image->palette + 4 * (h.firstEntry + j));
    return S_OK;
}

// Raw rows from the top left already are the output layout.
bool CanUseInPlace(const TgaLayout& layout) {
    return !layout.runLength && layout.topFirst && !layout.rightToLeft;
}

// One buffer, owned by the record at once; rows in file order from the top or the bottom,
// pixels from either end. Raw reads are bounded by MeasureTga; a run-length row that runs out of
// input fails the image.
HRESULT CopyTgaPixels(DecodedImage* image, ByteReader* reader, const TgaHeader& h,
                      const TgaLayout& layout) {
    HRESULT hr = AllocatePixels(image, layout.imageBytes);
    if (FAILED(hr)) return hr;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint32_t outRow = layout.topFirst ? y : h.height - 1u - y;
        uint8_t* row = image->pixels + outRow * layout.pitch;
        if (!layout.runLength && !layout.rightToLeft) {
            std::memcpy(row, reader->Here(), layout.pitch);
            reader->Skip(layout.pitch);
            continue;
        }
        RowWriter writer(row, h.width, layout.pixelBytes, layout.rightToLeft);
        if (!layout.runLength) {
            writer.PutPixels(reader->Here(), h.width);
            reader->Skip(layout.pitch);
        } else if (!DecodeRunLengthRow(reader, h.width, layout.pixelBytes, &writer)) {
            return E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace

// Needs an empty node. On failure the flags describe exactly what was allocated (the chain frees
// it); on success the node is complete.
HRESULT DecodeTga(DecodedImage* image, const uint8_t* data, uint32_t size) {
    ByteReader reader(data, size);
    TgaHeader h;
    TgaLayout layout = {};
    if (!RecogniseTga(&reader, size, &h, &layout)) return E_FAIL;
    if (!SkipIdAndColourMap(&reader, h, &layout)) return E_FAIL;
    if (!MeasureTga(reader, h, &layout)) return E_FAIL;

    if (layout.format == D3DFMT_P8) {
        const HRESULT hr = FillTgaPalette(image, h, layout);
        if (FAILED(hr)) return hr;
    }
    image->format = layout.format;
    image->pitch = layout.pitch;
    image->rect = {0, 0, LONG(h.width), LONG(h.height)};
    if (CanUseInPlace(layout)) {
        image->pixels = const_cast<uint8_t*>(reader.Here());
        image->ownsPixels = 0;
        return S_OK;
    }
    return CopyTgaPixels(image, &reader, h, layout);
}
