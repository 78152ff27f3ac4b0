// pixel/Negotiation.cpp
// NegotiateRequirements and its three fronts: defaults, device limits, powers of two, DXT block
// rounding, the level count and the format choice; and the three create-in-one-call operations.
#include "pixel/Negotiation.h"

#include "gfx/Ref.h"
#include "layout/FormatLayouts.h"
#include "pixel/FormatTable.h"
#include "pixel/PixelRegion.h"

namespace {

// What separates the three kinds of texture in negotiation.
struct KindTraits {
    D3DRESOURCETYPE resourceType;
    DWORD pow2Cap;
    DWORD mipCap;
    bool takesUsage;     // render-target and depth-stencil usage can be asked for
    bool squareFaces;    // one edge for width and height
    bool volumeLimits;   // every side clamped to the volume extent; the depth counts for levels
    bool aspectLimited;  // the device's aspect ratio and square-only caps apply
};

// Columns as KindTraits: type, caps; takes usage, square faces, volume limits, aspect limited.
constexpr KindTraits KIND_TRAITS[3] = {
    {D3DRTYPE_TEXTURE, D3DPTEXTURECAPS_POW2, D3DPTEXTURECAPS_MIPMAP, true, false, false, true},
    {D3DRTYPE_CUBETEXTURE, D3DPTEXTURECAPS_CUBEMAP_POW2, D3DPTEXTURECAPS_MIPCUBEMAP, true, true,
     false, false},
    {D3DRTYPE_VOLUMETEXTURE, D3DPTEXTURECAPS_VOLUMEMAP_POW2, D3DPTEXTURECAPS_MIPVOLUMEMAP, false,
     false, true, false},
};

constexpr DWORD NEGOTIABLE_USAGE = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL;
constexpr uint32_t LARGEST_POWER_OF_TWO = 0x80000000u;
constexpr uint32_t LARGEST_BLOCK_MULTIPLE = 0xFFFFFFFCu;
constexpr uint32_t DEFAULT_EDGE = 256;

// The sizes while they are negotiated; written to the caller only at the end.
struct Extent {
    uint32_t w, h, d;
};

// What the device is asked before anything is decided. The records start zeroed because the
// results of the caps and display-mode queries are not consulted.
struct DeviceFacts {
    Ref<IDirect3D8> direct3d;
    D3DCAPS8 caps = {};
    D3DDISPLAYMODE mode = {};
};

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

uint32_t Lower(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

uint32_t Higher(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

// usage has had its default applied. Checks in this order, so that each bad argument meets the
// same refusal whatever else is wrong.
bool AreArgumentsValid(DWORD usage, uint32_t kind, D3DPOOL pool) {
    if ((usage & ~NEGOTIABLE_USAGE) != 0) return false;
    if (kind > TEXTURE_KIND_VOLUME) return false;
    if (!KIND_TRAITS[kind].takesUsage && usage != 0) return false;
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM;
}

// Asks the three queries, all of them even when the first fails; a device that hands out no
// IDirect3D8 cannot be asked about formats at all.
HRESULT AskDevice(IDirect3DDevice8* device, DeviceFacts* facts) {
    const HRESULT got = device->GetDirect3D(facts->direct3d.Out());
    device->GetDeviceCaps(&facts->caps);
    device->GetDisplayMode(&facts->mode);
    if (!facts->direct3d) return FAILED(got) ? got : D3DERR_NOTAVAILABLE;
    return S_OK;
}

// The sizes asked for, with their defaults: neither side given is 256 x 256, one side given
// stands for both, 0 counts as 1, and a missing or 0 depth is 1. Square faces take the longer
// side.
Extent RequestedExtent(const UINT* width, const UINT* height, const UINT* depth,
                       const KindTraits& traits) {
    Extent e = {width ? *width : USE_DEFAULT, height ? *height : USE_DEFAULT,
                depth ? *depth : USE_DEFAULT};
    if (e.w == USE_DEFAULT && e.h == USE_DEFAULT) {
        e.w = DEFAULT_EDGE;
        e.h = DEFAULT_EDGE;
    } else {
        if (e.w == USE_DEFAULT) e.w = e.h;
        if (e.h == USE_DEFAULT) e.h = e.w;
        if (e.w == 0) e.w = 1;
        if (e.h == 0) e.h = 1;
    }
    if (traits.squareFaces) e.w = e.h = Higher(e.w, e.h);
    if (e.d == USE_DEFAULT || e.d == 0) e.d = 1;
    return e;
}

// The device's size limits, then its aspect ratio limit (1 when it takes square textures only,
// none when it states 0).
void ClampToDeviceLimits(Extent* e, const D3DCAPS8& caps, const KindTraits& traits) {
    if (traits.volumeLimits) {
        e->w = Lower(e->w, caps.MaxVolumeExtent);
        e->h = Lower(e->h, caps.MaxVolumeExtent);
        e->d = Lower(e->d, caps.MaxVolumeExtent);
    } else {
        e->w = Lower(e->w, caps.MaxTextureWidth);
        e->h = Lower(e->h, caps.MaxTextureHeight);
    }
    // A cube's faces are square: with unequal width and height limits the edge is the smaller
    // clamp, so it fits both and the level count matches the reported edge.
    if (traits.squareFaces) e->w = e->h = Lower(e->w, e->h);
    if (!traits.aspectLimited) return;
    const uint32_t aspect = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0
                                ? 1u
                                : uint32_t(caps.MaxTextureAspectRatio);
    if (aspect != 0) {
        ClampToAspect(&e->w, aspect, e->h);
        ClampToAspect(&e->h, aspect, e->w);
    }
}

// Powers of two after the limits, with no second clamp: a limit that is not itself a power of
// two can be exceeded. False for a size with no 32-bit power of two above it.
bool RaiseWhereDeviceNeedsPowersOfTwo(Extent* e, const D3DCAPS8& caps, const KindTraits& traits) {
    if ((caps.TextureCaps & traits.pow2Cap) == 0) return true;
    return RaiseToPowerOfTwo(&e->w) && RaiseToPowerOfTwo(&e->h) && RaiseToPowerOfTwo(&e->d);
}

// A full chain down to 1 x 1 when the device mipmaps the kind and every side is a power of two,
// the request capped to it (0 asks for all); otherwise a single level.
uint32_t NegotiatedLevelCount(const Extent& e, uint32_t requested, const D3DCAPS8& caps,
                              const KindTraits& traits) {
    if ((caps.TextureCaps & traits.mipCap) == 0 || !IsPowerOfTwo(e.w) || !IsPowerOfTwo(e.h) ||
        !IsPowerOfTwo(e.d)) {
        return 1;
    }
    uint32_t longest = Higher(Log2(e.w), Log2(e.h));
    if (traits.volumeLimits) longest = Higher(longest, Log2(e.d));
    const uint32_t full = longest + 1;
    return requested == 0 || requested > full ? full : requested;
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
    if (!AreArgumentsValid(usage, kind, pool)) return D3DERR_INVALIDCALL;
    const KindTraits& traits = KIND_TRAITS[kind];

    DeviceFacts facts;
    const HRESULT asked = AskDevice(device, &facts);
    if (FAILED(asked)) return asked;

    Extent e = RequestedExtent(width, height, depth, traits);
    ClampToDeviceLimits(&e, facts.caps, traits);
    if (!RaiseWhereDeviceNeedsPowersOfTwo(&e, facts.caps, traits)) return D3DERR_INVALIDCALL;
    const D3DFORMAT wanted = format ? *format : D3DFMT_UNKNOWN;
    if (format && LayoutOf(wanted).IsBlockCompressed()) {
        if (!RoundUpToBlocks(&e.w) || !RoundUpToBlocks(&e.h)) return D3DERR_INVALIDCALL;
    }
    const uint32_t n =
        NegotiatedLevelCount(e, mipLevels ? *mipLevels : USE_DEFAULT, facts.caps, traits);

    const D3DFORMAT chosen =
        FindBestFormat(facts.direct3d.Get(), facts.caps.AdapterOrdinal, facts.caps.DeviceType,
                       facts.mode.Format, usage, traits.resourceType, wanted);
    facts.direct3d.Reset();
    if (chosen == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;

    if (width) *width = e.w;
    if (height) *height = e.h;  // the cube form's one size pointer gets the height last
    if (depth) *depth = e.d;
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
