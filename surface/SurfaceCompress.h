// surface/SurfaceCompress.h
// CompressSurface: fills a whole DXT1 to DXT5 surface from any source surface at a chosen
// quality. The source rectangle is converted (and resampled when its size differs) to 32-bit
// pixels at the destination's size, then compressed block by block.
#pragma once

#include <cstdint>

#include "../gfx/D3D8.h"

// The block encoders every other load uses.
constexpr DWORD DXT_QUALITY_FAST = 0;
// End points refined by least squares against the chosen indices, a few passes.
constexpr DWORD DXT_QUALITY_HIGH = 1;
// More passes, and small steps of the end points around the refined ones.
constexpr DWORD DXT_QUALITY_BEST = 2;

// destination: a DXT1 to DXT5 surface, written whole. source, sourcePalette, sourceRect (null:
// the whole source), filter and colorKey as for SurfaceFromSurface. D3DERR_INVALIDCALL for a
// null surface, a destination of another format, a bad rectangle or an unknown quality;
// E_OUTOFMEMORY when the working pixels cannot be allocated; the failure of a lock or of the
// conversion otherwise. The same source gives the same bytes on every processor.
HRESULT CompressSurface(IDirect3DSurface8* destination, IDirect3DSurface8* source,
                        const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                        D3DCOLOR colorKey, DWORD quality);

// Block rows firstBlockRow to firstBlockRow + blockRows - 1 (clipped to the picture) of a width x
// height A8R8G8B8 picture, rows pitch bytes apart, compressed at the quality into blocks, block
// rows blockPitch bytes apart, as CompressSurface compresses them. Bands of block rows are
// independent, so callers may compress them on several threads. Nothing allocates; a format that
// is not DXT or an unknown quality writes nothing.
void CompressBlockRows(const uint32_t* pixels, UINT width, UINT height, UINT pitch,
                       D3DFORMAT format, DWORD quality, uint8_t* blocks, UINT blockPitch,
                       UINT firstBlockRow, UINT blockRows);
