// texture/SurfaceFromFile.cpp
// The file and resource forms of surface loading: open a MappedFile or ResourceBlob, hand its
// bytes to SurfaceFromEncodedMemory, and let the source go.
#include "texture/SurfaceFromFile.h"

#include "surface/SurfaceLoad.h"
#include "texture/MappedFile.h"
#include "texture/ResourceBlob.h"

namespace {

// Loads an image from a file or a bitmap resource into a surface the caller already has. Each
// public entry only fixes the wide flag and passes its arguments to one of two helpers, which open
// the source, return at once if that fails, and otherwise return whatever SurfaceFromEncodedMemory
// makes of the bytes. The source is a local object, so its destructor lets go of it on every
// return, after the load has finished. Nothing is kept between calls.
HRESULT SurfaceFromNamedFile(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                             const RECT* destinationRect, const void* file, bool wide,
                             const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                             ImageInfo* info) {
    MappedFile source;
    // The name travels as an untyped pointer, so wide alone tells Open whether to read it as
    // LPCSTR or LPCWSTR, and the two must agree. A null name comes back as D3DERR_INVALIDCALL.
    const HRESULT hr = source.Open(file, wide);
    // The destination has not been touched yet; a missing file, for one, ends here as 0x80070002,
    // the folded ERROR_FILE_NOT_FOUND.
    if (FAILED(hr)) return hr;
    return SurfaceFromEncodedMemory(destination, destinationPalette, destinationRect, source.data,
                                    source.size, sourceRect, filter, colorKey, info);
}

// Differs from the file helper in who owns the bytes: they are the module's own, so the module
// must stay loaded until the call returns.
HRESULT SurfaceFromNamedResource(IDirect3DSurface8* destination,
                                 const PALETTEENTRY* destinationPalette,
                                 const RECT* destinationRect, HMODULE module, const void* resource,
                                 bool wide, const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                                 ImageInfo* info) {
    ResourceBlob source;
    // Open looks only among RT_BITMAP resources, so an image stored under another type is not
    // found even when its name matches.
    const HRESULT hr = source.Open(module, resource, wide);
    if (FAILED(hr)) return hr;
    return SurfaceFromEncodedMemory(destination, destinationPalette, destinationRect, source.data,
                                    source.size, sourceRect, filter, colorKey, info);
}

}  // namespace

HRESULT SurfaceFromFileA(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                         const RECT* destinationRect, LPCSTR file, const RECT* sourceRect,
                         DWORD filter, D3DCOLOR colorKey, ImageInfo* info) {
    return SurfaceFromNamedFile(destination, destinationPalette, destinationRect, file, false,
                                sourceRect, filter, colorKey, info);
}

HRESULT SurfaceFromFileW(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                         const RECT* destinationRect, LPCWSTR file, const RECT* sourceRect,
                         DWORD filter, D3DCOLOR colorKey, ImageInfo* info) {
    return SurfaceFromNamedFile(destination, destinationPalette, destinationRect, file, true,
                                sourceRect, filter, colorKey, info);
}

// resource may be an integer identifier cast to a pointer, as MAKEINTRESOURCEA(101) gives, so it
// is passed on without being read as text here.
HRESULT SurfaceFromResourceA(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                             const RECT* destinationRect, HMODULE module, LPCSTR resource,
                             const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                             ImageInfo* info) {
    return SurfaceFromNamedResource(destination, destinationPalette, destinationRect, module,
                                    resource, false, sourceRect, filter, colorKey, info);
}

HRESULT SurfaceFromResourceW(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                             const RECT* destinationRect, HMODULE module, LPCWSTR resource,
                             const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                             ImageInfo* info) {
    return SurfaceFromNamedResource(destination, destinationPalette, destinationRect, module,
                                    resource, true, sourceRect, filter, colorKey, info);
}
