// pixel/FormatTable.cpp
// The constant catalogue of the 29 known formats (in tie-breaking order, then the default row),
// the cost of storing one format's channels in another's, and the device-driven format choice.
#include "pixel/FormatTable.h"

// Columns: format, kind, bits per pixel, luminance, alpha, red (W), green (V), blue (U),
// canSubstitute, isCandidate.
const FormatInfo FormatTable[FORMAT_TABLE_ROWS + 1] = {
    {D3DFMT_R8G8B8, FORMAT_KIND_COLOR, 24, 0, 0, 8, 8, 8, 0, 1},
    {D3DFMT_A8R8G8B8, FORMAT_KIND_COLOR, 32, 0, 8, 8, 8, 8, 1, 1},
    {D3DFMT_X8R8G8B8, FORMAT_KIND_COLOR, 32, 0, 0, 8, 8, 8, 1, 1},
    {D3DFMT_R5G6B5, FORMAT_KIND_COLOR, 16, 0, 0, 5, 6, 5, 1, 1},
    {D3DFMT_X1R5G5B5, FORMAT_KIND_COLOR, 16, 0, 0, 5, 5, 5, 1, 1},
    {D3DFMT_A8P8, FORMAT_KIND_PALETTE, 16, 0, 8, 8, 8, 8, 1, 1},
    {D3DFMT_P8, FORMAT_KIND_PALETTE, 8, 0, 8, 8, 8, 8, 1, 1},
    {D3DFMT_A1R5G5B5, FORMAT_KIND_COLOR, 16, 0, 1, 5, 5, 5, 1, 1},
    {D3DFMT_A4R4G4B4, FORMAT_KIND_COLOR, 16, 0, 4, 4, 4, 4, 1, 1},
    {D3DFMT_R3G3B2, FORMAT_KIND_COLOR, 8, 0, 0, 3, 3, 2, 1, 1},
    {D3DFMT_A8, FORMAT_KIND_COLOR, 8, 0, 8, 0, 0, 0, 1, 1},
    {D3DFMT_A8R3G3B2, FORMAT_KIND_COLOR, 16, 0, 8, 3, 3, 2, 1, 1},
    {D3DFMT_X4R4G4B4, FORMAT_KIND_COLOR, 16, 0, 0, 4, 4, 4, 1, 1},
    {D3DFMT_L8, FORMAT_KIND_LUMINANCE, 8, 0, 0, 8, 8, 8, 1, 1},
    {D3DFMT_A8L8, FORMAT_KIND_LUMINANCE, 16, 0, 8, 8, 8, 8, 1, 1},
    {D3DFMT_A4L4, FORMAT_KIND_LUMINANCE, 8, 0, 4, 4, 4, 4, 1, 1},
    {D3DFMT_V8U8, FORMAT_KIND_BUMP, 16, 0, 0, 0, 8, 8, 1, 1},
    {D3DFMT_L6V5U5, FORMAT_KIND_BUMP, 16, 6, 0, 0, 5, 5, 1, 1},
    {D3DFMT_X8L8V8U8, FORMAT_KIND_BUMP, 32, 8, 0, 0, 8, 8, 1, 1},
    {D3DFMT_Q8W8V8U8, FORMAT_KIND_BUMP, 32, 0, 8, 8, 8, 8, 1, 1},
    {D3DFMT_V16U16, FORMAT_KIND_BUMP, 32, 0, 0, 0, 16, 16, 1, 1},
    {D3DFMT_W11V11U10, FORMAT_KIND_BUMP, 32, 0, 0, 11, 11, 10, 1, 1},
    {D3DFMT_UYVY, FORMAT_KIND_COLOR, 16, 0, 0, 8, 8, 8, 0, 1},
    {D3DFMT_YUY2, FORMAT_KIND_COLOR, 16, 0, 0, 8, 8, 8, 0, 1},
    {D3DFMT_DXT1, FORMAT_KIND_COLOR, 16, 0, 1, 5, 6, 5, 0, 1},
    {D3DFMT_DXT2, FORMAT_KIND_COLOR, 16, 0, 4, 5, 6, 5, 0, 1},
    {D3DFMT_DXT3, FORMAT_KIND_COLOR, 16, 0, 4, 5, 6, 5, 0, 1},
    {D3DFMT_DXT4, FORMAT_KIND_COLOR, 16, 0, 3, 5, 6, 5, 0, 1},
    {D3DFMT_DXT5, FORMAT_KIND_COLOR, 16, 0, 3, 5, 6, 5, 0, 1},
    // An unknown wanted format is matched as a 32-bit colour format with 8 bits of each channel.
    {D3DFMT_UNKNOWN, FORMAT_KIND_COLOR, 32, 0, 8, 8, 8, 8, 0, 0},
};

const FormatInfo* FindFormatInfo(D3DFORMAT format) {
    for (uint32_t i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        if (FormatTable[i].format == format) return &FormatTable[i];
    }
    return &FormatTable[FORMAT_TABLE_ROWS];
}

namespace {

// Lacking a channel outweighs lost precision, which outweighs an added channel, which outweighs
// added bits; with channels of at most 16 bits the four terms never carry into one another.
uint32_t ChannelCost(uint32_t wanted, uint32_t candidate) {
    if (wanted < candidate) return wanted == 0 ? 256u : candidate - wanted;
    if (wanted > candidate) return candidate == 0 ? 0x1000000u : (wanted - candidate) << 16;
    return 0;
}

}  // namespace

uint32_t ScoreFormatMatch(const FormatInfo* wanted, const FormatInfo* candidate) {
    if (candidate->canSubstitute == 0) return FORMAT_UNUSABLE;
    if (wanted->kind != candidate->kind) {
        // Palette and luminance data may move into colour formats; nothing else crosses kinds.
        const bool intoColor =
            candidate->kind == FORMAT_KIND_COLOR &&
            (wanted->kind == FORMAT_KIND_PALETTE || wanted->kind == FORMAT_KIND_LUMINANCE);
        if (!intoColor) return FORMAT_UNUSABLE;
    }
    uint32_t cost = 0;
    cost += ChannelCost(wanted->luminanceBits, candidate->luminanceBits);
    cost += ChannelCost(wanted->alphaBits, candidate->alphaBits);
    cost += ChannelCost(wanted->redBits, candidate->redBits);
    cost += ChannelCost(wanted->greenBits, candidate->greenBits);
    cost += ChannelCost(wanted->blueBits, candidate->blueBits);
    return cost;
}

// Walks the table in order, asking the device about every candidate row until the wanted format
// itself is accepted; among substitutes the lowest cost wins, then fewer bits per pixel, then the
// earlier row. A null direct3d accepts nothing.
D3DFORMAT FindBestFormat(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE deviceType,
                         D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
                         D3DFORMAT wanted) {
    if (!direct3d) return D3DFMT_UNKNOWN;
    const FormatInfo* wantedRow = FindFormatInfo(wanted);
    uint32_t bestCost = FORMAT_UNUSABLE;
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    const FormatInfo* bestRow = nullptr;
    for (uint32_t i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        const FormatInfo* row = &FormatTable[i];
        if (row->isCandidate == 0) continue;
        if (FAILED(direct3d->CheckDeviceFormat(adapter, deviceType, adapterFormat, usage,
                                               resourceType, row->format))) {
            continue;
        }
        if (row->format == wanted) return row->format;  // an exact match ends the walk at once
        if (row->canSubstitute == 0) continue;
        const uint32_t cost = ScoreFormatMatch(wantedRow, row);
        if (cost == FORMAT_UNUSABLE) continue;
        if (cost < bestCost || (cost == bestCost && row->bitsPerPixel < bestRow->bitsPerPixel)) {
            chosen = row->format;
            bestCost = cost;
            bestRow = row;
        }
    }
    return chosen;
}
