// codecs/image/BmpDecoder.cpp
// DecodeBmp and DecodeDib: Windows bitmaps, with and without their file header, into one
// DecodedImage node. Top-down rows of 8 bits or more are used in place; everything else is copied
// or run-length decoded once into a top-down buffer of the final size.
#include <cstring>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"
#include "platform/Memory.h"

namespace {

constexpr uint32_t BMP_FILE_HEADER_BYTES = 14;
constexpr uint32_t BMP_INFO_HEADER_BYTES = 40;
constexpr uint32_t BMP_V4_HEADER_BYTES = 108;  // the smallest header that carries colour masks
constexpr uint16_t BMP_SIGNATURE = 0x4D42;     // "BM"
constexpr uint32_t BMP_MAX_COLOURS = 256;
constexpr uint32_t BMP_MAX_DIMENSION = 0x7FFFFFFF;  // rect holds signed 32-bit edges

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

struct InfoHeader {
    uint32_t headerBytes;
    uint32_t width;  // biWidth read as unsigned
    int32_t height;  // negative: top row first
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t colorsUsed;
    uint32_t masks[4];  // red, green, blue, alpha; read only from a header of 108 bytes or more
};

struct MaskFormat {
    uint16_t bitCount;
    uint32_t masks[4];
    D3DFORMAT format;
};

// Bit-field layouts this decoder reads; every mask must match exactly.
constexpr MaskFormat BMP_MASK_FORMATS[] = {
    {32, {0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_X8R8G8B8},
    {32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, D3DFMT_A8R8G8B8},
    {24, {0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_R8G8B8},
    {16, {0xFF, 0xFF, 0xFF, 0xFF00}, D3DFMT_A8L8},  // luminance in all three colour masks
    {16, {0xF800, 0x7E0, 0x1F, 0}, D3DFMT_R5G6B5},
    {16, {0x7C00, 0x3E0, 0x1F, 0}, D3DFMT_X1R5G5B5},
    {16, {0x7C00, 0x3E0, 0x1F, 0x8000}, D3DFMT_A1R5G5B5},
    {16, {0xF00, 0xF0, 0xF, 0xF000}, D3DFMT_A4R4G4B4},
    {16, {0xE0, 0x1C, 0x3, 0xFF00}, D3DFMT_A8R3G3B2},
};

// Reads the fixed 40 bytes and, for a header of at least 108 bytes, the four masks. Needs
// BMP_INFO_HEADER_BYTES readable bytes; the mask read is bounded by the caller's size check.
bool ReadInfoHeader(ByteReader* reader, InfoHeader* header) {
    uint32_t height = 0, ignored = 0;
    if (!reader->ReadU32(&header->headerBytes) || !reader->ReadU32(&header->width) ||
        !reader->ReadU32(&height) || !reader->ReadU16(&header->planes) ||
        !reader->ReadU16(&header->bitCount) || !reader->ReadU32(&header->compression) ||
        !reader->Skip(12) || !reader->ReadU32(&header->colorsUsed) || !reader->ReadU32(&ignored))
        return false;
    header->height = int32_t(height);
    for (uint32_t& mask : header->masks) mask = 0;
    if (header->headerBytes >= BMP_V4_HEADER_BYTES) {
        for (uint32_t& mask : header->masks)
            if (!reader->ReadU32(&mask)) return false;
    }
    return true;
}

// Colour table entries: biClrUsed, or every value of a bit count up to 8 when it is 0.
uint32_t ColourCount(const InfoHeader& header) {
    if (header.colorsUsed != 0) return header.colorsUsed;
    return header.bitCount <= 8 ? 1u << header.bitCount : 0;
}

// Format for BI_RGB and the run-length forms, by bit count alone; D3DFMT_UNKNOWN if unread.
D3DFORMAT FormatForBitCount(uint16_t bitCount) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
            return D3DFMT_P8;
        case 16:
            return D3DFMT_X1R5G5B5;
        case 24:
            return D3DFMT_R8G8B8;
        case 32:
            return D3DFMT_X8R8G8B8;
        default:
            return D3DFMT_UNKNOWN;
    }
}

D3DFORMAT FormatForMasks(const InfoHeader& header) {
    for (const MaskFormat& row : BMP_MASK_FORMATS) {
        if (row.bitCount == header.bitCount &&
            std::memcmp(row.masks, header.masks, sizeof row.masks) == 0)
            return row.format;
    }
    return D3DFMT_UNKNOWN;
}

// RGBQUAD entries (blue, green, red, reserved) become red, green, blue, opaque; the entries the
// table does not define stay opaque white. count <= 256 and the table lies inside the input.
void FillPalette(uint8_t* palette, const uint8_t* table, uint32_t count) {
    std::memset(palette, 0xFF, BMP_MAX_COLOURS * 4);
    for (uint32_t j = 0; j < count; ++j) {
        palette[4 * j + 0] = table[4 * j + 2];
        palette[4 * j + 1] = table[4 * j + 1];
        palette[4 * j + 2] = table[4 * j + 0];
        palette[4 * j + 3] = 0xFF;
    }
}

// One source row into one output row of rowBytes values; the output row's padding up to the
// pitch is zeroed so that no byte of the buffer is left unset.
void ExpandRow(const uint8_t* source, uint16_t bitCount, uint32_t rowBytes, uint32_t pitch,
               uint8_t* out) {
    if (bitCount == 1) {
        for (uint32_t i = 0; i < rowBytes; ++i) out[i] = (source[i / 8] >> (7 - i % 8)) & 1;
    } else if (bitCount == 4) {
        for (uint32_t i = 0; i < rowBytes; ++i)
            out[i] = (i % 2 == 0) ? source[i / 2] >> 4 : source[i / 2] & 0x0F;
    } else {
        std::memcpy(out, source, rowBytes);
    }
    std::memset(out + rowBytes, 0, pitch - rowBytes);
}

// The run-length stream of a bottom-up bitmap, one output byte per decoded value. Writes land
// only inside the row they address (values past its end are dropped, deltas may leave the
// buffer) and decoding stops where the input ends. The buffer is zero beforehand: pixels the
// stream skips read as 0.
class RleWriter {
public:
    RleWriter(uint8_t* pixels, uint32_t pitch, uint32_t rowBytes, uint32_t height)
        : pixels(pixels), pitch(pitch), rowBytes(rowBytes), row(height - 1) {}

    bool Done() const { return row < 0; }
    // Past the row's end values are dropped and the position stays put.
    void Put(uint8_t value) {
        if (row < 0 || x >= rowBytes) return;
        pixels[uint64_t(row) * pitch + x] = value;
        ++x;
    }
    // The row above the current write position, from its left end. A delta that moved up has
    // made its row the current one, so the next line follows it, not the row the delta left.
    void EndOfLine() {
        --row;
        x = 0;
    }
    void EndOfBitmap() { row = -1; }
    void Delta(uint8_t dx, uint8_t dy) {
        x = uint32_t(uint64_t(x) + dx < rowBytes ? x + dx : rowBytes);
        row -= dy;
    }

private:
    uint8_t* pixels;
    uint32_t pitch;
    uint32_t rowBytes;
    int64_t row;  // buffer row, counting down from the last; below 0 the bitmap is complete
    uint32_t x = 0;
};

void DecodeRle(ByteReader* reader, bool fourBit, RleWriter* out) {
    while (!out->Done()) {
        uint8_t count = 0, value = 0;
        if (!reader->ReadU8(&count) || !reader->ReadU8(&value)) return;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) {
                if (fourBit)
                    out->Put(i % 2 == 0 ? value >> 4 : value & 0x0F);
                else
                    out->Put(value);
            }
        } else if (value == 0) {
            out->EndOfLine();
        } else if (value == 1) {
            out->EndOfBitmap();
        } else if (value == 2) {
            uint8_t dx = 0, dy = 0;
            if (!reader->ReadU8(&dx) || !reader->ReadU8(&dy)) return;
            out->Delta(dx, dy);
        } else {
            // Absolute run: value literals, their data padded to an even byte count.
            const uint32_t dataBytes = fourBit ? (value + 1u) / 2 : value;
            const uint32_t available = reader->Has(dataBytes) ? dataBytes : reader->Remaining();
            const uint8_t* data = reader->Here();
            for (uint32_t i = 0; i < value; ++i) {
                const uint32_t byte = fourBit ? i / 2 : i;
                if (byte >= available) return;
                if (fourBit)
                    out->Put(i % 2 == 0 ? data[byte] >> 4 : data[byte] & 0x0F);
                else
                    out->Put(data[byte]);
            }
            if (!reader->Skip(dataBytes + dataBytes % 2)) return;
        }
    }
}

// What the header says of the pixel data, every size checked to fit 32 bits.
struct DibLayout {
    D3DFORMAT format;
    uint32_t colours;  // colour table entries after the header
    bool topDown;
    bool runLength;
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;      // output bytes of one row's pixels
    uint32_t pitch;         // rowBytes rounded up to 4
    uint32_t imageBytes;    // pitch * height
    uint32_t sourceStride;  // file bytes from one row to the next
    bool wholeRows;         // every row lies inside the input, the last one's padding included
    const uint8_t* source;  // the pixel data: right after the colour table
    uint32_t sourceBytes;
};

// Recognises a bitmap header: it and its colour table lie inside the input. Allocates nothing.
bool ReadDibHeader(const uint8_t* data, uint32_t size, InfoHeader* header, DibLayout* layout) {
    if (size < BMP_INFO_HEADER_BYTES) return false;
    ByteReader reader(data, size);
    uint32_t headerBytes = 0;
    if (!reader.ReadU32(&headerBytes) || headerBytes < BMP_INFO_HEADER_BYTES) return false;
    ByteReader headerReader(data, headerBytes <= size ? headerBytes : size);
    if (!ReadInfoHeader(&headerReader, header)) return false;
    layout->colours = ColourCount(*header);
    uint32_t tableBytes = 0, pixelOffset = 0;
    if (!CheckedMul(layout->colours, 4, &tableBytes) ||
        !CheckedAdd(headerBytes, tableBytes, &pixelOffset) || pixelOffset > size)
        return false;
    layout->source = data + pixelOffset;
    layout->sourceBytes = size - pixelOffset;
    return true;
}

// The remaining header fields, in order: planes, the row order the compression allows, and the
// format the compression and bit count (or masks) name. E_NOTIMPL for embedded JPEG or PNG data.
HRESULT ChooseDibFormat(const InfoHeader& header, DibLayout* layout) {
    if (header.planes != 1) return E_FAIL;
    layout->topDown = header.height < 0;
    if (layout->topDown && header.compression != BI_RGB && header.compression != BI_BITFIELDS)
        return E_FAIL;  // run-length data is always stored bottom row first
    layout->runLength = header.compression == BI_RLE8 || header.compression == BI_RLE4;
    if (header.compression <= BI_RLE4) {
        layout->format = FormatForBitCount(header.bitCount);
        if (layout->format == D3DFMT_UNKNOWN) return E_FAIL;
        if (layout->format == D3DFMT_P8 && layout->colours > BMP_MAX_COLOURS)
            return E_FAIL;  // more entries than the palette holds
        return S_OK;
    }
    if (header.compression == BI_BITFIELDS) {
        // Masks come from inside the header, never from words placed after a 40-byte one.
        if (header.headerBytes < BMP_V4_HEADER_BYTES) return E_FAIL;
        layout->format = FormatForMasks(header);
        return layout->format == D3DFMT_UNKNOWN ? E_FAIL : S_OK;
    }
    return E_NOTIMPL;
}

// Geometry in checked 32-bit arithmetic, and the input checked to hold what the copy will read.
// An empty bitmap is refused: it has no pixel a texture could be made of, and its in-place
// pointer could sit at the end of the input. inputBytes is the whole input, by which a
// run-length stream's claim is judged.
bool MeasureDib(const InfoHeader& header, uint32_t inputBytes, DibLayout* layout) {
    const uint32_t width = header.width;
    const uint32_t height =
        layout->topDown ? 0u - uint32_t(header.height) : uint32_t(header.height);
    if (width == 0 || height == 0 || width > BMP_MAX_DIMENSION || height > BMP_MAX_DIMENSION)
        return false;
    // Uncompressed rows must all be present, so their data backs any size; a run-length stream
    // can address any size in a few bytes and is held to the side cap.
    if (layout->runLength && !IsWithinImageCap(width, height)) return false;
    const uint32_t outPixelBytes = header.bitCount <= 8 ? 1 : header.bitCount / 8u;
    uint32_t rowBits = 0, strideBits = 0, rowBytes = 0, pitch = 0, imageBytes = 0;
    if (!CheckedMul(width, header.bitCount, &rowBits) || !CheckedAdd(rowBits, 31, &strideBits) ||
        !CheckedMul(width, outPixelBytes, &rowBytes) || !CheckedAdd(rowBytes, 3, &pitch))
        return false;
    pitch &= ~3u;
    const uint32_t sourceStride = strideBits / 32 * 4;
    if (!CheckedMul(pitch, height, &imageBytes)) return false;
    // Every row must lie inside the input, padded to the stride except the last, whose padding
    // holds no pixel.
    const uint32_t lastRowBytes = uint32_t((uint64_t(rowBits) + 7) / 8);
    uint32_t paddedRows = 0, needed = 0;
    const bool wholeRows =
        CheckedMul(sourceStride, height, &paddedRows) && paddedRows <= layout->sourceBytes;
    if (!layout->runLength && !wholeRows &&
        (!CheckedMul(sourceStride, height - 1, &needed) ||
         !CheckedAdd(needed, lastRowBytes, &needed) || needed > layout->sourceBytes))
        return false;
    // A run-length stream describes at most so much per byte; beyond that the picture would be
    // invented, and its buffer and the time to convert it would grow with the claim alone.
    if (layout->runLength && !IsDescribableBy(imageBytes, inputBytes)) return false;
    layout->width = width;
    layout->height = height;
    layout->rowBytes = rowBytes;
    layout->pitch = pitch;
    layout->imageBytes = imageBytes;
    layout->sourceStride = sourceStride;
    layout->wholeRows = wholeRows;
    return true;
}

// Top-down rows of whole bytes already are the output layout (pitch == source stride), as long
// as the last row's padding is there too.
bool CanUseInPlace(const InfoHeader& header, const DibLayout& layout) {
    return layout.topDown && header.bitCount >= 8 && layout.wholeRows;
}

// One buffer of the final size, owned by the record at once; file rows land top row first.
HRESULT CopyDibPixels(DecodedImage* image, const InfoHeader& header, const DibLayout& layout) {
    HRESULT hr = AllocatePixels(image, layout.imageBytes);
    if (FAILED(hr)) return hr;
    if (layout.runLength) {
        // Pixels the stream skips read as 0; pages it never writes cost nothing.
        ZeroWithFreshPages(image->pixels, layout.imageBytes);
        ByteReader stream(layout.source, layout.sourceBytes);
        RleWriter writer(image->pixels, layout.pitch, layout.rowBytes, layout.height);
        DecodeRle(&stream, header.compression == BI_RLE4, &writer);
        return S_OK;
    }
    // Locals, not the layout's fields: those would be read again after every row written.
    const uint32_t height = layout.height, pitch = layout.pitch, rowBytes = layout.rowBytes;
    const uint32_t stride = layout.sourceStride;
    const uint16_t bitCount = header.bitCount;
    const bool topDown = layout.topDown;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t outRow = topDown ? y : height - 1 - y;
        ExpandRow(layout.source + uint64_t(y) * stride, bitCount, rowBytes, pitch,
                  image->pixels + uint64_t(outRow) * pitch);
    }
    return S_OK;
}

}  // namespace

HRESULT DecodeBmp(DecodedImage* image, const uint8_t* data, uint32_t size) {
    ByteReader reader(data, size);
    uint16_t type = 0;
    uint32_t fileBytes = 0;
    if (size < BMP_FILE_HEADER_BYTES || !reader.ReadU16(&type) || type != BMP_SIGNATURE ||
        !reader.ReadU32(&fileBytes) || fileBytes > size)
        return E_FAIL;
    // bfOffBits is not used: the pixel data follows the colour table directly.
    return DecodeDib(image, data + BMP_FILE_HEADER_BYTES, size - BMP_FILE_HEADER_BYTES);
}

// Needs nothing of the record but an empty node. On failure the flags describe exactly what was
// allocated (the chain frees it); on success the node is complete.
HRESULT DecodeDib(DecodedImage* image, const uint8_t* data, uint32_t size) {
    InfoHeader header;
    DibLayout layout = {};
    if (!ReadDibHeader(data, size, &header, &layout)) return E_FAIL;
    HRESULT hr = ChooseDibFormat(header, &layout);
    if (FAILED(hr)) return hr;
    if (!MeasureDib(header, size, &layout)) return E_FAIL;

    // The palette first, then the pixels; each allocation is owned by the record at once.
    if (layout.format == D3DFMT_P8) {
        hr = AllocatePalette(image);
        if (FAILED(hr)) return hr;
        FillPalette(image->palette, data + header.headerBytes, layout.colours);
    }
    image->format = layout.format;
    image->pitch = layout.pitch;
    image->rect = {0, 0, LONG(layout.width), LONG(layout.height)};
    if (CanUseInPlace(header, layout)) {
        image->pixels = const_cast<uint8_t*>(layout.source);
        image->ownsPixels = 0;
        return S_OK;
    }
    return CopyDibPixels(image, header, layout);
}
