// cli/Conversion.cpp
// The conversion of one job through the library's entry points: TextureFromMemoryEx or
// CubeTextureFromMemoryEx for one file, a negotiated cube filled face by face for six, then the
// DDS writer or a PNG of one level. A device that takes mip chains of any size gets the full
// chain even where the negotiation, which counts levels only for power-of-two sizes, gives one:
// level 0 is copied into a texture of the full chain and the rest generated from it.
#include "cli/Conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/FormatNames.h"
#include "cli/PngWriting.h"
#include "cli/ResultText.h"
#include "cli/WorkSharing.h"
#include "codecs/image/DecodedImage.h"
#include "pixel/Negotiation.h"
#include "pixel/PixelRegion.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceCompress.h"
#include "surface/SurfaceLoad.h"
#include "texture/CubeTextureFromFile.h"
#include "texture/DdsWriter.h"
#include "texture/TextureFromFile.h"

namespace {

constexpr uint32_t DDS_CUBE_FACE_BITS = 0xFC00;
constexpr uint32_t CUBE_FACES = 6;

bool IsPowerOfTwo(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

bool IsDxt(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 ||
           f == D3DFMT_DXT5;
}

uint32_t FullChainLength(uint32_t width, uint32_t height) {
    uint32_t edge = width > height ? width : height;
    uint32_t levels = 1;
    while (edge > 1) {
        edge /= 2;
        ++levels;
    }
    return levels;
}

// A DDS file whose header names all six cube faces.
bool IsDdsCube(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 128 || std::memcmp(bytes.data(), "DDS ", 4) != 0) return false;
    uint32_t caps2;
    std::memcpy(&caps2, bytes.data() + 112, 4);
    return (caps2 & DDS_CUBE_FACE_BITS) == DDS_CUBE_FACE_BITS;
}

std::string Size(uint32_t w, uint32_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

bool Fail(HRESULT hr, const std::string& what, std::string* error) {
    *error = what + ": " + DescribeResultCode(hr);
    return false;
}

// What the job asked for, to compare with what the device gave.
struct Wanted {
    uint32_t width, height;
    uint32_t levels;   // 0: full chain
    D3DFORMAT format;  // D3DFMT_UNKNOWN: the image's own
};

// The texture the conversion made and its palette, of either kind.
struct Made {
    Ref<IDirect3DTexture8> texture;
    Ref<IDirect3DCubeTexture8> cube;
    PALETTEENTRY palette[256];
    ImageInfo info;

    IDirect3DBaseTexture8* Base() const {
        return texture ? static_cast<IDirect3DBaseTexture8*>(texture.Get()) : cube.Get();
    }
    HRESULT LevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
        return texture ? texture->GetLevelDesc(level, desc) : cube->GetLevelDesc(level, desc);
    }
};

// Why the device's size differs from the one asked for, from its capabilities.
std::string SizeReasons(const D3DCAPS8& caps, bool cube, const Wanted& w, D3DFORMAT format) {
    std::string reasons;
    auto add = [&](const std::string& r) { reasons += (reasons.empty() ? "" : ", ") + r; };
    if (w.width > caps.MaxTextureWidth || w.height > caps.MaxTextureHeight) {
        add("device maximum " + Size(caps.MaxTextureWidth, caps.MaxTextureHeight));
    }
    if (cube && w.width != w.height) add("cube faces are square");
    if (!cube && (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)) add("device takes only squares");
    if (!cube && caps.MaxTextureAspectRatio != 0) {
        add("aspect limit " + std::to_string(caps.MaxTextureAspectRatio) + ":1");
    }
    const DWORD pow2 = cube ? D3DPTEXTURECAPS_CUBEMAP_POW2 : D3DPTEXTURECAPS_POW2;
    if ((caps.TextureCaps & pow2) && (!IsPowerOfTwo(w.width) || !IsPowerOfTwo(w.height))) {
        add("device needs powers of two");
    }
    if (IsDxt(format) && (w.width % 4 != 0 || w.height % 4 != 0)) add("whole 4x4 blocks");
    return reasons;
}

std::string LevelReasons(const D3DCAPS8& caps, bool cube) {
    const DWORD mip = cube ? D3DPTEXTURECAPS_MIPCUBEMAP : D3DPTEXTURECAPS_MIPMAP;
    if (!(caps.TextureCaps & mip)) return "device has no mip maps";
    return "the size allows no more";
}

// "256x256, 9 levels, R5G6B5" and, in brackets, what differs from the request and why.
std::string Report(IDirect3DDevice8* device, const Made& made, bool cube, const Wanted& wanted) {
    D3DSURFACE_DESC desc;
    made.LevelDesc(0, &desc);
    const UINT levels = made.Base()->GetLevelCount();
    std::string line = Size(desc.Width, desc.Height) + (cube ? " cube" : "") + ", " +
                       std::to_string(levels) + (levels == 1 ? " level, " : " levels, ") +
                       FormatName(desc.Format);
    D3DCAPS8 caps;
    device->GetDeviceCaps(&caps);
    std::string notes;
    auto add = [&](const std::string& n) { notes += (notes.empty() ? "" : "; ") + n; };
    if (desc.Width != wanted.width || desc.Height != wanted.height) {
        add("size " + Size(wanted.width, wanted.height) + " -> " + Size(desc.Width, desc.Height) +
            ": " + SizeReasons(caps, cube, wanted, desc.Format));
    }
    const uint32_t fullChain = FullChainLength(desc.Width, desc.Height);
    const uint32_t wantedLevels =
        wanted.levels == 0 || wanted.levels > fullChain ? fullChain : wanted.levels;
    if (levels < wantedLevels) {
        add(std::to_string(wantedLevels) + " levels asked: " + LevelReasons(caps, cube));
    }
    if (wanted.format != D3DFMT_UNKNOWN && wanted.format != desc.Format) {
        add(FormatName(wanted.format) + " is not accepted for " +
            (cube ? "cube textures" : "textures") + "; " + FormatName(desc.Format) +
            " is the closest format the device takes");
    }
    if (!notes.empty()) line += " (" + notes + ")";
    return line;
}

// Level 0 of each of `faces` faces copied from one texture into another, unfiltered.
// from(face, out) and to(face, out) take one reference to a face's level 0.
template <typename GetFrom, typename GetTo>
HRESULT CopyLevelZero(UINT faces, const PALETTEENTRY* palette, GetFrom from, GetTo to) {
    for (UINT face = 0; face < faces; ++face) {
        Ref<IDirect3DSurface8> source, target;
        HRESULT hr = from(face, source.Out());
        if (SUCCEEDED(hr)) hr = to(face, target.Out());
        if (SUCCEEDED(hr)) {
            hr = SurfaceFromSurface(target.Get(), palette, nullptr, source.Get(), palette, nullptr,
                                    FILTER_NONE, 0);
        }
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Level 0 of every face of a texture or cube texture (the other null).
auto LevelZeroOf(IDirect3DTexture8* texture, IDirect3DCubeTexture8* cube) {
    return [=](UINT face, IDirect3DSurface8** out) {
        return texture ? texture->GetSurfaceLevel(0, out)
                       : cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, out);
    };
}

// Level 0 of the made texture or cube copied into one of `levels` levels, whose other levels
// are generated; it takes the made one's place.
HRESULT ExtendChain(IDirect3DDevice8* device, const ConvertOptions& options, Made* made,
                    uint32_t levels) {
    D3DSURFACE_DESC desc;
    HRESULT hr = made->LevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    const bool cube = made->cube.Get() != nullptr;
    Ref<IDirect3DTexture8> full;
    Ref<IDirect3DCubeTexture8> fullCube;
    hr = cube ? device->CreateCubeTexture(desc.Width, levels, 0, desc.Format, D3DPOOL_MANAGED,
                                          fullCube.Out())
              : device->CreateTexture(desc.Width, desc.Height, levels, 0, desc.Format,
                                      D3DPOOL_MANAGED, full.Out());
    if (FAILED(hr)) return hr;
    hr = CopyLevelZero(cube ? CUBE_FACES : 1, made->palette,
                       LevelZeroOf(made->texture.Get(), made->cube.Get()),
                       LevelZeroOf(full.Get(), fullCube.Get()));
    if (FAILED(hr)) return hr;
    hr = cube ? GenerateCubeMipLevels(fullCube.Get(), made->palette, 0, options.mipFilter)
              : GenerateMipLevels(full.Get(), made->palette, 0, options.mipFilter);
    if (FAILED(hr)) return hr;
    if (cube) {
        *made->cube.Out() = fullCube.Detach();
    } else {
        *made->texture.Out() = full.Detach();
    }
    return S_OK;
}

// Level 0 of an A8R8G8B8 texture copied into a new texture of `levels` levels, whose other
// levels are generated with the mip filter.
HRESULT ArgbChainFrom(IDirect3DDevice8* device, IDirect3DTexture8* top, UINT levels,
                      DWORD mipFilter, Ref<IDirect3DTexture8>* chain) {
    D3DSURFACE_DESC desc;
    HRESULT hr = top->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    hr = device->CreateTexture(desc.Width, desc.Height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                               chain->Out());
    if (FAILED(hr)) return hr;
    hr = CopyLevelZero(1, nullptr, LevelZeroOf(top, nullptr), LevelZeroOf(chain->Get(), nullptr));
    if (FAILED(hr)) return hr;
    if (levels > 1) hr = GenerateMipLevels(chain->Get(), nullptr, 0, mipFilter);
    return hr;
}

// Block rows compressed in one piece of shared work: a few milliseconds of the refined encoder.
constexpr UINT BAND_BLOCK_ROWS = 8;

// An A8R8G8B8 surface compressed into a DXT surface of its size at the quality. Surfaces of
// several bands are cut into bands of block rows that idle workers may take; every band's
// blocks depend only on its pixels, so the bytes are the same however they are shared.
HRESULT CompressLevel(IDirect3DSurface8* from, IDirect3DSurface8* to, DWORD quality,
                      WorkSharing* sharing) {
    D3DSURFACE_DESC desc, fromDesc;
    to->GetDesc(&desc);
    from->GetDesc(&fromDesc);
    const UINT blockRows = (desc.Height + 3) / 4;
    if (!sharing || blockRows <= BAND_BLOCK_ROWS || fromDesc.Format != D3DFMT_A8R8G8B8 ||
        fromDesc.Width != desc.Width || fromDesc.Height != desc.Height) {
        return CompressSurface(to, from, nullptr, nullptr, FILTER_NONE, 0, quality);
    }
    D3DLOCKED_RECT source, blocks;
    HRESULT hr = from->LockRect(&source, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = to->LockRect(&blocks, nullptr, 0))) {
        from->UnlockRect();
        return hr;
    }
    const size_t bands = (blockRows + BAND_BLOCK_ROWS - 1) / BAND_BLOCK_ROWS;
    sharing->Run(bands, [&](size_t band) {
        const UINT first = UINT(band) * BAND_BLOCK_ROWS;
        const UINT rows = blockRows - first < BAND_BLOCK_ROWS ? blockRows - first : BAND_BLOCK_ROWS;
        CompressBlockRows(static_cast<const uint32_t*>(source.pBits), desc.Width, desc.Height,
                          UINT(source.Pitch), desc.Format, quality,
                          static_cast<uint8_t*>(blocks.pBits), UINT(blocks.Pitch), first, rows);
    });
    to->UnlockRect();
    from->UnlockRect();
    return S_OK;
}

// Level 0 of an A8R8G8B8 texture and its lower levels, held apart so that level 0 is the very
// texture the image was loaded into.
struct ArgbLevels {
    Ref<IDirect3DTexture8> top;    // level 0
    Ref<IDirect3DTexture8> lower;  // levels 1 and on; null for a chain of one level

    HRESULT Level(UINT level, IDirect3DSurface8** out) const {
        return level == 0 ? top->GetSurfaceLevel(0, out) : lower->GetSurfaceLevel(level - 1, out);
    }
};

// The lower levels of `levels` made from top as GenerateMipLevels makes them in one texture:
// point and box from the level above, the other filters from level 0; the default is box.
HRESULT MakeLowerLevels(IDirect3DDevice8* device, UINT levels, DWORD mipFilter, ArgbLevels* chain) {
    if (levels <= 1) return S_OK;
    D3DSURFACE_DESC desc;
    HRESULT hr = chain->top->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    const UINT w = desc.Width > 1 ? desc.Width / 2 : 1, h = desc.Height > 1 ? desc.Height / 2 : 1;
    hr = device->CreateTexture(w, h, levels - 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                               chain->lower.Out());
    if (FAILED(hr)) return hr;
    const DWORD filter = mipFilter == USE_DEFAULT ? FILTER_BOX : mipFilter;
    const DWORD type = filter & 0xFF;
    const bool cascading = type == FILTER_POINT || type == FILTER_BOX;
    for (UINT level = 1; level < levels; ++level) {
        Ref<IDirect3DSurface8> from, to;
        if (FAILED(hr = chain->Level(cascading ? level - 1 : 0, from.Out()))) return hr;
        if (FAILED(hr = chain->Level(level, to.Out()))) return hr;
        hr =
            SurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr, filter, 0);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Every level of texture (DXT) compressed from the same level of the A8R8G8B8 chain.
template <typename GetLevel>
HRESULT CompressLevels(GetLevel chainLevel, IDirect3DTexture8* texture, DWORD quality,
                       WorkSharing* sharing) {
    const UINT levels = texture->GetLevelCount();
    for (UINT level = 0; level < levels; ++level) {
        Ref<IDirect3DSurface8> from, to;
        HRESULT hr = chainLevel(level, from.Out());
        if (SUCCEEDED(hr)) hr = texture->GetSurfaceLevel(level, to.Out());
        if (SUCCEEDED(hr)) hr = CompressLevel(from.Get(), to.Get(), quality, sharing);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Every level of a DXT texture compressed again at the asked quality, from an A8R8G8B8 chain:
// the image loaded at the texture's size as the DXT level was, its levels generated with the
// job's mip filter. Other formats, cubes, and devices that would not hold the chain in A8R8G8B8
// keep the levels as the library made them.
HRESULT RecompressDxtLevels(IDirect3DDevice8* device, const std::vector<uint8_t>& bytes,
                            const ConvertOptions& options, Made* made, WorkSharing* sharing) {
    if (options.quality == DXT_QUALITY_FAST || !made->texture) return S_OK;
    D3DSURFACE_DESC desc;
    HRESULT hr = made->texture->GetLevelDesc(0, &desc);
    if (FAILED(hr) || !IsDxt(desc.Format)) return hr;
    Ref<IDirect3DTexture8> top, chain;
    hr = TextureFromMemoryEx(device, bytes.data(), UINT(bytes.size()), desc.Width, desc.Height, 1,
                             0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, options.filter, options.mipFilter,
                             options.colorKey, nullptr, nullptr, top.Out());
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC topDesc;
    top->GetLevelDesc(0, &topDesc);
    if (topDesc.Format != D3DFMT_A8R8G8B8 || topDesc.Width != desc.Width ||
        topDesc.Height != desc.Height) {
        return S_OK;
    }
    hr =
        ArgbChainFrom(device, top.Get(), made->texture->GetLevelCount(), options.mipFilter, &chain);
    if (FAILED(hr)) return hr;
    top.Reset();
    return CompressLevels(
        [&](UINT level, IDirect3DSurface8** out) { return chain->GetSurfaceLevel(level, out); },
        made->texture.Get(), options.quality, sharing);
}

// Whether the device takes a longer chain than the negotiation gave: it has the mip-map
// capability and needs no powers of two.
bool TakesAnyChain(IDirect3DDevice8* device, bool cube) {
    D3DCAPS8 caps;
    device->GetDeviceCaps(&caps);
    const DWORD mip = cube ? D3DPTEXTURECAPS_MIPCUBEMAP : D3DPTEXTURECAPS_MIPMAP;
    const DWORD pow2 = cube ? D3DPTEXTURECAPS_CUBEMAP_POW2 : D3DPTEXTURECAPS_POW2;
    return (caps.TextureCaps & mip) && !(caps.TextureCaps & pow2);
}

// The chain the options ask for, when the made texture is shorter and the device takes more.
uint32_t ChainToExtendTo(IDirect3DDevice8* device, const Made& made, bool cube,
                         const ConvertOptions& options) {
    if (!TakesAnyChain(device, cube)) return 0;
    D3DSURFACE_DESC desc;
    if (FAILED(made.LevelDesc(0, &desc))) return 0;
    const uint32_t full = FullChainLength(desc.Width, desc.Height);
    uint32_t wanted = options.mipLevels;
    if (wanted == OPTION_DEFAULT || wanted == 0 || wanted > full) wanted = full;
    return wanted > made.Base()->GetLevelCount() ? wanted : 0;
}

bool LoadCubeFromFaces(IDirect3DDevice8* device, const ConvertJob& job,
                       const ConvertOptions& options, Made* made, Wanted* wanted,
                       std::string* error) {
    std::vector<uint8_t> faces[CUBE_FACES];
    for (UINT f = 0; f < CUBE_FACES; ++f) {
        if (!ReadWholeFile(job.inputs[f], &faces[f], error)) return false;
    }
    ImageInfo info;
    {
        DecodedImage image;
        const HRESULT hr = DecodeImage(&image, faces[0].data(), UINT(faces[0].size()), &info);
        if (FAILED(hr)) return Fail(hr, job.inputs[0], error);
    }
    UINT edge = options.width != OPTION_DEFAULT
                    ? options.width
                    : (info.width > info.height ? info.width : info.height);
    // A 24-bit image asks for X8R8G8B8, as the texture loaders choose for one.
    D3DFORMAT format = options.format != D3DFMT_UNKNOWN ? options.format
                       : info.format == D3DFMT_R8G8B8   ? D3DFMT_X8R8G8B8
                                                        : info.format;
    *wanted = Wanted{edge, edge, options.mipLevels == OPTION_DEFAULT ? 0 : options.mipLevels,
                     options.format};
    UINT levels = options.mipLevels;
    HRESULT hr =
        NegotiateCubeTextureRequirements(device, &edge, &levels, 0, &format, D3DPOOL_MANAGED);
    if (FAILED(hr)) return Fail(hr, "negotiation", error);
    hr = device->CreateCubeTexture(edge, levels, 0, format, D3DPOOL_MANAGED, made->cube.Out());
    if (FAILED(hr)) return Fail(hr, "cube texture", error);
    for (UINT f = 0; f < CUBE_FACES; ++f) {
        Ref<IDirect3DSurface8> surface;
        hr = made->cube->GetCubeMapSurface(D3DCUBEMAP_FACES(f), 0, surface.Out());
        if (FAILED(hr)) return Fail(hr, "cube face", error);
        hr = SurfaceFromEncodedMemory(surface.Get(), nullptr, nullptr, faces[f].data(),
                                      UINT(faces[f].size()), nullptr, options.filter,
                                      options.colorKey, nullptr);
        if (FAILED(hr)) return Fail(hr, job.inputs[f], error);
    }
    hr = GenerateCubeMipLevels(made->cube.Get(), nullptr, 0, options.mipFilter);
    if (FAILED(hr)) return Fail(hr, "mip levels", error);
    made->info = info;
    return true;
}

// A device that takes any size and chain gets DXT textures at the image's own size: the
// negotiation rounds DXT sizes up to whole blocks, which would resample the whole image by a
// row or two. The image is loaded unconverted at its size (the colour key applied), then
// encoded into a texture of that size with the filter, and the chain generated with the mip
// filter.
bool LoadDxtAtImageSize(IDirect3DDevice8* device, const std::vector<uint8_t>& bytes,
                        const ConvertJob& job, const ConvertOptions& options, Made* made,
                        Wanted* wanted, std::string* error) {
    Ref<IDirect3DTexture8> staging;
    HRESULT hr = TextureFromMemoryEx(device, bytes.data(), UINT(bytes.size()), OPTION_DEFAULT,
                                     OPTION_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     FILTER_NONE, FILTER_NONE, options.colorKey, &made->info,
                                     made->palette, staging.Out());
    if (FAILED(hr)) return Fail(hr, job.inputs[0], error);
    D3DSURFACE_DESC desc;
    staging->GetLevelDesc(0, &desc);
    UINT w = desc.Width, h = desc.Height, levels = options.mipLevels;
    D3DFORMAT format = options.format;
    hr = NegotiateTextureRequirements(device, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED);
    if (FAILED(hr)) return Fail(hr, "negotiation", error);
    const uint32_t full = FullChainLength(desc.Width, desc.Height);
    levels =
        options.mipLevels == OPTION_DEFAULT || options.mipLevels == 0 || options.mipLevels > full
            ? full
            : options.mipLevels;
    hr = device->CreateTexture(desc.Width, desc.Height, levels, 0, format, D3DPOOL_MANAGED,
                               made->texture.Out());
    if (FAILED(hr)) return Fail(hr, "texture", error);
    {
        Ref<IDirect3DSurface8> from, to;
        hr = staging->GetSurfaceLevel(0, from.Out());
        if (SUCCEEDED(hr)) hr = made->texture->GetSurfaceLevel(0, to.Out());
        if (SUCCEEDED(hr)) {
            hr = SurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr,
                                    options.filter, 0);
        }
        if (FAILED(hr)) return Fail(hr, job.inputs[0], error);
    }
    hr = GenerateMipLevels(made->texture.Get(), nullptr, 0, options.mipFilter);
    if (FAILED(hr)) return Fail(hr, "mip levels", error);
    *wanted = Wanted{desc.Width, desc.Height,
                     options.mipLevels == OPTION_DEFAULT ? 0 : options.mipLevels, options.format};
    return true;
}

// At a refined quality, a DXT texture for a device that takes any size and chain is made from
// one A8R8G8B8 load of the image: the texture at the image's size with the chain the options
// ask for, every level compressed from the A8R8G8B8 chain. These are the bytes that loading it
// as DXT and compressing every level again gives, without the first compression. False, with
// nothing made, for any other job or when a step fails (the general path then runs and reports).
bool LoadRefinedAtImageSize(IDirect3DDevice8* device, const std::vector<uint8_t>& bytes,
                            const ConvertOptions& options, Made* made, Wanted* wanted,
                            WorkSharing* sharing) {
    if (options.quality == DXT_QUALITY_FAST || !IsDxt(options.format) ||
        options.width != OPTION_DEFAULT || IsDdsCube(bytes) || !TakesAnyChain(device, false)) {
        return false;
    }
    ArgbLevels chain;
    Ref<IDirect3DTexture8> texture;
    ImageInfo info;
    HRESULT hr = TextureFromMemoryEx(device, bytes.data(), UINT(bytes.size()), OPTION_DEFAULT,
                                     OPTION_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     options.filter, options.mipFilter, options.colorKey, &info,
                                     made->palette, chain.top.Out());
    if (FAILED(hr)) return false;
    D3DSURFACE_DESC desc;
    chain.top->GetLevelDesc(0, &desc);
    if (desc.Format != D3DFMT_A8R8G8B8 || desc.Width != info.width || desc.Height != info.height) {
        return false;
    }
    UINT w = desc.Width, h = desc.Height, levels = options.mipLevels;
    D3DFORMAT format = options.format;
    hr = NegotiateTextureRequirements(device, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED);
    if (FAILED(hr) || !IsDxt(format)) return false;
    const uint32_t full = FullChainLength(desc.Width, desc.Height);
    levels =
        options.mipLevels == OPTION_DEFAULT || options.mipLevels == 0 || options.mipLevels > full
            ? full
            : options.mipLevels;
    if (FAILED(MakeLowerLevels(device, levels, options.mipFilter, &chain))) return false;
    hr = device->CreateTexture(desc.Width, desc.Height, levels, 0, format, D3DPOOL_MANAGED,
                               texture.Out());
    if (FAILED(hr)) return false;
    hr =
        CompressLevels([&](UINT level, IDirect3DSurface8** out) { return chain.Level(level, out); },
                       texture.Get(), options.quality, sharing);
    if (FAILED(hr)) return false;
    *made->texture.Out() = texture.Detach();
    made->info = info;
    *wanted = Wanted{desc.Width, desc.Height,
                     options.mipLevels == OPTION_DEFAULT ? 0 : options.mipLevels, options.format};
    return true;
}

bool LoadOne(IDirect3DDevice8* device, const std::vector<uint8_t>& bytes, const ConvertJob& job,
             const ConvertOptions& options, Made* made, Wanted* wanted, std::string* error) {
    const bool cube = IsDdsCube(bytes);
    HRESULT hr;
    if (cube) {
        hr = CubeTextureFromMemoryEx(device, bytes.data(), UINT(bytes.size()), options.width,
                                     options.mipLevels, 0, options.format, D3DPOOL_MANAGED,
                                     options.filter, options.mipFilter, options.colorKey,
                                     &made->info, made->palette, made->cube.Out());
    } else {
        hr = TextureFromMemoryEx(device, bytes.data(), UINT(bytes.size()), options.width,
                                 options.height, options.mipLevels, 0, options.format,
                                 D3DPOOL_MANAGED, options.filter, options.mipFilter,
                                 options.colorKey, &made->info, made->palette, made->texture.Out());
    }
    if (FAILED(hr)) return Fail(hr, job.inputs[0], error);
    if (!cube && options.width == OPTION_DEFAULT && TakesAnyChain(device, false)) {
        D3DSURFACE_DESC desc;
        made->texture->GetLevelDesc(0, &desc);
        if (IsDxt(desc.Format) &&
            (desc.Width != made->info.width || desc.Height != made->info.height)) {
            made->texture.Reset();
            return LoadDxtAtImageSize(device, bytes, job, options, made, wanted, error);
        }
    }
    uint32_t w = options.width != OPTION_DEFAULT ? options.width : made->info.width;
    uint32_t h = options.height != OPTION_DEFAULT  ? options.height
                 : options.width != OPTION_DEFAULT ? options.width
                                                   : made->info.height;
    if (cube) w = h = (options.width != OPTION_DEFAULT ? options.width : (w > h ? w : h));
    *wanted =
        Wanted{w, h, options.mipLevels == OPTION_DEFAULT ? 0 : options.mipLevels, options.format};
    return true;
}

bool ExportPng(IDirect3DDevice8* device, const Made& made, const ConvertJob& job,
               const ConvertOptions& options, std::string* error) {
    const UINT levels = made.Base()->GetLevelCount();
    if (options.level >= levels) {
        *error = "no level " + std::to_string(options.level) + " (the texture has " +
                 std::to_string(levels) + ")";
        return false;
    }
    const UINT faces = made.cube ? CUBE_FACES : 1;
    if (options.face >= faces) {
        *error = "no face " + std::to_string(options.face) + " (the texture has " +
                 std::to_string(faces) + ")";
        return false;
    }
    Ref<IDirect3DSurface8> source;
    HRESULT hr = made.texture ? made.texture->GetSurfaceLevel(options.level, source.Out())
                              : made.cube->GetCubeMapSurface(D3DCUBEMAP_FACES(options.face),
                                                             options.level, source.Out());
    if (FAILED(hr)) return Fail(hr, "level", error);
    D3DSURFACE_DESC desc;
    source->GetDesc(&desc);
    // Scratch memory holds any format whatever the device takes.
    Ref<IDirect3DTexture8> rgba;
    hr = device->CreateTexture(desc.Width, desc.Height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                               rgba.Out());
    if (FAILED(hr)) return Fail(hr, "export texture", error);
    Ref<IDirect3DSurface8> target;
    hr = rgba->GetSurfaceLevel(0, target.Out());
    if (FAILED(hr)) return Fail(hr, "export texture", error);
    hr = SurfaceFromSurface(target.Get(), nullptr, nullptr, source.Get(), made.palette, nullptr,
                            FILTER_NONE, 0);
    if (FAILED(hr)) return Fail(hr, "conversion to A8R8G8B8", error);
    D3DLOCKED_RECT locked;
    hr = target->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return Fail(hr, "export texture", error);
    const bool written = WritePngFile(job.output, static_cast<const uint32_t*>(locked.pBits),
                                      desc.Width, desc.Height, uint32_t(locked.Pitch), error);
    target->UnlockRect();
    if (!written) *error = job.output + ": " + *error;
    return written;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    HRESULT hr = S_OK;
    if (!file) {
        hr = errno == ENOENT    ? HRESULT(0x80070002u)
             : errno == ENOTDIR ? HRESULT(0x80070003u)
             : errno == EACCES  ? HRESULT(0x80070005u)
                                : E_FAIL;
        return Fail(hr, path, error);
    }
    bytes->clear();
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // A folder opens but does not read; an empty file has nothing to decode.
    if (failed || bytes->empty()) return Fail(HRESULT(0x800703EEu), path, error);
    return true;
}

bool Converter::Open(const DeviceProfile& profile, std::string* error) {
    device_ = profile;
    runtime_.Reset();
    *runtime_.Out() = soft::CreateRuntime(profile.profile);
    if (!runtime_) return Fail(E_OUTOFMEMORY, "runtime", error);
    D3DPRESENT_PARAMETERS p;
    std::memset(&p, 0, sizeof p);
    p.BackBufferWidth = 1;
    p.BackBufferHeight = 1;
    p.BackBufferFormat = profile.profile.displayMode.Format;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    const HRESULT hr =
        runtime_->CreateDevice(D3DADAPTER_DEFAULT, profile.profile.caps.DeviceType, nullptr,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device3d_.Out());
    if (FAILED(hr)) return Fail(hr, "device", error);
    return true;
}

bool Converter::Convert(const ConvertJob& job, const ConvertOptions& options, std::string* report,
                        std::string* error) {
    IDirect3DDevice8* device = device3d_.Get();
    Made made;
    Wanted wanted;
    std::vector<uint8_t> bytes;
    if (!options.cube) {
        if (!ReadWholeFile(job.inputs[0], &bytes, error)) return false;
        if (bytes.size() > 0xFFFFFFFFu) return Fail(E_OUTOFMEMORY, job.inputs[0], error);
    }
    const bool direct =
        !options.cube && LoadRefinedAtImageSize(device, bytes, options, &made, &wanted, sharing_);
    if (!direct) {
        const bool ok = options.cube
                            ? LoadCubeFromFaces(device, job, options, &made, &wanted, error)
                            : LoadOne(device, bytes, job, options, &made, &wanted, error);
        if (!ok) return false;
    }
    const bool cube = made.cube.Get() != nullptr;
    const uint32_t extendTo = direct ? 0 : ChainToExtendTo(device, made, cube, options);
    if (extendTo > 0) {
        const HRESULT hr = ExtendChain(device, options, &made, extendTo);
        if (FAILED(hr)) return Fail(hr, "mip levels", error);
    }
    if (!direct && options.quality != DXT_QUALITY_FAST && !cube) {
        const HRESULT hr = RecompressDxtLevels(device, bytes, options, &made, sharing_);
        if (FAILED(hr)) return Fail(hr, "refined compression", error);
    }
    *report = Report(device, made, cube, wanted);
    if (job.png) return ExportPng(device, made, job, options, error);
    const HRESULT hr = SaveTextureToDdsFileA(made.Base(), made.palette, job.output.c_str());
    if (FAILED(hr)) return Fail(hr, job.output, error);
    return true;
}
