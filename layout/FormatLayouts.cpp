// layout/FormatLayouts.cpp
// The list of every format's row and the lookup by format.
#include "layout/FormatLayouts.h"

const FormatLayout* const FormatLayouts[FORMAT_LAYOUT_ROWS] = {
    &LAYOUT_R8G8B8, &LAYOUT_A8R8G8B8,  &LAYOUT_X8R8G8B8, &LAYOUT_R5G6B5,   &LAYOUT_X1R5G5B5,
    &LAYOUT_A8P8,   &LAYOUT_P8,        &LAYOUT_A1R5G5B5, &LAYOUT_A4R4G4B4, &LAYOUT_R3G3B2,
    &LAYOUT_A8,     &LAYOUT_A8R3G3B2,  &LAYOUT_X4R4G4B4, &LAYOUT_L8,       &LAYOUT_A8L8,
    &LAYOUT_A4L4,   &LAYOUT_V8U8,      &LAYOUT_L6V5U5,   &LAYOUT_X8L8V8U8, &LAYOUT_Q8W8V8U8,
    &LAYOUT_V16U16, &LAYOUT_W11V11U10, &LAYOUT_UYVY,     &LAYOUT_YUY2,     &LAYOUT_DXT1,
    &LAYOUT_DXT2,   &LAYOUT_DXT3,      &LAYOUT_DXT4,     &LAYOUT_DXT5,
};

const FormatLayout& LayoutOf(D3DFORMAT format) {
    for (const FormatLayout* row : FormatLayouts) {
        if (row->format == format) return *row;
    }
    return LAYOUT_UNKNOWN;
}
