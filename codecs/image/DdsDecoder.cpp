// codecs/image/DdsDecoder.cpp
// DecodeDds: surface files of DXT1 to DXT5 blocks or 16- and 32-bit RGB, with mip levels and cube
// faces. Nothing is copied: every level of every face becomes a node pointing into the input.
#include <cstdint>
#include <new>

#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"
#include "layout/FormatLayouts.h"

namespace {

constexpr uint32_t DDS_MAGIC = 0x20534444u;  // "DDS "
constexpr uint32_t DDS_HEADER_BYTES = 124;   // after the magic; the data follows at offset 128
constexpr uint32_t DDS_RESERVED_WORDS = 11;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_RGB_ALPHA = 0x41;
constexpr uint32_t CUBE_FACE_BITS = 0xFC00;  // positive X ... negative Z
constexpr uint32_t CUBE_FACE_COUNT = 6;
constexpr int32_t MAX_RECT_EDGE = 0x7FFFFFFF;  // rect edges are signed

// The header fields the decoder uses; everything else is skipped unread.
struct DdsHeader {
    uint32_t height;
    uint32_t width;
    uint32_t mipMapCount;
    uint32_t formatFlags;
    uint32_t fourCC;
    uint32_t rgbBitCount;
    uint32_t greenMask;
    uint32_t alphaMask;
    uint32_t caps2;
};

// Reads the 124-byte description that follows the magic. False when the input is shorter.
bool ReadHeader(ByteReader* reader, DdsHeader* header) {
    uint32_t ignored;
    return reader->Has(DDS_HEADER_BYTES) && reader->ReadU32(&ignored) &&  // dwSize
           reader->ReadU32(&ignored) &&                                   // dwFlags
           reader->ReadU32(&header->height) && reader->ReadU32(&header->width) &&
           reader->ReadU32(&ignored) &&  // dwPitchOrLinearSize: the pitch is computed
           reader->ReadU32(&ignored) &&  // dwDepth
           reader->ReadU32(&header->mipMapCount) && reader->Skip(DDS_RESERVED_WORDS * 4) &&
           reader->ReadU32(&ignored) &&  // pixel format dwSize
           reader->ReadU32(&header->formatFlags) && reader->ReadU32(&header->fourCC) &&
           reader->ReadU32(&header->rgbBitCount) && reader->ReadU32(&ignored) &&  // red mask
           reader->ReadU32(&header->greenMask) && reader->ReadU32(&ignored) &&    // blue mask
           reader->ReadU32(&header->alphaMask) && reader->ReadU32(&ignored) &&    // dwCaps
           reader->ReadU32(&header->caps2) && reader->Skip(3 * 4);  // dwCaps3, dwCaps4, reserved
}

// The four-character code wins over the flags; the uncompressed rows are tried in order.
D3DFORMAT ChooseFormat(const DdsHeader& header) {
    const D3DFORMAT blockFormats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4,
                                      D3DFMT_DXT5};
    for (D3DFORMAT format : blockFormats) {
        if (header.fourCC == uint32_t(format)) return format;
    }
    const struct {
        uint32_t flags;
        uint32_t bits;
        const uint32_t DdsHeader::*mask;  // null: no mask is tested
        uint32_t maskValue;
        D3DFORMAT format;
    } rows[] = {
        {DDPF_RGB_ALPHA, 32, &DdsHeader::alphaMask, 0xFF000000u, D3DFMT_A8R8G8B8},
        {DDPF_RGB, 32, nullptr, 0, D3DFMT_X8R8G8B8},
        {DDPF_RGB, 16, &DdsHeader::greenMask, 0x7E0, D3DFMT_R5G6B5},
        {DDPF_RGB, 16, &DdsHeader::greenMask, 0x3E0, D3DFMT_X1R5G5B5},
        {DDPF_RGB_ALPHA, 16, &DdsHeader::alphaMask, 0x8000, D3DFMT_A1R5G5B5},
        {DDPF_RGB_ALPHA, 16, &DdsHeader::alphaMask, 0xF000, D3DFMT_A4R4G4B4},
    };
    for (const auto& row : rows) {
        if (header.formatFlags != row.flags || header.rgbBitCount != row.bits) continue;
        if (row.mask && header.*row.mask != row.maskValue) continue;
        return row.format;
    }
    return D3DFMT_UNKNOWN;
}

// Bytes of one pixel, or of one 4x4 block for the DXT formats.
uint32_t UnitBytes(D3DFORMAT format) {
    return LayoutOf(format).bytes;
}

// Rounds up to whole blocks without the wrap that (n + 3) / 4 has near 2^32.
uint32_t BlockCount(uint32_t pixels) {
    return pixels / 4 + (pixels % 4 != 0 ? 1 : 0);
}

struct LevelGeometry {
    uint32_t pitch;  // bytes per row, or per row of 4x4 blocks
    uint32_t bytes;  // bytes of the whole level
};

// False when the pitch or the level's byte count does not fit 32 bits.
bool ComputeLevel(D3DFORMAT format, uint32_t width, uint32_t height, LevelGeometry* level) {
    const bool blocks = LayoutOf(format).IsBlockCompressed();
    const uint32_t units = blocks ? BlockCount(width) : width;
    const uint32_t rows = blocks ? BlockCount(height) : height;
    return CheckedMul(units, UnitBytes(format), &level->pitch) &&
           CheckedMul(level->pitch, rows, &level->bytes);
}

// Sizes halve, rounding down, but 1 stays 1 (5 x 3 goes to 2 x 1, then 1 x 1).
uint32_t HalveEdge(uint32_t edge) {
    return edge > 1 ? edge / 2 : 1;
}

// Levels in a full chain down to 1 x 1: 1 + floor(log2(largest edge)).
uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    uint32_t edge = width > height ? width : height;
    uint32_t levels = 1;
    while (edge > 1) {
        edge /= 2;
        ++levels;
    }
    return levels;
}

// Bytes of one face's levels; false when they overflow 32 bits.
bool ComputeFaceBytes(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t levels,
                      uint32_t* faceBytes) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        LevelGeometry level;
        if (!ComputeLevel(format, width, height, &level)) return false;
        if (!CheckedAdd(total, level.bytes, &total)) return false;
        width = HalveEdge(width);
        height = HalveEdge(height);
    }
    *faceBytes = total;
    return true;
}

// A new empty node hung on *link, where the chain's clean-up will find it; null when memory
// runs out.
DecodedImage* HangNewNode(DecodedImage** link) {
    *link = new (std::nothrow) DecodedImage;
    return *link;
}

}  // namespace

// Every size is computed and checked against the input before the first node is allocated, so
// a header that claims more than the file holds fails without allocating anything. On failure
// the nodes built so far hang on the head for the chain's clean-up.
HRESULT DecodeDds(DecodedImage* image, const uint8_t* data, uint32_t size) {
    ByteReader reader(data, size);
    uint32_t magic;
    if (!reader.ReadU32(&magic) || magic != DDS_MAGIC) return E_FAIL;
    DdsHeader header;
    if (!ReadHeader(&reader, &header)) return E_FAIL;

    const uint32_t faceBits = header.caps2 & CUBE_FACE_BITS;
    if (faceBits != 0 && faceBits != CUBE_FACE_BITS) return E_FAIL;  // a partial cube map
    const uint32_t faces = faceBits ? CUBE_FACE_COUNT : 1;
    const uint32_t levels = header.mipMapCount ? header.mipMapCount : 1;
    const D3DFORMAT format = ChooseFormat(header);
    if (format == D3DFMT_UNKNOWN) return E_FAIL;

    // An empty image has no level a texture could hold; edges must fit the signed rect.
    if (header.width == 0 || header.height == 0) return E_FAIL;
    if (header.width > uint32_t(MAX_RECT_EDGE) || header.height > uint32_t(MAX_RECT_EDGE) ||
        !IsWithinImageCap(header.width, header.height)) {
        return E_FAIL;
    }
    // Levels past the full chain would only repeat 1 x 1 and no texture holds them; refusing
    // them also keeps the level chain as short as the size allows.
    if (levels > FullChainLevels(header.width, header.height)) return E_FAIL;

    uint32_t faceBytes;
    uint32_t allBytes;
    if (!ComputeFaceBytes(format, header.width, header.height, levels, &faceBytes)) return E_FAIL;
    if (!CheckedMul(faceBytes, faces, &allBytes)) return E_FAIL;
    if (!reader.Has(allBytes)) return E_FAIL;  // bytes after the last level are ignored

    DecodedImage* face = image;
    for (uint32_t f = 0; f < faces; ++f) {
        if (f > 0) face = HangNewNode(&face->nextFace);
        if (!face) return E_OUTOFMEMORY;
        uint32_t width = header.width;
        uint32_t height = header.height;
        DecodedImage* node = face;
        for (uint32_t i = 0; i < levels; ++i) {
            if (i > 0) node = HangNewNode(&node->nextLevel);
            if (!node) return E_OUTOFMEMORY;
            LevelGeometry level = {};
            ComputeLevel(format, width, height, &level);  // checked above for every level
            node->format = format;
            node->pixels = const_cast<uint8_t*>(reader.Here());  // used in place, never written
            node->pitch = level.pitch;
            node->rect = RECT{0, 0, int32_t(width), int32_t(height)};
            node->palette = nullptr;
            node->ownsPixels = 0;
            node->ownsPalette = 0;
            reader.Skip(level.bytes);  // inside the input: the total was checked above
            width = HalveEdge(width);
            height = HalveEdge(height);
        }
    }
    return S_OK;
}
