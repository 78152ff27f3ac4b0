// gfx/soft/Resources.cpp
// Textures, cube textures and volume textures with their level surfaces and volumes: memory,
// descriptions, level references and locks.
#include <new>

#include "gfx/soft/Objects.h"
#include "platform/Memory.h"

namespace soft {

namespace {

// Levels beyond this many bytes in one resource are refused rather than allocated.
constexpr uint64_t MAX_RESOURCE_BYTES = uint64_t(1) << 30;

}  // namespace

TextureCore::~TextureCore() {
    if (device) {
        device->ForgetTexture(this);
        device->Release();
        NoteObjectDestroyed();
    }
}

HRESULT TextureCore::Initialise(Device* owner, D3DRESOURCETYPE resourceType, uint32_t width,
                                uint32_t height, uint32_t depth, uint32_t levelTotal,
                                uint32_t faces, DWORD usageMask, D3DFORMAT formatCode,
                                D3DPOOL poolCode) {
    // From here on the destructor gives back what this takes.
    device = owner;
    device->AddRef();
    NoteObjectCreated();
    type = resourceType;
    pool = poolCode;
    usage = usageMask;
    format = formatCode;
    storage = &STORABLE_FORMATS[FindStorableFormat(formatCode)];
    levelCount = levelTotal;
    faceCount = faces;

    const uint32_t count = faces * levelTotal;
    std::unique_ptr<Level[]> made(new (std::nothrow) Level[count]);
    if (!made) return E_OUTOFMEMORY;
    uint64_t offset = 0;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levelTotal; ++level) {
            LevelLayout& layout = made[face * levelTotal + level].layout;
            if (!ComputeLevelLayout(*storage, LevelSize(width, level), LevelSize(height, level),
                                    LevelSize(depth, level), offset, &layout)) {
                return E_OUTOFMEMORY;
            }
            offset += layout.bytes;
            if (offset > MAX_RESOURCE_BYTES) return E_OUTOFMEMORY;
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
        if (!IsValidRegion(*storage, level.layout, *region)) return D3DERR_INVALIDCALL;
        offset = RegionOffset(*storage, level.layout, *region);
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

bool TextureCore::IsAnyLevelLocked() const {
    for (uint32_t i = 0; i < faceCount * levelCount; ++i) {
        if (levels[i].locked) return true;
    }
    return false;
}

void TextureCore::FillSurfaceDesc(const Level& level, D3DSURFACE_DESC* desc) const {
    desc->Format = format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = uint32_t(level.layout.bytes);
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = level.layout.width;
    desc->Height = level.layout.height;
}

void TextureCore::FillVolumeDesc(const Level& level, D3DVOLUME_DESC* desc) const {
    desc->Format = format;
    desc->Type = D3DRTYPE_VOLUME;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = uint32_t(level.layout.bytes);
    desc->Width = level.layout.width;
    desc->Height = level.layout.height;
    desc->Depth = level.layout.depth;
}

HRESULT LockSurfaceLevel(TextureCore* core, Level* level, D3DLOCKED_RECT* locked, const RECT* rect,
                         DWORD flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    Region region;
    if (rect && !RegionOfRect(*rect, &region)) return D3DERR_INVALIDCALL;
    void* bits;
    INT pitch;
    const HRESULT hr =
        core->LockLevel(*level, rect ? &region : nullptr, flags, &bits, &pitch, nullptr);
    if (FAILED(hr)) return hr;
    locked->pBits = bits;
    locked->Pitch = pitch;
    return D3D_OK;
}

// Level surfaces and volumes: a first reference takes one on the texture, the last gives it back.

void LevelSurface::Attach(IUnknown8* owner, TextureCore* texture, Level* storage) {
    container = owner;
    core = texture;
    level = storage;
}

ULONG LevelSurface::AddRef() {
    if (refs++ == 0) container->AddRef();
    return refs;
}

ULONG LevelSurface::Release() {
    if (refs == 0) {
        NoteMisuse();
        return 0;
    }
    const ULONG left = --refs;
    if (left == 0) container->Release();  // may destroy this surface with its texture
    return left;
}

HRESULT LevelSurface::GetDevice(IDirect3DDevice8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    core->device->AddRef();
    *out = core->device;
    return D3D_OK;
}

HRESULT LevelSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    core->FillSurfaceDesc(*level, desc);
    return D3D_OK;
}

HRESULT LevelSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    HRESULT fault;
    if (TakeFault(FAULT_LOCK, &fault)) return fault;
    return LockSurfaceLevel(core, level, locked, rect, flags);
}

HRESULT LevelSurface::UnlockRect() {
    return core->UnlockLevel(*level);
}

void LevelVolume::Attach(IUnknown8* owner, TextureCore* texture, Level* storage) {
    container = owner;
    core = texture;
    level = storage;
}

ULONG LevelVolume::AddRef() {
    if (refs++ == 0) container->AddRef();
    return refs;
}

ULONG LevelVolume::Release() {
    if (refs == 0) {
        NoteMisuse();
        return 0;
    }
    const ULONG left = --refs;
    if (left == 0) container->Release();
    return left;
}

HRESULT LevelVolume::GetDevice(IDirect3DDevice8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    core->device->AddRef();
    *out = core->device;
    return D3D_OK;
}

HRESULT LevelVolume::GetDesc(D3DVOLUME_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    core->FillVolumeDesc(*level, desc);
    return D3D_OK;
}

HRESULT LevelVolume::LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
    HRESULT fault;
    if (TakeFault(FAULT_LOCK, &fault)) return fault;
    if (!locked) return D3DERR_INVALIDCALL;
    Region region;
    if (box) region = RegionOfBox(*box);
    void* bits;
    INT rowPitch, slicePitch;
    const HRESULT hr =
        core->LockLevel(*level, box ? &region : nullptr, flags, &bits, &rowPitch, &slicePitch);
    if (FAILED(hr)) return hr;
    locked->pBits = bits;
    locked->RowPitch = rowPitch;
    locked->SlicePitch = slicePitch;
    return D3D_OK;
}

HRESULT LevelVolume::UnlockBox() {
    return core->UnlockLevel(*level);
}

// The three textures.

HRESULT Texture::MakeLevels() {
    surfaces.reset(new (std::nothrow) LevelSurface[levelCount]);
    if (!surfaces) return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < levelCount; ++i) surfaces[i].Attach(this, this, &LevelAt(0, i));
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levelCount || !desc) return D3DERR_INVALIDCALL;
    FillSurfaceDesc(LevelAt(0, level), desc);
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    HRESULT fault;
    if (TakeFault(FAULT_GET_LEVEL, &fault)) return fault;
    if (level >= levelCount || !surface) return D3DERR_INVALIDCALL;
    surfaces[level].AddRef();
    *surface = &surfaces[level];
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    HRESULT fault;
    if (TakeFault(FAULT_LOCK, &fault)) return fault;
    if (level >= levelCount) return D3DERR_INVALIDCALL;
    return LockSurfaceLevel(this, &LevelAt(0, level), locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levelCount) return D3DERR_INVALIDCALL;
    return UnlockLevel(LevelAt(0, level));
}

HRESULT CubeTexture::MakeLevels() {
    surfaces.reset(new (std::nothrow) LevelSurface[6 * levelCount]);
    if (!surfaces) return E_OUTOFMEMORY;
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t i = 0; i < levelCount; ++i) {
            surfaces[face * levelCount + i].Attach(this, this, &LevelAt(face, i));
        }
    }
    return D3D_OK;
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levelCount || !desc) return D3DERR_INVALIDCALL;
    FillSurfaceDesc(LevelAt(0, level), desc);
    return D3D_OK;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                       IDirect3DSurface8** surface) {
    HRESULT fault;
    if (TakeFault(FAULT_GET_LEVEL, &fault)) return fault;
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= levelCount || !surface) {
        return D3DERR_INVALIDCALL;
    }
    LevelSurface& s = surfaces[face * levelCount + level];
    s.AddRef();
    *surface = &s;
    return D3D_OK;
}

HRESULT VolumeTexture::MakeLevels() {
    volumes.reset(new (std::nothrow) LevelVolume[levelCount]);
    if (!volumes) return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < levelCount; ++i) volumes[i].Attach(this, this, &LevelAt(0, i));
    return D3D_OK;
}

HRESULT VolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
    if (level >= levelCount || !desc) return D3DERR_INVALIDCALL;
    FillVolumeDesc(LevelAt(0, level), desc);
    return D3D_OK;
}

HRESULT VolumeTexture::GetVolumeLevel(UINT level, IDirect3DVolume8** volume) {
    HRESULT fault;
    if (TakeFault(FAULT_GET_LEVEL, &fault)) return fault;
    if (level >= levelCount || !volume) return D3DERR_INVALIDCALL;
    volumes[level].AddRef();
    *volume = &volumes[level];
    return D3D_OK;
}

}  // namespace soft
