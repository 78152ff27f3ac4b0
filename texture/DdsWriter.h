// texture/DdsWriter.h
// Textures, cube textures and volume textures saved as DDS files, every level and face, in the
// layout other DDS readers expect: DXT1 to DXT5, UYVY and YUY2 by four-character code, every
// other format the file can name by its bit masks and pixel-format flags, P8 with its palette.
#pragma once

#include "../gfx/D3D8.h"

// Writes the DDS file of texture into buffer. With a null buffer only *writtenBytes is set, to
// the size the file takes; otherwise bufferBytes must hold that size. The texture's levels must
// be lockable (not in the default pool). palette (256 entries) is required for P8 and ignored
// for every other format. D3DERR_INVALIDCALL for a format the file cannot name, a missing
// argument or a buffer too small; a failed lock's result otherwise. *writtenBytes is written on
// success only.
HRESULT SaveTextureToDdsMemory(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                               void* buffer, UINT bufferBytes, UINT* writtenBytes);

// Writes the DDS file of texture to the named file, which is replaced whole or left as it was
// (the bytes go to a temporary file in the same folder, renamed over the name once complete).
// Results as SaveTextureToDdsMemory, E_OUTOFMEMORY, and a failure to write folded like the
// file loaders' (HRESULT_FROM_WIN32 of the system's error).
HRESULT SaveTextureToDdsFileA(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                              LPCSTR file);
HRESULT SaveTextureToDdsFileW(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                              LPCWSTR file);
