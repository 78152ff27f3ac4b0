// gfx/common/Checks.cpp
#include "gfx/common/Checks.h"

namespace gfxcommon {

// The kind is written only on success; the default case leaves *kind untouched, so a caller must
// test the result before reading it.
bool ResourceKindOf(D3DRESOURCETYPE type, uint32_t* kind) {
    switch (type) {
        case D3DRTYPE_SURFACE:
        case D3DRTYPE_TEXTURE:
            *kind = 0;
            return true;
        case D3DRTYPE_CUBETEXTURE:
            *kind = 1;
            return true;
        case D3DRTYPE_VOLUME:
        case D3DRTYPE_VOLUMETEXTURE:
            *kind = 2;
            return true;
        default:
            return false;
    }
}

bool FitsTextureLimits(const D3DCAPS8& caps, uint32_t kind, uint32_t width, uint32_t height,
                       uint32_t depth, const uint32_t* cubeEdgeLimit) {
    if (width == 0 || height == 0 || depth == 0) return false;
    if (kind == 2) {
        return width <= caps.MaxVolumeExtent && height <= caps.MaxVolumeExtent &&
               depth <= caps.MaxVolumeExtent;
    }
    // Only width is compared, since CreateCubeTexture passes its edge length as both width and
    // height. A cube with a null limit falls through to the ordinary texture caps.
    if (kind == 1 && cubeEdgeLimit) return width <= *cubeEdgeLimit;
    return width <= caps.MaxTextureWidth && height <= caps.MaxTextureHeight;
}

bool IsValidFormatQuery(UINT adapter, D3DFORMAT adapterFormat, DWORD usage) {
    const bool shown = adapterFormat == D3DFMT_X8R8G8B8 || adapterFormat == D3DFMT_R5G6B5 ||
                       adapterFormat == D3DFMT_X1R5G5B5;
    if (adapter != D3DADAPTER_DEFAULT || !shown) return false;
    // Masking out the two permitted flags leaves zero only if no other usage bit was set.
    return (usage & ~DWORD(D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0;
}

bool IsValidDeviceRequest(UINT adapter, const D3DPRESENT_PARAMETERS* parameters,
                          IDirect3DDevice8** device, DWORD behaviorFlags) {
    if (adapter != D3DADAPTER_DEFAULT || !parameters || !device) return false;
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // Subtracting one and masking clears the lowest set bit, so one flag leaves zero. Software
    // with hardware is 0x60, and 0x60 & 0x5F leaves 0x40, which is refused. No flag at all would
    // also leave zero, hence the first test.
    return processing != 0 && (processing & (processing - 1)) == 0;
}

}  // namespace gfxcommon
