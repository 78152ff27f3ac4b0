// pixel/FormatTable.h
// The catalogue of the 29 known pixel formats, the cost of storing one format in another, and
// the choice of the best format a device accepts.
#pragma once

#include "gfx/D3D8.h"

constexpr uint32_t FORMAT_KIND_COLOR = 0;
constexpr uint32_t FORMAT_KIND_PALETTE = 1;
constexpr uint32_t FORMAT_KIND_LUMINANCE = 2;
constexpr uint32_t FORMAT_KIND_BUMP = 3;
constexpr uint32_t FORMAT_UNUSABLE = 0xFFFFFFFFu;

struct FormatInfo {
    uint32_t format;
    uint32_t kind;
    uint32_t bitsPerPixel;
    uint32_t luminanceBits;
    uint32_t alphaBits;
    uint32_t redBits;
    uint32_t greenBits;
    uint32_t blueBits;
    uint32_t canSubstitute;
    uint32_t isCandidate;
};

constexpr uint32_t FORMAT_TABLE_ROWS = 29;
// The 29 rows in tie-breaking order, then the default row.
extern const FormatInfo FormatTable[FORMAT_TABLE_ROWS + 1];

// The first row for format, or the default row; never null.
const FormatInfo* FindFormatInfo(D3DFORMAT format);
uint32_t ScoreFormatMatch(const FormatInfo* wanted, const FormatInfo* candidate);
// D3DFMT_UNKNOWN when the device accepts no table format for the resource.
D3DFORMAT FindBestFormat(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE deviceType,
                         D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
                         D3DFORMAT wanted);
