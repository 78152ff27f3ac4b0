// gfx/soft/Profile.cpp
// Format sets and the adapter profiles the runtime starts from.
#include <cstring>
#include <initializer_list>

#include "gfx/soft/Objects.h"
#include "gfx/soft/SoftRuntime.h"
#include "gfx/soft/Storage.h"

namespace soft {

// A format's bit number is its index from FindStorableFormat. A format that lookup doesn't know
// gives a negative index and leaves the set as it was, with no error to the caller.
void FormatSet::Add(D3DFORMAT format) {
    const int32_t index = FindStorableFormat(format);
    if (index >= 0) bits |= uint64_t(1) << index;
}

void FormatSet::Remove(D3DFORMAT format) {
    const int32_t index = FindStorableFormat(format);
    if (index >= 0) bits &= ~(uint64_t(1) << index);
}

// An unknown format is answered with false before the shift is reached, since shifting by a
// negative index is undefined.
bool FormatSet::Contains(D3DFORMAT format) const {
    const int32_t index = FindStorableFormat(format);
    return index >= 0 && (bits >> index & 1) != 0;
}

FormatSet FormatSet::Every() {
    FormatSet set;
    // Going through Add keeps the bit numbering in one place: the lookup Contains uses later also
    // chose the bit here.
    for (const StorageUnit& layout : STORABLE_FORMATS) set.Add(layout.format);
    return set;
}

namespace {

// The formats the rasteriser samples.
constexpr D3DFORMAT SAMPLED_FORMATS[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                         D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};

}  // namespace

// The whole mask is compared, not single bits, so render target and depth stencil together are
// refused, as is either one with a further flag. On false *kind is left unwritten, so callers test
// the result before they use it.
bool UsageKindOf(DWORD usage, UsageKind* kind) {
    switch (usage) {
        case 0:
            *kind = USAGE_KIND_NONE;
            return true;
        case D3DUSAGE_RENDERTARGET:
            *kind = USAGE_KIND_RENDERTARGET;
            return true;
        case D3DUSAGE_DEPTHSTENCIL:
            *kind = USAGE_KIND_DEPTHSTENCIL;
            return true;
        default:
            return false;
    }
}

// The range test and the usage lookup both come before the indexing: the first keeps kind inside
// the table, the second is what gives u a value. A pair that fails either test changes nothing.
void Profile::Accept(ResourceKind kind, DWORD usage, D3DFORMAT format) {
    UsageKind u;
    if (kind < KIND_COUNT && UsageKindOf(usage, &u)) accepted[kind][u].Add(format);
}

void Profile::Refuse(ResourceKind kind, DWORD usage, D3DFORMAT format) {
    UsageKind u;
    if (kind < KIND_COUNT && UsageKindOf(usage, &u)) accepted[kind][u].Remove(format);
}

Profile DefaultProfile() {
    Profile p;
    // Capabilities not set below stay 0, which reports them as absent.
    std::memset(&p.caps, 0, sizeof p.caps);
    p.caps.DeviceType = D3DDEVTYPE_HAL;
    p.caps.AdapterOrdinal = D3DADAPTER_DEFAULT;
    p.caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 |
                         D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                         D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2 |
                         D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP |
                         D3DPTEXTURECAPS_VOLUMEMAP_POW2;
    p.caps.MaxTextureWidth = 4096;
    p.caps.MaxTextureHeight = 4096;
    p.caps.MaxVolumeExtent = 512;
    p.caps.MaxTextureAspectRatio = 0;  // no limit
    p.caps.MaxSimultaneousTextures = 1;
    for (uint32_t kind = 0; kind < KIND_COUNT; ++kind) {
        for (D3DFORMAT format : SAMPLED_FORMATS) p.Accept(ResourceKind(kind), 0, format);
    }
    // Kinds not listed here have an empty render target set, and no kind accepts a depth stencil
    // format.
    for (ResourceKind kind : {KIND_TEXTURE, KIND_CUBE}) {
        p.Accept(kind, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8);
        p.Accept(kind, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5);
    }
    p.useDesktopMode = true;
    // Stands in for the display when there is no desktop mode to take; CreateHeadlessDevice clears
    // useDesktopMode and so relies on this mode alone.
    p.displayMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    return p;
}

Profile AllFormatsProfile() {
    Profile p = DefaultProfile();
    for (uint32_t kind = 0; kind < KIND_COUNT; ++kind) {
        // Only the sets for usage 0 are widened; render targets keep the two formats of the
        // default profile. Formats outside the sampled six can be stored but are drawn as opaque
        // white, see SampleTexel.
        p.accepted[kind][USAGE_KIND_NONE] = FormatSet::Every();
    }
    return p;
}

}  // namespace soft
