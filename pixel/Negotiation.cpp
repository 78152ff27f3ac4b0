// pixel/Negotiation.cpp
// NegotiateRequirements and its three fronts: defaults, device limits, powers of two, DXT block
// rounding, the level count and the format choice; and the three create-in-one-call operations.
#include "pixel/Negotiation.h"

#include "gfx/Ref.h"
#include "layout/FormatLayouts.h"
#include "pixel/FormatTable.h"
#include "pixel/PixelRegion.h"

namespace {

struct KindTraits {
    D3DRESOURCETYPE resourceType;
    DWORD pow2Cap;
    DWORD mipCap;
};

constexpr KindTraits KIND_TRAITS[3] = {
    {D3DRTYPE_TEXTURE, D3DPTEXTURECAPS_POW2, D3DPTEXTURECAPS_MIPMAP},
    {D3DRTYPE_CUBETEXTURE, D3DPTEXTURECAPS_CUBEMAP_POW2, D3DPTEXTURECAPS_MIPCUBEMAP},
    {D3DRTYPE_VOLUMETEXTURE, D3DPTEXTURECAPS_VOLUMEMAP_POW2, D3DPTEXTURECAPS_MIPVOLUMEMAP},
};

constexpr DWORD NEGOTIABLE_USAGE = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL;
constexpr uint32_t LARGEST_POWER_OF_TWO = 0x80000000u;
constexpr uint32_t LARGEST_BLOCK_MULTIPLE = 0xFFFFFFFCu;

bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The smallest power of two not below v (0 and 1 give 1); false when it does not fit 32 bits.
bool RaiseToPowerOfTwo(uint32_t* v) {
    if (*v > LARGEST_POWER_OF_TWO) return false;
    uint32_t p = 1;
    while (p < *v) p <<= 1;
    *v = p;
    return true;
}

// Rounds v up to a whole number of 4x4 blocks; false when that does not fit 32 bits.
bool RoundUpToBlocks(uint32_t* v) {
    if (*v > LARGEST_BLOCK_MULTIPLE) return false;
    *v = (*v + 3) & ~3u;
    return true;
}

uint32_t Log2(uint32_t powerOfTwo) {
    uint32_t n = 0;
    while (powerOfTwo > 1) {
        powerOfTwo >>= 1;
        ++n;
    }
    return n;
}

// Lowers *v to limit times other, the product taken in 64 bits so that a large limit cannot wrap
// into a small clamp.
void ClampToAspect(uint32_t* v, uint32_t limit, uint32_t other) {
    const uint64_t most = uint64_t(limit) * uint64_t(other);
    if (*v > most) *v = uint32_t(most);
}

}  // namespace

// Reads the in/out values, brings them to what the device accepts and writes them back on
// success only. Arguments are checked before the device is asked anything; the IDirect3D8 that
// GetDirect3D hands out is released on every path.
HRESULT NegotiateRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* depth,
                              UINT* mipLevels, DWORD usage, D3DFORMAT* format, D3DPOOL pool,
                              uint32_t kind) {
    if (!device) return D3DERR_INVALIDCALL;
    if (usage == USE_DEFAULT) usage = 0;
    if ((usage & ~NEGOTIABLE_USAGE) != 0) return D3DERR_INVALIDCALL;
    if (kind > TEXTURE_KIND_VOLUME) return D3DERR_INVALIDCALL;
    if (kind == TEXTURE_KIND_VOLUME && usage != 0) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) {
        return D3DERR_INVALIDCALL;
    }
    const KindTraits& traits = KIND_TRAITS[kind];

    // The results of the three queries are not consulted, so the records start zeroed; a device
    // that hands out no IDirect3D8 cannot be asked about formats at all.
    Ref<IDirect3D8> direct3d;
    const HRESULT got = device->GetDirect3D(direct3d.Out());
    D3DCAPS8 caps = {};
    device->GetDeviceCaps(&caps);
    D3DDISPLAYMODE mode = {};
    device->GetDisplayMode(&mode);
    if (!direct3d) return FAILED(got) ? got : D3DERR_NOTAVAILABLE;

    uint32_t w = width ? *width : USE_DEFAULT;
    uint32_t h = height ? *height : USE_DEFAULT;
    uint32_t d = depth ? *depth : USE_DEFAULT;

    if (w == USE_DEFAULT && h == USE_DEFAULT) {
        w = 256;
        h = 256;
    } else {
        if (w == USE_DEFAULT) w = h;
        if (h == USE_DEFAULT) h = w;
        if (w == 0) w = 1;
        if (h == 0) h = 1;
    }
    if (kind == TEXTURE_KIND_CUBE) {
        const uint32_t edge = w > h ? w : h;
        w = edge;
        h = edge;
    }
    if (d == USE_DEFAULT || d == 0) d = 1;

    if (kind == TEXTURE_KIND_VOLUME) {
        if (w > caps.MaxVolumeExtent) w = caps.MaxVolumeExtent;
        if (h > caps.MaxVolumeExtent) h = caps.MaxVolumeExtent;
        if (d > caps.MaxVolumeExtent) d = caps.MaxVolumeExtent;
    } else {
        if (w > caps.MaxTextureWidth) w = caps.MaxTextureWidth;
        if (h > caps.MaxTextureHeight) h = caps.MaxTextureHeight;
    }
    if (kind == TEXTURE_KIND_CUBE) {
        // A cube's faces are square: with unequal width and height limits the edge is the
        // smaller clamp, so it fits both and the level count below matches the reported edge.
        const uint32_t edge = w < h ? w : h;
        w = edge;
        h = edge;
    }
    if (kind == TEXTURE_KIND_TEXTURE) {
        const uint32_t aspect = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0
                                    ? 1u
                                    : uint32_t(caps.MaxTextureAspectRatio);
        if (aspect != 0) {
            ClampToAspect(&w, aspect, h);
            ClampToAspect(&h, aspect, w);
        }
    }

    // Powers of two after the limits, with no second clamp: a limit that is not itself a power
    // of two can be exceeded. A size with no 32-bit power of two above it is refused.
    if ((caps.TextureCaps & traits.pow2Cap) != 0) {
        if (!RaiseToPowerOfTwo(&w) || !RaiseToPowerOfTwo(&h) || !RaiseToPowerOfTwo(&d)) {
            return D3DERR_INVALIDCALL;
        }
    }

    const D3DFORMAT wanted = format ? *format : D3DFMT_UNKNOWN;
    if (format && LayoutOf(wanted).IsBlockCompressed()) {
        if (!RoundUpToBlocks(&w) || !RoundUpToBlocks(&h)) return D3DERR_INVALIDCALL;
    }

    uint32_t n = mipLevels ? *mipLevels : USE_DEFAULT;
    if ((caps.TextureCaps & traits.mipCap) != 0 && IsPowerOfTwo(w) && IsPowerOfTwo(h) &&
        IsPowerOfTwo(d)) {
        uint32_t longest = Log2(w) > Log2(h) ? Log2(w) : Log2(h);
        if (kind == TEXTURE_KIND_VOLUME && Log2(d) > longest) longest = Log2(d);
        const uint32_t full = longest + 1;
        if (n == 0 || n > full) n = full;
    } else {
        n = 1;
    }

    const D3DFORMAT chosen = FindBestFormat(direct3d.Get(), caps.AdapterOrdinal, caps.DeviceType,
                                            mode.Format, usage, traits.resourceType, wanted);
    direct3d.Reset();
    if (chosen == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;

    if (width) *width = w;
    if (height) *height = h;  // the cube form's one size pointer gets the height last
    if (depth) *depth = d;
    if (mipLevels) *mipLevels = n;
    if (format) *format = chosen;
    return S_OK;
}

HRESULT NegotiateTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height,
                                     UINT* mipLevels, DWORD usage, D3DFORMAT* format,
                                     D3DPOOL pool) {
    return NegotiateRequirements(device, width, height, nullptr, mipLevels, usage, format, pool,
                                 TEXTURE_KIND_TEXTURE);
}

HRESULT NegotiateCubeTextureRequirements(IDirect3DDevice8* device, UINT* size, UINT* mipLevels,
                                         DWORD usage, D3DFORMAT* format, D3DPOOL pool) {
    return NegotiateRequirements(device, size, size, nullptr, mipLevels, usage, format, pool,
                                 TEXTURE_KIND_CUBE);
}

HRESULT NegotiateVolumeTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height,
                                           UINT* depth, UINT* mipLevels, DWORD usage,
                                           D3DFORMAT* format, D3DPOOL pool) {
    return NegotiateRequirements(device, width, height, depth, mipLevels, usage, format, pool,
                                 TEXTURE_KIND_VOLUME);
}

// The create operations negotiate on their own copies and hand the device's object out only when
// the device made it, so the caller's pointer is untouched on every failure.
HRESULT CreateNegotiatedTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    if (usage == USE_DEFAULT) usage = 0;
    HRESULT hr =
        NegotiateTextureRequirements(device, &width, &height, &mipLevels, usage, &format, pool);
    if (FAILED(hr)) return hr;
    Ref<IDirect3DTexture8> created;
    hr = device->CreateTexture(width, height, mipLevels, usage, format, pool, created.Out());
    if (FAILED(hr)) return hr;
    if (!created) return E_FAIL;
    *texture = created.Detach();
    return S_OK;
}

HRESULT CreateNegotiatedCubeTexture(IDirect3DDevice8* device, UINT size, UINT mipLevels,
                                    DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture8** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    if (usage == USE_DEFAULT) usage = 0;
    HRESULT hr = NegotiateCubeTextureRequirements(device, &size, &mipLevels, usage, &format, pool);
    if (FAILED(hr)) return hr;
    Ref<IDirect3DCubeTexture8> created;
    hr = device->CreateCubeTexture(size, mipLevels, usage, format, pool, created.Out());
    if (FAILED(hr)) return hr;
    if (!created) return E_FAIL;
    *texture = created.Detach();
    return S_OK;
}

HRESULT CreateNegotiatedVolumeTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT depth,
                                      UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DVolumeTexture8** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    if (usage == USE_DEFAULT) usage = 0;
    HRESULT hr = NegotiateVolumeTextureRequirements(device, &width, &height, &depth, &mipLevels,
                                                    usage, &format, pool);
    if (FAILED(hr)) return hr;
    Ref<IDirect3DVolumeTexture8> created;
    hr = device->CreateVolumeTexture(width, height, depth, mipLevels, usage, format, pool,
                                     created.Out());
    if (FAILED(hr)) return hr;
    if (!created) return E_FAIL;
    *texture = created.Detach();
    return S_OK;
}
