// gfx/gl/Runtime.cpp
// The runtime: its creation on a new context, the limits and formats read from the driver, the
// adapter's display mode and format checks (device creation is the runtime base's); and the entry
// points of GlRuntime.h.
#include <cstring>
#include <memory>
#include <new>

#include "gfx/common/Checks.h"
#include "gfx/common/DisplayMode.h"
#include "gfx/common/Presentation.h"
#include "gfx/gl/GlRuntime.h"
#include "gfx/gl/Objects.h"
#include "platform/Display.h"

namespace gl {

namespace {

// Probe images are 16 x 16: 256 units, so every byte of a unit takes every value once.
constexpr uint32_t PROBE_SIDE = 16;
constexpr uint32_t PROBE_UNITS = PROBE_SIDE * PROBE_SIDE;

// Byte k of unit i is i x (2k + 1) + 37k modulo 256: an odd factor runs through all 256 values.
void FillProbe(uint8_t* bytes, uint32_t unitBytes, uint32_t units) {
    // The odd factors and the 37k offset give each byte position its own sequence, so swapped or
    // dropped channels change the bytes. Unit 1 of a four-byte format, for example, holds 1, 40,
    // 79 and 118.
    for (uint32_t i = 0; i < units; ++i) {
        for (uint32_t k = 0; k < unitBytes; ++k) {
            bytes[i * unitBytes + k] = uint8_t(i * (2 * k + 1) + 37 * k);
        }
    }
}

GLint ReadInteger(GLenum name) {
    // A query that OpenGL refuses leaves the variable alone, so the caller gets 0, which
    // Initialise rejects as a limit.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

Runtime::Runtime() {
    NoteObjectCreated();
}

Runtime::~Runtime() {
    NoteObjectDestroyed();
}

// Uploads a known pattern, reads it back and accepts the format for this kind only if OpenGL
// raised no error and the bytes are identical. It needs a current context and an empty error
// queue, since an older error would count as a refusal here.
bool Runtime::RoundTrips(const GlFormat& f, Kind kind) const {
    const StorageUnit* unit = FindStorageUnit(f.format);
    // A compressed unit is a block of 4 x 4 pixels, so the probe image has 256 / 16 = 16 of them;
    // other formats have one unit per pixel.
    const uint32_t units = f.compressed ? PROBE_UNITS / 16 : PROBE_UNITS;
    const uint32_t bytes = units * unit->bytes;
    std::unique_ptr<uint8_t[]> sent(new (std::nothrow) uint8_t[bytes]);
    std::unique_ptr<uint8_t[]> back(new (std::nothrow) uint8_t[bytes]);
    // Running out of memory reads as a refused format; Initialise carries on with the next one.
    if (!sent || !back) return false;
    FillProbe(sent.get(), unit->bytes, units);
    // Zeroed so that a read-back that writes nothing cannot match the pattern, which is not all
    // zeros.
    std::memset(back.get(), 0, bytes);

    // Binding takes the cube target itself, but image calls take a single face, so a cube map is
    // probed through its first face alone.
    const GLenum target = TextureTarget(kind);
    const GLenum image = FaceTarget(target, 0);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    // Both buffers hold tightly packed rows, so neither direction may assume padding between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLsizei side = PROBE_SIDE;
    if (f.compressed) {
        // A volume is probed one slice deep, which keeps its byte count equal to that of the flat
        // kinds.
        if (kind == KIND_VOLUME) {
            glCompressedTexImage3D(target, 0, f.internalFormat, side, side, 1, 0, bytes,
                                   sent.get());
        } else {
            glCompressedTexImage2D(image, 0, f.internalFormat, side, side, 0, bytes, sent.get());
        }
        glGetCompressedTexImage(image, 0, back.get());
    } else {
        if (kind == KIND_VOLUME) {
            glTexImage3D(target, 0, GLint(f.internalFormat), side, side, 1, 0, f.uploadFormat,
                         f.uploadType, sent.get());
        } else {
            glTexImage2D(image, 0, GLint(f.internalFormat), side, side, 0, f.uploadFormat,
                         f.uploadType, sent.get());
        }
        glGetTexImage(image, 0, f.uploadFormat, f.uploadType, back.get());
    }
    // A refusal shows as an error here; it is the answer, not a fault.
    bool failed = false;
    while (glGetError() != GL_NO_ERROR) failed = true;
    glDeleteTextures(1, &name);
    // The comparison matters even without an error: a driver may take a format yet store it with
    // other precision or channels, and then the bytes come back changed.
    return !failed && std::memcmp(sent.get(), back.get(), bytes) == 0;
}

// The context comes first because every later step queries or draws on it. Limits are read next,
// then each format is probed for each kind; on false, CreateRuntime releases the object.
bool Runtime::Initialise() {
    if (!context.Create()) return false;
    // Empties the error queue, so that an error left over from creating the context is not charged
    // to the first probe.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLint maxSize = ReadInteger(GL_MAX_TEXTURE_SIZE);
    const GLint max3d = ReadInteger(GL_MAX_3D_TEXTURE_SIZE);
    const GLint maxCube = ReadInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    if (maxSize <= 0 || max3d <= 0 || maxCube <= 0) return false;

    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = D3DADAPTER_DEFAULT;
    // OpenGL 3.3 has no power-of-two or square limits; every kind has mip maps.
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                       D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                       D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                       D3DPTEXTURECAPS_MIPVOLUMEMAP;
    // OpenGL gives one limit for both sides of a 2D texture, so width and height share it.
    caps.MaxTextureWidth = DWORD(maxSize);
    caps.MaxTextureHeight = DWORD(maxSize);
    caps.MaxVolumeExtent = DWORD(max3d);
    caps.MaxTextureAspectRatio = 0;  // no limit
    caps.MaxSimultaneousTextures = 1;
    // D3DCAPS8 has no field for the cube limit, so it is kept beside the caps.
    maxCubeSize = uint32_t(maxCube);

    // Without the extension the compressed formats are never probed; their bits stay clear and
    // Accepts refuses them.
    const bool s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    uint32_t count;
    const GlFormat* formats = GlFormats(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (formats[i].compressed && !s3tc) continue;
        for (uint32_t kind = 0; kind < KIND_COUNT; ++kind) {
            // Bit i stands for entry i of the format table, so the table may not outgrow 64
            // entries. Entry 5 accepted for cubes sets bit value 32 in the cube mask. The 64-bit
            // one is needed, as shifting a plain int that far would be undefined.
            if (RoundTrips(formats[i], Kind(kind))) accepted[kind] |= uint64_t(1) << i;
        }
    }
    return true;
}

// Answers from the masks that Initialise filled, without touching OpenGL. Any usage flag is
// refused, and so is a format missing from the table. The kind indexes the array unchecked, so it
// must be below KIND_COUNT.
bool Runtime::Accepts(uint32_t kind, DWORD usage, D3DFORMAT format) const {
    if (usage != 0) return false;
    uint32_t count;
    const GlFormat* formats = GlFormats(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (formats[i].format == format) return (accepted[kind] >> i & 1) != 0;
    }
    return false;
}

D3DDISPLAYMODE Runtime::CurrentDisplayMode() const {
    D3DDISPLAYMODE desktop;
    if (gfxcommon::DesktopDisplayMode(&desktop)) return desktop;
    // Used when the desktop's mode cannot be read, so callers get a complete mode either way.
    return D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
}

HRESULT Runtime::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   DWORD usage, D3DRESOURCETYPE resourceType,
                                   D3DFORMAT checkFormat) {
    // The order decides the answer: a malformed query is an invalid call whatever the device type,
    // while a well-formed one that cannot be met is merely not available.
    if (!gfxcommon::IsValidFormatQuery(adapter, adapterFormat, usage)) return D3DERR_INVALIDCALL;
    uint32_t kind;
    if (!gfxcommon::ResourceKindOf(resourceType, &kind)) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    return Accepts(kind, usage, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Returns null for another SDK version, for lack of memory and for a failed Initialise alike;
// callers cannot tell which it was.
IDirect3D8* CreateRuntime(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    Runtime* runtime = new (std::nothrow) Runtime();
    if (!runtime) return nullptr;
    if (!runtime->Initialise()) {
        runtime->Release();
        return nullptr;
    }
    return runtime;
}

HRESULT CreateHeadlessDevice(UINT width, UINT height, IDirect3DDevice8** device) {
    // Arguments are checked before the runtime exists, so a bad call creates no context.
    if (!device || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    IDirect3D8* runtime = CreateRuntime(D3D_SDK_VERSION);
    if (!runtime) return D3DERR_NOTAVAILABLE;
    return gfxcommon::CreateHeadlessDeviceOn(runtime, D3DDEVTYPE_HAL, width, height, device);
}

// Gives 0, OpenGL's name for no texture, for null or for a texture of another implementation.
// Sending pending levels skips those still locked, so their contents are not brought up to date
// here.
uint32_t TextureName(IDirect3DBaseTexture8* texture) {
    TextureCore* core = texture ? dynamic_cast<TextureCore*>(texture) : nullptr;
    if (!core) return 0;
    // The program is about to use it: whatever is pending goes first.
    core->SendPendingLevels();
    return core->name;
}

// The cast yields null for a device of another implementation, and the chain of tests then returns
// false before anything is read.
bool ReadBackBuffer(IDirect3DDevice8* device, uint32_t* pixels, uint32_t width, uint32_t height) {
    Device* own = device ? dynamic_cast<Device*>(device) : nullptr;
    return own && pixels && own->ReadBackBuffer(pixels, width, height);
}

bool MakeContextCurrent(IDirect3DDevice8* device) {
    Device* own = device ? dynamic_cast<Device*>(device) : nullptr;
    if (!own) return false;
    own->MakeCurrent();
    return true;
}

}  // namespace gl
