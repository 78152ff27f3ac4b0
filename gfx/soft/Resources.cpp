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

HRESULT TextureCore::Initialise(uint32_t width, uint32_t height, uint32_t depth) {
    NoteObjectCreated();  // the destructor counts the texture out again
    uint64_t bytes;
    if (!LayOutLevels(width, height, depth, &bytes)) return E_OUTOFMEMORY;
    memory.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!memory) return E_OUTOFMEMORY;
    // Every byte is filled below, in address order: large pages spare a fault per small page.
    AdviseLargePages(memory.get(), size_t(bytes));
    PlaceLevels(memory.get());
    for (uint32_t i = 0; i < LevelTotal(); ++i) FillNewLevel(levels[i].layout, levels[i].bits);
    return D3D_OK;
}

HRESULT TextureCore::LockLevel(Level& level, const Region* region, DWORD flags, void** bits,
                               INT* pitch, INT* slicePitch) {
    // Default-pool memory belongs to the adapter: callers stage through system memory.
    if (pool == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    return LockLevelBits(level, region, bits, pitch, slicePitch, [flags](Level& locked) {
        locked.readOnly = (flags & D3DLOCK_READONLY) != 0 && AreLockChecksEnabled();
        if (locked.readOnly) locked.contentsHash = HashLevelContents(locked.layout, locked.bits);
    });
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
