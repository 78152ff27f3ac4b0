// texture/DdsWriter.cpp
// The DDS writer: the 128-byte header from the texture's kind, size, level count and format, a
// P8 texture's palette, then every level of every face copied row by row out of its lock. Sizes
// are computed and checked before anything is locked, so a failure writes nothing.
#include "texture/DdsWriter.h"

#include <cstring>
#include <memory>
#include <new>

#include "gfx/Ref.h"
#include "platform/FileWriting.h"
#include "platform/Files.h"

namespace {

// Saving runs in two passes over the texture. CheckAndDescribe first reduces it to a TextureShape
// and a total byte count; WriteDdsBytes then fills a buffer of at least that size, moving one
// output pointer past the header, the palette and each level. Both passes take level sizes from
// DescribeLevel and ShapeLevel, and must keep doing so, because the copying code has no bounds
// check of its own. The memory form fills the caller's buffer, while the file forms build the
// complete image in memory before handing it to the file writer.
constexpr uint32_t DDS_MAGIC = 0x20534444u;  // "DDS "
constexpr uint32_t DDS_HEADER_BYTES = 124;
constexpr uint32_t DDS_PIXEL_FORMAT_BYTES = 32;
// The magic number comes before the 124-byte header, so offsets in WriteHeader count from the
// magic and a header field lies 4 bytes further on than its place in the header.
constexpr uint32_t DDS_FILE_HEADER_BYTES = 4 + DDS_HEADER_BYTES;
constexpr uint32_t DDS_PALETTE_BYTES = 256 * 4;
constexpr uint32_t CUBE_FACE_COUNT = 6;

// Header flags.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSD_LINEARSIZE = 0x80000;
constexpr uint32_t DDSD_DEPTH = 0x800000;

// Pixel-format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x20;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPLUMINANCE = 0x40000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;

// Capabilities.
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
// One bit per face, 0x400 to 0x8000, adding up to 0xFC00. All six are set together because
// WriteDdsBytes writes all six faces.
constexpr uint32_t DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00;  // positive X ... negative Z
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// How the file names one format and how its pixels are stored: a unit is one pixel, a pair of
// pixels (UYVY, YUY2) or a 4x4 block.
struct DdsFormat {
    // For the four-character formats the D3DFORMAT value is itself the code, which lets
    // WriteHeader store it directly.
    D3DFORMAT format;
    uint32_t flags;
    uint32_t bitCount;  // 0 for four-character codes
    uint32_t redMask, greenMask, blueMask, alphaMask;
    // Sizes are counted in whole units: DXT1 takes 8 bytes per 4x4 block, UYVY 4 bytes per 2x1
    // pair, R8G8B8 3 bytes per pixel.
    uint8_t unitBytes, unitWidth, unitHeight;
};

// A format can be saved only if it has a row here. Its flags and masks go into the header
// unchanged, and its unit fields decide how many bytes are copied, so a wrong unit size would
// misplace everything after the first row.
constexpr DdsFormat DDS_FORMATS[] = {
    {D3DFMT_DXT1, DDPF_FOURCC, 0, 0, 0, 0, 0, 8, 4, 4},
    {D3DFMT_DXT2, DDPF_FOURCC, 0, 0, 0, 0, 0, 16, 4, 4},
    {D3DFMT_DXT3, DDPF_FOURCC, 0, 0, 0, 0, 0, 16, 4, 4},
    {D3DFMT_DXT4, DDPF_FOURCC, 0, 0, 0, 0, 0, 16, 4, 4},
    {D3DFMT_DXT5, DDPF_FOURCC, 0, 0, 0, 0, 0, 16, 4, 4},
    {D3DFMT_UYVY, DDPF_FOURCC, 0, 0, 0, 0, 0, 4, 2, 1},
    {D3DFMT_YUY2, DDPF_FOURCC, 0, 0, 0, 0, 0, 4, 2, 1},
    {D3DFMT_A8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 4, 1,
     1},
    {D3DFMT_X8R8G8B8, DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, 4, 1, 1},
    {D3DFMT_R8G8B8, DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, 3, 1, 1},
    {D3DFMT_R5G6B5, DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0, 2, 1, 1},
    {D3DFMT_X1R5G5B5, DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0, 2, 1, 1},
    {D3DFMT_A1R5G5B5, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 2, 1, 1},
    {D3DFMT_A4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000, 2, 1, 1},
    {D3DFMT_X4R4G4B4, DDPF_RGB, 16, 0xF00, 0xF0, 0xF, 0, 2, 1, 1},
    {D3DFMT_R3G3B2, DDPF_RGB, 8, 0xE0, 0x1C, 0x3, 0, 1, 1, 1},
    {D3DFMT_A8R3G3B2, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xE0, 0x1C, 0x3, 0xFF00, 2, 1, 1},
    {D3DFMT_A8, DDPF_ALPHA, 8, 0, 0, 0, 0xFF, 1, 1, 1},
    {D3DFMT_L8, DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, 1, 1, 1},
    {D3DFMT_A8L8, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xFF, 0, 0, 0xFF00, 2, 1, 1},
    {D3DFMT_A4L4, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 8, 0xF, 0, 0, 0xF0, 1, 1, 1},
    // Bump maps: the masks are those of u, v, and w or luminance, in the red, green and blue
    // fields, and of q in the alpha field.
    {D3DFMT_V8U8, DDPF_BUMPDUDV, 16, 0xFF, 0xFF00, 0, 0, 2, 1, 1},
    {D3DFMT_Q8W8V8U8, DDPF_BUMPDUDV, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 4, 1, 1},
    {D3DFMT_V16U16, DDPF_BUMPDUDV, 32, 0xFFFF, 0xFFFF0000u, 0, 0, 4, 1, 1},
    {D3DFMT_L6V5U5, DDPF_BUMPLUMINANCE, 16, 0x1F, 0x3E0, 0xFC00, 0, 2, 1, 1},
    {D3DFMT_X8L8V8U8, DDPF_BUMPLUMINANCE, 32, 0xFF, 0xFF00, 0xFF0000, 0, 4, 1, 1},
    {D3DFMT_P8, DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0, 1, 1, 1},
};

// Null means the file cannot name the format, which DescribeTexture turns into D3DERR_INVALIDCALL.
// The result points into the constant table, so it stays valid for as long as a TextureShape holds
// it.
const DdsFormat* FindDdsFormat(D3DFORMAT format) {
    for (const DdsFormat& row : DDS_FORMATS) {
        if (row.format == format) return &row;
    }
    return nullptr;
}

// Rounds up, so a partly covered unit is stored whole: 5 pixels in units of 4 take 2 units, and a
// 1-pixel level still takes one block.
uint32_t UnitCount(uint32_t pixels, uint32_t unit) {
    return pixels / unit + (pixels % unit != 0 ? 1 : 0);  // no wrap near 2^32
}

// The level geometry in the file: rows of units, tightly packed.
struct LevelShape {
    uint32_t width, height, depth;
    uint32_t rowBytes;  // bytes of one row of units
    uint32_t rows;      // rows of units in a slice
    // Kept in 64 bits so that ComputeFileBytes can see a size beyond 32 bits instead of a wrapped
    // one.
    uint64_t bytes;     // rowBytes x rows x depth
};

// A 10x6 DXT1 level is 3 blocks wide and 2 high: rowBytes is 24, rows is 2 and bytes is 48. A
// 5-pixel UYVY row takes 3 pairs, 12 bytes.
LevelShape ShapeLevel(const DdsFormat& f, uint32_t width, uint32_t height, uint32_t depth) {
    LevelShape s;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.rowBytes = UnitCount(width, f.unitWidth) * f.unitBytes;  // widths are below 2^32 / 8
    s.rows = UnitCount(height, f.unitHeight);
    // Widening the first factor makes the whole product 64-bit; widening the result would come
    // after the wrap.
    s.bytes = uint64_t(s.rowBytes) * s.rows * depth;
    return s;
}

// What the writer needs to know of a texture of any kind.
struct TextureShape {
    // Selects the interface that DescribeLevel and CopyLevel cast to, so it must be the value the
    // texture itself reported.
    D3DRESOURCETYPE type;
    const DdsFormat* format;
    uint32_t levels;
    uint32_t faces;
    uint32_t width, height, depth;  // of level 0
};

// Gives all three kinds one form. Surfaces report a depth of 1, so the size and copy code treats
// them as volumes of a single slice. The outputs are set only on success.
HRESULT DescribeLevel(IDirect3DBaseTexture8* texture, D3DRESOURCETYPE type, UINT level,
                      D3DFORMAT* format, uint32_t* width, uint32_t* height, uint32_t* depth) {
    if (type == D3DRTYPE_VOLUMETEXTURE) {
        D3DVOLUME_DESC desc;
        const HRESULT hr =
            static_cast<IDirect3DVolumeTexture8*>(texture)->GetLevelDesc(level, &desc);
        if (FAILED(hr)) return hr;
        *format = desc.Format;
        *width = desc.Width;
        *height = desc.Height;
        *depth = desc.Depth;
        return S_OK;
    }
    D3DSURFACE_DESC desc;
    const HRESULT hr =
        type == D3DRTYPE_TEXTURE
            ? static_cast<IDirect3DTexture8*>(texture)->GetLevelDesc(level, &desc)
            : static_cast<IDirect3DCubeTexture8*>(texture)->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    *format = desc.Format;
    *width = desc.Width;
    *height = desc.Height;
    *depth = 1;
    return S_OK;
}

HRESULT DescribeTexture(IDirect3DBaseTexture8* texture, TextureShape* shape) {
    shape->type = texture->GetType();
    // The later casts treat whatever is neither a volume nor a plain texture as a cube, so other
    // resource types have to be turned away here.
    if (shape->type != D3DRTYPE_TEXTURE && shape->type != D3DRTYPE_CUBETEXTURE &&
        shape->type != D3DRTYPE_VOLUMETEXTURE) {
        return D3DERR_INVALIDCALL;
    }
    shape->levels = texture->GetLevelCount();
    if (shape->levels == 0) return D3DERR_INVALIDCALL;
    // Plain and volume textures count as one face, so the same face loop serves every kind.
    shape->faces = shape->type == D3DRTYPE_CUBETEXTURE ? CUBE_FACE_COUNT : 1;
    D3DFORMAT format;
    const HRESULT hr = DescribeLevel(texture, shape->type, 0, &format, &shape->width,
                                     &shape->height, &shape->depth);
    if (FAILED(hr)) return hr;
    shape->format = FindDdsFormat(format);
    if (!shape->format) return D3DERR_INVALIDCALL;
    return S_OK;
}

// Bytes of the whole file; false when they do not fit 32 bits. Each level's size is asked of the
// texture, so a runtime's own rounding of small levels is what the file describes.
HRESULT ComputeFileBytes(IDirect3DBaseTexture8* texture, const TextureShape& shape,
                         uint32_t* fileBytes) {
    uint64_t total = DDS_FILE_HEADER_BYTES;
    // A P8 file starts its pixels at byte 128 + 1024 = 1152, after the 256 four-byte entries.
    if (shape.format->format == D3DFMT_P8) total += DDS_PALETTE_BYTES;
    uint64_t faceBytes = 0;
    for (UINT level = 0; level < shape.levels; ++level) {
        D3DFORMAT format;
        uint32_t w, h, d;
        const HRESULT hr = DescribeLevel(texture, shape.type, level, &format, &w, &h, &d);
        if (FAILED(hr)) return hr;
        // One face is summed and multiplied later, since a cube's level description applies to all
        // six faces. A 4x4 DXT1 cube with three levels has 8 + 8 + 8 bytes per face, so the file
        // takes 128 + 6 * 24 = 272.
        faceBytes += ShapeLevel(*shape.format, w, h, d).bytes;
        // Checked after each level, so the running sum is below 2^32 before the next addition, and
        // six times it plus the header still fits easily in 64 bits.
        if (faceBytes > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
    }
    total += faceBytes * shape.faces;
    if (total > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
    *fileBytes = uint32_t(total);
    return S_OK;
}

// Stores the low byte first whatever the host's byte order or the alignment of at: DDS_MAGIC
// becomes 44 44 53 20, the characters "DDS ".
void PutU32(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

// Fills the first 128 bytes of out. The shape must already have passed ComputeFileBytes, which
// bounds the top level's size before it is narrowed to 32 bits here.
void WriteHeader(const TextureShape& shape, uint8_t* out) {
    // Clears the fields that are not set below, bytes 32 to 75 and 116 to 127, which would
    // otherwise carry whatever the buffer held.
    std::memset(out, 0, DDS_FILE_HEADER_BYTES);
    const DdsFormat& f = *shape.format;
    const bool fourCC = (f.flags & DDPF_FOURCC) != 0;
    // Tests the unit height and not the four-character flag: UYVY and YUY2 have a code but are
    // stored in single pixel rows, so they report a pitch.
    const bool blocks = f.unitHeight > 1;
    // A depth of 1 makes this one slice, so a block-compressed volume reports the size of its
    // first slice and not of the whole level.
    const LevelShape top = ShapeLevel(f, shape.width, shape.height, 1);
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    flags |= blocks ? DDSD_LINEARSIZE : DDSD_PITCH;
    if (shape.levels > 1) flags |= DDSD_MIPMAPCOUNT;
    if (shape.type == D3DRTYPE_VOLUMETEXTURE) flags |= DDSD_DEPTH;
    uint32_t caps = DDSCAPS_TEXTURE;
    if (shape.levels > 1) caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
    uint32_t caps2 = 0;
    if (shape.type == D3DRTYPE_CUBETEXTURE) {
        // A cube or volume is marked complex even with a single level; for a plain texture only a
        // mip chain sets the bit.
        caps |= DDSCAPS_COMPLEX;
        caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    } else if (shape.type == D3DRTYPE_VOLUMETEXTURE) {
        caps |= DDSCAPS_COMPLEX;
        caps2 = DDSCAPS2_VOLUME;
    }
    PutU32(out + 0, DDS_MAGIC);
    PutU32(out + 4, DDS_HEADER_BYTES);
    PutU32(out + 8, flags);
    PutU32(out + 12, shape.height);
    PutU32(out + 16, shape.width);
    // Block formats give the top level's byte count, the others the bytes of one of its rows.
    PutU32(out + 20, blocks ? uint32_t(top.bytes) : top.rowBytes);
    PutU32(out + 24, shape.type == D3DRTYPE_VOLUMETEXTURE ? shape.depth : 0);
    // The count is written even when it is 1, although DDSD_MIPMAPCOUNT is set only for longer
    // chains.
    PutU32(out + 28, shape.levels);
    PutU32(out + 76, DDS_PIXEL_FORMAT_BYTES);
    PutU32(out + 80, f.flags);
    // D3DFMT_DXT1, for example, is stored as the bytes "DXT1". Formats described by masks leave
    // the field zero.
    PutU32(out + 84, fourCC ? f.format : 0);
    PutU32(out + 88, f.bitCount);
    PutU32(out + 92, f.redMask);
    PutU32(out + 96, f.greenMask);
    PutU32(out + 100, f.blueMask);
    PutU32(out + 104, f.alphaMask);
    PutU32(out + 108, caps);
    PutU32(out + 112, caps2);
}

// Copies rows x slices of rowBytes from a lock into out, advancing out.
void CopyRows(const uint8_t* bits, uint32_t pitch, uint32_t slicePitch, const LevelShape& s,
              uint8_t** out) {
    // Each row is read at the lock's pitch and written directly after the previous one, so padding
    // never reaches the file. For block formats a row is a row of blocks, and pitch is the
    // distance between those.
    for (uint32_t z = 0; z < s.depth; ++z) {
        // The offset is computed in 64 bits so that a large slice pitch times z cannot wrap.
        const uint8_t* row = bits + uint64_t(z) * slicePitch;
        for (uint32_t y = 0; y < s.rows; ++y) {
            std::memcpy(*out, row + uint64_t(y) * pitch, s.rowBytes);
            *out += s.rowBytes;
        }
    }
}

HRESULT CopySurface(IDirect3DSurface8* surface, const LevelShape& s, uint8_t** out) {
    D3DLOCKED_RECT locked;
    HRESULT hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    // A slice pitch of 0 is enough because a surface's depth is 1 and z never leaves 0.
    CopyRows(static_cast<const uint8_t*>(locked.pBits), uint32_t(locked.Pitch), 0, s, out);
    // The unlock's result is returned, so a failed unlock fails the save even though the rows were
    // copied.
    return surface->UnlockRect();
}

HRESULT CopyVolume(IDirect3DVolume8* volume, const LevelShape& s, uint8_t** out) {
    D3DLOCKED_BOX locked;
    HRESULT hr = volume->LockBox(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    // Slices are found by the lock's own SlicePitch, which may exceed RowPitch times the number of
    // rows.
    CopyRows(static_cast<const uint8_t*>(locked.pBits), uint32_t(locked.RowPitch),
             uint32_t(locked.SlicePitch), s, out);
    return volume->UnlockBox();
}

// One level of one face into out; each interface is released before the next is fetched.
HRESULT CopyLevel(IDirect3DBaseTexture8* texture, const TextureShape& shape, UINT face, UINT level,
                  uint8_t** out) {
    D3DFORMAT format;
    uint32_t w, h, d;
    HRESULT hr = DescribeLevel(texture, shape.type, level, &format, &w, &h, &d);
    if (FAILED(hr)) return hr;
    const LevelShape s = ShapeLevel(*shape.format, w, h, d);
    if (shape.type == D3DRTYPE_VOLUMETEXTURE) {
        Ref<IDirect3DVolume8> volume;
        hr = static_cast<IDirect3DVolumeTexture8*>(texture)->GetVolumeLevel(level, volume.Out());
        if (FAILED(hr)) return hr;
        return CopyVolume(volume.Get(), s, out);
    }
    Ref<IDirect3DSurface8> surface;
    if (shape.type == D3DRTYPE_TEXTURE) {
        hr = static_cast<IDirect3DTexture8*>(texture)->GetSurfaceLevel(level, surface.Out());
    } else {
        // The D3DCUBEMAP_FACES values run from 0 for positive X to 5 for negative Z, so the loop
        // index serves directly as the face.
        hr = static_cast<IDirect3DCubeTexture8*>(texture)->GetCubeMapSurface(D3DCUBEMAP_FACES(face),
                                                                             level, surface.Out());
    }
    if (FAILED(hr)) return hr;
    return CopySurface(surface.Get(), s, out);
}

// Writes the whole file into buffer, which holds fileBytes.
HRESULT WriteDdsBytes(IDirect3DBaseTexture8* texture, const TextureShape& shape,
                      const PALETTEENTRY* palette, uint8_t* buffer) {
    WriteHeader(shape, buffer);
    uint8_t* out = buffer + DDS_FILE_HEADER_BYTES;
    if (shape.format->format == D3DFMT_P8) {
        // Entries as the file stores them: red, green, blue, then the flags byte as alpha.
        std::memcpy(out, palette, DDS_PALETTE_BYTES);
        out += DDS_PALETTE_BYTES;
    }
    // Faces are the outer loop: a cube stores the whole mip chain of face 0, then that of face 1,
    // and so on. A volume stores all slices of a level before the next level.
    for (UINT face = 0; face < shape.faces; ++face) {
        for (UINT level = 0; level < shape.levels; ++level) {
            const HRESULT hr = CopyLevel(texture, shape, face, level, &out);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

// Makes every check that needs no lock. The palette test comes after the description because only
// the level 0 format tells whether a palette is needed.
HRESULT CheckAndDescribe(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                         TextureShape* shape, uint32_t* fileBytes) {
    if (!texture) return D3DERR_INVALIDCALL;
    HRESULT hr = DescribeTexture(texture, shape);
    if (FAILED(hr)) return hr;
    if (shape->format->format == D3DFMT_P8 && !palette) return D3DERR_INVALIDCALL;
    return ComputeFileBytes(texture, *shape, fileBytes);
}

// wide tells which character type file points to and must match it, since the pointer is cast back
// on that basis alone.
HRESULT SaveToFile(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, const void* file,
                   bool wide) {
    if (!file) return D3DERR_INVALIDCALL;
    TextureShape shape;
    uint32_t fileBytes;
    HRESULT hr = CheckAndDescribe(texture, palette, &shape, &fileBytes);
    if (FAILED(hr)) return hr;
    // The nothrow form turns a failed allocation into a null pointer, reported as E_OUTOFMEMORY,
    // and no exception leaves the function. The unique_ptr frees the bytes on every return.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[fileBytes]);
    if (!bytes) return E_OUTOFMEMORY;
    hr = WriteDdsBytes(texture, shape, palette, bytes.get());
    // Leaving here means the file writer has not been called, so a failed lock does not touch the
    // named file.
    if (FAILED(hr)) return hr;
    const BOOL written = wide ? WriteWholeFileW(static_cast<LPCWSTR>(file), bytes.get(), fileBytes)
                              : WriteWholeFileA(static_cast<LPCSTR>(file), bytes.get(), fileBytes);
    // The error is read straight after the failed write, and before bytes is freed, so no other
    // call can replace it.
    if (!written) return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

}  // namespace

// Meant for two calls: one with a null buffer to learn the size, then one with that much memory.
// The size is worked out afresh each time, so a texture that has changed in between is still
// checked against bufferBytes.
HRESULT SaveTextureToDdsMemory(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                               void* buffer, UINT bufferBytes, UINT* writtenBytes) {
    if (!writtenBytes) return D3DERR_INVALIDCALL;
    TextureShape shape;
    uint32_t fileBytes;
    HRESULT hr = CheckAndDescribe(texture, palette, &shape, &fileBytes);
    if (FAILED(hr)) return hr;
    if (buffer) {
        // A larger buffer is accepted, and the bytes past fileBytes are left as they were.
        if (bufferBytes < fileBytes) return D3DERR_INVALIDCALL;
        hr = WriteDdsBytes(texture, shape, palette, static_cast<uint8_t*>(buffer));
        // Returning before *writtenBytes is set tells the caller that the buffer's contents are
        // incomplete.
        if (FAILED(hr)) return hr;
    }
    *writtenBytes = fileBytes;
    return S_OK;
}

// The narrow and wide forms differ only in the flag that selects the file writer.
HRESULT SaveTextureToDdsFileA(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                              LPCSTR file) {
    return SaveToFile(texture, palette, file, false);
}

HRESULT SaveTextureToDdsFileW(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                              LPCWSTR file) {
    return SaveToFile(texture, palette, file, true);
}
