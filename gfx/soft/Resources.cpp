// gfx/soft/Resources.cpp
// The memory, levels and locks of the software runtime's textures; the texture and level objects
// themselves are gfx/common/Textures.h.
#include <new>

#include "gfx/soft/Objects.h"
#include "platform/Memory.h"

namespace soft {

TextureCore::~TextureCore() {
    if (device) {
        gfxcommon::LeaveDevice(this);
        NoteObjectDestroyed();
    }
}

HRESULT TextureCore::Initialise(Device* owner, D3DRESOURCETYPE resourceType, uint32_t width,
                                uint32_t height, uint32_t depth, uint32_t levelTotal,
                                uint32_t faces, DWORD usageMask, D3DFORMAT formatCode,
                                D3DPOOL poolCode) {
    // From here on the destructor gives back what this takes.
    gfxcommon::DescribeTexture(this, owner, resourceType, levelTotal, faces, usageMask, formatCode,
                               poolCode);
    NoteObjectCreated();
    storage = &STORABLE_FORMATS[FindStorableFormat(formatCode)];

    const uint32_t count = faces * levelTotal;
    std::unique_ptr<Level[]> made(new (std::nothrow) Level[count]);
    if (!made) return E_OUTOFMEMORY;
    uint64_t offset = 0;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levelTotal; ++level) {
            if (!gfxcommon::AppendLevelLayout(*storage, width, height, depth, level, &offset,
                                              &made[face * levelTotal + level].layout)) {
                return E_OUTOFMEMORY;
            }
        }
    }
    memory.reset(new (std::nothrow) uint8_t[size_t(offset)]);
    if (!memory) return E_OUTOFMEMORY;
    // Every byte is filled below, in address order: large pages spare a fault per small page.
    AdviseLargePages(memory.get(), size_t(offset));
    for (uint32_t i = 0; i < count; ++i) {
        made[i].bits = memory.get() + made[i].layout.offset;
        FillNewLevel(made[i].layout, made[i].bits);
    }
    levels = std::move(made);
    return D3D_OK;
}

HRESULT TextureCore::LockLevel(Level& level, const Region* region, DWORD flags, void** bits,
                               INT* pitch, INT* slicePitch) {
    // Default-pool memory belongs to the adapter: callers stage through system memory.
    if (pool == D3DPOOL_DEFAULT || level.locked) return D3DERR_INVALIDCALL;
    uint64_t offset = 0;
    if (region) {
        if (!gfxcommon::IsValidRegion(*storage, level.layout, *region)) return D3DERR_INVALIDCALL;
        offset = gfxcommon::RegionOffset(*storage, level.layout, *region);
    }
    level.locked = true;
    level.readOnly = (flags & D3DLOCK_READONLY) != 0 && AreLockChecksEnabled();
    if (level.readOnly) level.contentsHash = HashLevelContents(level.layout, level.bits);
    *bits = level.bits + offset;
    *pitch = INT(level.layout.pitch);
    if (slicePitch) *slicePitch = INT(level.layout.slicePitch);
    return D3D_OK;
}

HRESULT TextureCore::UnlockLevel(Level& level) {
    if (!level.locked) return D3DERR_INVALIDCALL;
    if (AreLockChecksEnabled() && !IsPaddingIntact(level.layout, level.bits)) {
        NoteMisuse();
        RestorePadding(level.layout, level.bits);
    }
    if (level.readOnly && HashLevelContents(level.layout, level.bits) != level.contentsHash) {
        NoteMisuse();
    }
    level.locked = false;
    level.readOnly = false;
    return D3D_OK;
}

}  // namespace soft
