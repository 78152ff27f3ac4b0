// layout/FormatLayouts.cpp
// The list of every format's row and the lookup by format; a test holds the two together.
#include "layout/FormatLayouts.h"

// Holds the format rows in two shapes: an array of pointers for code that walks all of them, and a
// switch that turns one format code into its row. Both name the same 29 formats, and neither is
// derived from the other, so a new format needs an entry in the array and a case in the switch.
// The array hands out addresses of the same LAYOUT_ objects the switch returns by reference, so
// nothing is copied. LAYOUT_UNKNOWN is reachable only through the switch.
const FormatLayout* const FormatLayouts[FORMAT_LAYOUT_ROWS] = {
    &LAYOUT_R8G8B8, &LAYOUT_A8R8G8B8,  &LAYOUT_X8R8G8B8, &LAYOUT_R5G6B5,   &LAYOUT_X1R5G5B5,
    &LAYOUT_A8P8,   &LAYOUT_P8,        &LAYOUT_A1R5G5B5, &LAYOUT_A4R4G4B4, &LAYOUT_R3G3B2,
    &LAYOUT_A8,     &LAYOUT_A8R3G3B2,  &LAYOUT_X4R4G4B4, &LAYOUT_L8,       &LAYOUT_A8L8,
    &LAYOUT_A4L4,   &LAYOUT_V8U8,      &LAYOUT_L6V5U5,   &LAYOUT_X8L8V8U8, &LAYOUT_Q8W8V8U8,
    &LAYOUT_V16U16, &LAYOUT_W11V11U10, &LAYOUT_UYVY,     &LAYOUT_YUY2,     &LAYOUT_DXT1,
    &LAYOUT_DXT2,   &LAYOUT_DXT3,      &LAYOUT_DXT4,     &LAYOUT_DXT5,
};

// A switch rather than a walk of the list: the block codecs ask once per block.
const FormatLayout& LayoutOf(D3DFORMAT format) {
    // Adding a row to the array alone would leave its format falling through to the default here,
    // with no compile error to show it.
    switch (format) {
        case D3DFMT_R8G8B8:
            return LAYOUT_R8G8B8;
        case D3DFMT_A8R8G8B8:
            return LAYOUT_A8R8G8B8;
        case D3DFMT_X8R8G8B8:
            return LAYOUT_X8R8G8B8;
        case D3DFMT_R5G6B5:
            return LAYOUT_R5G6B5;
        case D3DFMT_X1R5G5B5:
            return LAYOUT_X1R5G5B5;
        case D3DFMT_A8P8:
            return LAYOUT_A8P8;
        case D3DFMT_P8:
            return LAYOUT_P8;
        case D3DFMT_A1R5G5B5:
            return LAYOUT_A1R5G5B5;
        case D3DFMT_A4R4G4B4:
            return LAYOUT_A4R4G4B4;
        case D3DFMT_R3G3B2:
            return LAYOUT_R3G3B2;
        case D3DFMT_A8:
            return LAYOUT_A8;
        case D3DFMT_A8R3G3B2:
            return LAYOUT_A8R3G3B2;
        case D3DFMT_X4R4G4B4:
            return LAYOUT_X4R4G4B4;
        case D3DFMT_L8:
            return LAYOUT_L8;
        case D3DFMT_A8L8:
            return LAYOUT_A8L8;
        case D3DFMT_A4L4:
            return LAYOUT_A4L4;
        case D3DFMT_V8U8:
            return LAYOUT_V8U8;
        case D3DFMT_L6V5U5:
            return LAYOUT_L6V5U5;
        case D3DFMT_X8L8V8U8:
            return LAYOUT_X8L8V8U8;
        case D3DFMT_Q8W8V8U8:
            return LAYOUT_Q8W8V8U8;
        case D3DFMT_V16U16:
            return LAYOUT_V16U16;
        case D3DFMT_W11V11U10:
            return LAYOUT_W11V11U10;
        case D3DFMT_UYVY:
            return LAYOUT_UYVY;
        case D3DFMT_YUY2:
            return LAYOUT_YUY2;
        // Each DXT code has a row of its own, so DXT2 and DXT3, or DXT4 and DXT5, can be told
        // apart by the row returned.
        case D3DFMT_DXT1:
            return LAYOUT_DXT1;
        case D3DFMT_DXT2:
            return LAYOUT_DXT2;
        case D3DFMT_DXT3:
            return LAYOUT_DXT3;
        case D3DFMT_DXT4:
            return LAYOUT_DXT4;
        case D3DFMT_DXT5:
            return LAYOUT_DXT5;
        default:
            // The lookup has no failure result: callers get a valid reference for every code and
            // must recognise the unknown row themselves. D3DFMT_A2B10G10R10 and D3DFMT_G16R16,
            // which a FormatSet can hold, also land here because they have no case.
            return LAYOUT_UNKNOWN;
    }
}
