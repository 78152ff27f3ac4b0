// texture/TextureFromSources.cpp
// The file and resource forms of texture and cube texture creation: each opens a MappedFile or a
// ResourceBlob, keeps it open while the in-memory core runs (the decoded image may point into
// it), and returns the open's failure without calling the core.
#include "pixel/PixelRegion.h"
#include "texture/CubeTextureFromFile.h"
#include "texture/MappedFile.h"
#include "texture/ResourceBlob.h"
#include "texture/TextureFromFile.h"

namespace {

// The file forms keep the mapping open while the core runs: the decoded image may point into it.
HRESULT TextureFromNamedFile(IDirect3DDevice8* device, const void* file, bool wide, UINT width,
                             UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                             D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                             ImageInfo* info, PALETTEENTRY* palette, IDirect3DTexture8** texture) {
    // The destructor releases the view, the mapping and the file handle, in that order, on both
    // returns below, so neither needs its own Close.
    MappedFile source;
    // The open comes before any check of device or texture, which the core makes. A call with both
    // a missing file and a null device therefore reports the missing file.
    const HRESULT hr = source.Open(file, wide);
    // An empty file stops here: Windows refuses to map zero bytes with ERROR_FILE_INVALID (1006),
    // which folds to 0x800703EE. info, palette and *texture are then as the caller left them.
    if (FAILED(hr)) return hr;
    // Open can report success with data still null, when a platform call fails but leaves the last
    // error at 0; the core answers that with D3DERR_INVALIDCALL.
    return TextureFromMemoryEx(device, source.data, source.size, width, height, mipLevels, usage,
                               format, pool, filter, mipFilter, colorKey, info, palette, texture);
}

// Takes the same steps as the file helper, over a ResourceBlob. The resource is not copied first:
// data points into the loaded module, which must not be unloaded before this returns. The finished
// texture holds its own pixels and no longer depends on the module.
HRESULT TextureFromNamedResource(IDirect3DDevice8* device, HMODULE module, const void* resource,
                                 bool wide, UINT width, UINT height, UINT mipLevels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                 D3DCOLOR colorKey, ImageInfo* info, PALETTEENTRY* palette,
                                 IDirect3DTexture8** texture) {
    ResourceBlob source;
    // wide picks FindResourceW or FindResourceA, and must match the type the caller's pointer had
    // before it became untyped.
    const HRESULT hr = source.Open(module, resource, wide);
    if (FAILED(hr)) return hr;
    // An RT_BITMAP resource begins at its bitmap info header, without the BITMAPFILEHEADER that
    // starts a .bmp file, so these bytes differ from those of the file the resource was built
    // from.
    return TextureFromMemoryEx(device, source.data, source.size, width, height, mipLevels, usage,
                               format, pool, filter, mipFilter, colorKey, info, palette, texture);
}

}  // namespace

// The false passed below is the only record that file was an LPCSTR, and it leads Open to
// CreateFileA.
HRESULT TextureFromFileExA(IDirect3DDevice8* device, LPCSTR file, UINT width, UINT height,
                           UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                           PALETTEENTRY* palette, IDirect3DTexture8** texture) {
    return TextureFromNamedFile(device, file, false, width, height, mipLevels, usage, format, pool,
                                filter, mipFilter, colorKey, info, palette, texture);
}

// With true, Open uses CreateFileW on the NT family. Elsewhere it first converts the name to the
// ANSI code page, where characters that page lacks cannot be kept.
HRESULT TextureFromFileExW(IDirect3DDevice8* device, LPCWSTR file, UINT width, UINT height,
                           UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                           PALETTEENTRY* palette, IDirect3DTexture8** texture) {
    return TextureFromNamedFile(device, file, true, width, height, mipLevels, usage, format, pool,
                                filter, mipFilter, colorKey, info, palette, texture);
}

HRESULT TextureFromFileA(IDirect3DDevice8* device, LPCSTR file, IDirect3DTexture8** texture) {
    // The three USE_DEFAULT values before usage 0 are width, height and mipLevels. The core
    // replaces the first two with the picture's size, so a 300x200 file asks for 300x200, which
    // negotiation with the device may still change. In D3DPOOL_MANAGED the runtime keeps a
    // system-memory copy, so the texture survives a device reset.
    return TextureFromFileExA(device, file, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0,
                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr,
                              nullptr, texture);
}

// These defaults have to stay equal to those of TextureFromFileA and TextureFromMemory, or the
// same picture would give different textures depending on how it was loaded.
HRESULT TextureFromFileW(IDirect3DDevice8* device, LPCWSTR file, IDirect3DTexture8** texture) {
    return TextureFromFileExW(device, file, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0,
                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr,
                              nullptr, texture);
}

// An integer identifier in resource goes through unchanged, since neither this function nor the
// helper reads the pointer.
HRESULT TextureFromResourceExA(IDirect3DDevice8* device, HMODULE module, LPCSTR resource,
                               UINT width, UINT height, UINT mipLevels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                               D3DCOLOR colorKey, ImageInfo* info, PALETTEENTRY* palette,
                               IDirect3DTexture8** texture) {
    return TextureFromNamedResource(device, module, resource, false, width, height, mipLevels,
                                    usage, format, pool, filter, mipFilter, colorKey, info, palette,
                                    texture);
}

HRESULT TextureFromResourceExW(IDirect3DDevice8* device, HMODULE module, LPCWSTR resource,
                               UINT width, UINT height, UINT mipLevels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                               D3DCOLOR colorKey, ImageInfo* info, PALETTEENTRY* palette,
                               IDirect3DTexture8** texture) {
    return TextureFromNamedResource(device, module, resource, true, width, height, mipLevels, usage,
                                    format, pool, filter, mipFilter, colorKey, info, palette,
                                    texture);
}

HRESULT TextureFromResourceA(IDirect3DDevice8* device, HMODULE module, LPCSTR resource,
                             IDirect3DTexture8** texture) {
    // The two null pointers stand for info and palette, so a caller who needs the image's
    // description or its colours has to use the full form.
    return TextureFromResourceExA(device, module, resource, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT,
                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0,
                                  nullptr, nullptr, texture);
}

HRESULT TextureFromResourceW(IDirect3DDevice8* device, HMODULE module, LPCWSTR resource,
                             IDirect3DTexture8** texture) {
    // Goes through the wide full form, so the name reaches FindResourceW without any conversion.
    return TextureFromResourceExW(device, module, resource, USE_DEFAULT, USE_DEFAULT, USE_DEFAULT,
                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0,
                                  nullptr, nullptr, texture);
}

namespace {

// The mapping stays open while the core runs: the decoded faces point into it.
HRESULT CubeTextureFromNamedFile(IDirect3DDevice8* device, const void* file, bool wide, UINT edge,
                                 UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                                 PALETTEENTRY* palette, IDirect3DCubeTexture8** cubeTexture) {
    MappedFile source;
    // As in the 2D file form, a failed open returns before the core sees the device or
    // cubeTexture, and *cubeTexture is not written.
    const HRESULT hr = source.Open(file, wide);
    if (FAILED(hr)) return hr;
    // A single edge takes the place of width and height, because the faces of a cube texture are
    // square.
    return CubeTextureFromMemoryEx(device, source.data, source.size, edge, mipLevels, usage, format,
                                   pool, filter, mipFilter, colorKey, info, palette, cubeTexture);
}

}  // namespace

HRESULT CubeTextureFromFileExA(IDirect3DDevice8* device, LPCSTR file, UINT edge, UINT mipLevels,
                               DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                               PALETTEENTRY* palette, IDirect3DCubeTexture8** cubeTexture) {
    return CubeTextureFromNamedFile(device, file, false, edge, mipLevels, usage, format, pool,
                                    filter, mipFilter, colorKey, info, palette, cubeTexture);
}

HRESULT CubeTextureFromFileExW(IDirect3DDevice8* device, LPCWSTR file, UINT edge, UINT mipLevels,
                               DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                               PALETTEENTRY* palette, IDirect3DCubeTexture8** cubeTexture) {
    return CubeTextureFromNamedFile(device, file, true, edge, mipLevels, usage, format, pool,
                                    filter, mipFilter, colorKey, info, palette, cubeTexture);
}

// Only two USE_DEFAULT values come before usage 0 here, edge and mipLevels, against three in the
// 2D short forms. These parameters are all plain integers, so swapping them would still compile.
HRESULT CubeTextureFromFileA(IDirect3DDevice8* device, LPCSTR file,
                             IDirect3DCubeTexture8** cubeTexture) {
    return CubeTextureFromFileExA(device, file, USE_DEFAULT, USE_DEFAULT, 0, D3DFMT_UNKNOWN,
                                  D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr, nullptr,
                                  cubeTexture);
}

// Keep the defaults in step with CubeTextureFromFileA; the two are meant to differ only in how the
// name is encoded.
HRESULT CubeTextureFromFileW(IDirect3DDevice8* device, LPCWSTR file,
                             IDirect3DCubeTexture8** cubeTexture) {
    return CubeTextureFromFileExW(device, file, USE_DEFAULT, USE_DEFAULT, 0, D3DFMT_UNKNOWN,
                                  D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr, nullptr,
                                  cubeTexture);
}
