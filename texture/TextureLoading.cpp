// texture/TextureLoading.cpp
// The choices texture creation makes from a decoded image before it asks the device anything:
// format, default filters, generate, the working palette with its colour key, the palette out.
#include "texture/TextureLoading.h"

#include <cstring>

#include "pixel/FilterWord.h"
#include "pixel/FormatTable.h"

namespace {

// The format a texture takes from its image when the caller leaves it open: 24-bit colour gains
// a padding byte, and a colour key asks for an alpha channel to hold the transparent pixels.
D3DFORMAT FormatFromImage(D3DFORMAT imageFormat, bool keyed) {
    switch (imageFormat) {
        case D3DFMT_R8G8B8:
            return keyed ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
            return keyed ? D3DFMT_A8R8G8B8 : imageFormat;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_R3G3B2:
        case D3DFMT_X4R4G4B4:
            return keyed ? D3DFMT_A1R5G5B5 : imageFormat;
        case D3DFMT_L8:
            return keyed ? D3DFMT_A8L8 : imageFormat;
        default:
            return imageFormat;
    }
}

bool HasTranslucentEntry(const uint8_t* palette) {
    for (uint32_t i = 0; i < PALETTE_ENTRIES; ++i) {
        if (palette[i * 4 + 3] != 0xFF) return true;
    }
    return false;
}

}  // namespace

UINT CountFaces(const DecodedImage& head) {
    UINT count = 1;
    for (const DecodedImage* node = head.nextFace; node; node = node->nextFace) ++count;
    return count;
}

void PlanTextureLoad(const DecodedImage& image, D3DFORMAT format, DWORD filter, DWORD mipFilter,
                     D3DCOLOR colorKey, PALETTEENTRY* paletteOut, TextureLoadPlan* plan) {
    if (format == D3DFMT_UNKNOWN) format = FormatFromImage(image.format, colorKey != 0);

    // Defaults follow the kind of the image's format, not of the texture's.
    if (filter == USE_DEFAULT) filter = DefaultFilter(image.format);
    if (mipFilter == USE_DEFAULT) mipFilter = DefaultMipFilter(image.format);
    // Types are read as the conversion engine reads them. A word with any of bits 8 to 15 set
    // names no filter and is refused wherever a level is made with it, generated or resampled,
    // so the choice between the two cannot change a result.
    const DWORD filterType = FilterType(filter);
    const DWORD mipFilterType = FilterType(mipFilter);
    plan->generate =
        filterType == FILTER_NONE || mipFilterType == FILTER_POINT || mipFilterType == FILTER_BOX;

    if (image.palette) {
        std::memcpy(plan->palette, image.palette, sizeof plan->palette);
        const uint8_t keyRed = uint8_t(colorKey >> 16);
        const uint8_t keyGreen = uint8_t(colorKey >> 8);
        const uint8_t keyBlue = uint8_t(colorKey);
        const uint8_t keyAlpha = uint8_t(colorKey >> 24);
        for (PALETTEENTRY& entry : plan->palette) {
            if (entry.peRed == keyRed && entry.peGreen == keyGreen && entry.peBlue == keyBlue &&
                entry.peFlags == keyAlpha) {
                entry = {0, 0, 0, 0};
            }
        }
        colorKey = 0;  // applied through the palette
    } else {
        std::memset(plan->palette, 0xFF, sizeof plan->palette);
    }

    if (paletteOut) {
        std::memcpy(paletteOut, plan->palette, sizeof plan->palette);
    } else if (format == D3DFMT_A8P8) {
        format = D3DFMT_A8R8G8B8;
    } else if (format == D3DFMT_P8) {
        if (image.palette) {
            format = HasTranslucentEntry(image.palette) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        } else {
            // P8 asked for an image without a palette, with no palette handed back: a P8
            // texture would map every pixel to the opaque-white table, so an RGB format is
            // taken instead, with alpha when the image carries alpha or a key is in force.
            const bool needsAlpha = FindFormatInfo(image.format)->alphaBits != 0 || colorKey != 0;
            format = needsAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        }
    }

    plan->format = format;
    plan->filter = filter;
    plan->mipFilter = mipFilter;
    plan->colorKey = colorKey;
}

HRESULT LoadNodeIntoSurface(IDirect3DSurface8* surface, const PALETTEENTRY* destinationPalette,
                            const DecodedImage& node, const TextureLoadPlan& plan, DWORD filter) {
    return SurfaceFromMemory(surface, destinationPalette, nullptr, node.pixels, node.format,
                             node.pitch, plan.palette, &node.rect, filter, plan.colorKey);
}
