// gfx/gl/Objects.h
// The OpenGL runtime's objects behind the interfaces: the runtime with its context, the device
// with its back buffer and drawing state, the three textures and their level surfaces and
// volumes. Ownership as in any runtime: a device holds its runtime, a texture holds its device, a
// level surface or volume with references holds its texture; a device binds textures without
// holding them, and a texture unbinds itself when it goes.
#pragma once

#include <SDL.h>

#include <memory>

#include "gfx/D3D8.h"
#include "gfx/common/DeviceBase.h"
#include "gfx/common/TextureLevels.h"
#include "gfx/common/Textures.h"
#include "gfx/gl/Formats.h"

namespace gl {

// Diagnostics.cpp: the process-wide counters and the allocation fault.
void NoteObjectCreated();
void NoteObjectDestroyed();
// Takes the pending OpenGL error, counting a real one; an armed allocation fault turns this
// allocation's result into GL_OUT_OF_MEMORY. allocation: the call checked was an allocation.
GLenum TakeError(bool allocation);
// The result code for an OpenGL error: out of memory or a bad call.
HRESULT ResultOf(GLenum error);

enum Kind : uint32_t { KIND_TEXTURE = 0, KIND_CUBE = 1, KIND_VOLUME = 2, KIND_COUNT = 3 };

// Resources.cpp: the OpenGL target of a kind of texture, and the target of one face's images in
// it (a cube's faces have one each; other textures are one image target).
GLenum TextureTarget(Kind kind);
GLenum FaceTarget(GLenum target, uint32_t face);

// A hidden window with an OpenGL 3.3 core context, made current by every call that draws or
// uploads.
class Context {
public:
    ~Context();
    // False (and nothing held) when no such context can be made.
    bool Create();
    void MakeCurrent() const;

private:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
};

class Device;

class Runtime final : public gfxcommon::RuntimeBase<Runtime, Device> {
public:
    Runtime();
    ~Runtime() override;
    // Makes the context and reads the driver's limits and formats; false when that fails.
    bool Initialise();

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                              DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override;

    const D3DCAPS8& Caps() const { return caps; }
    // Cube edges are held to the driver's cube limit.
    const uint32_t* CubeEdgeLimit() const { return &maxCubeSize; }
    // Whether the driver takes the format for the kind; textures here are sampled, never drawn
    // into or used for depth, so only with usage 0.
    bool Accepts(uint32_t kind, DWORD usage, D3DFORMAT format) const;
    D3DDISPLAYMODE CurrentDisplayMode() const;
    void MakeCurrent() const { context.MakeCurrent(); }

private:
    // Uploads a pattern holding every byte value in every byte of a unit and reads it back: the
    // format is taken only when OpenGL gives the same bytes back.
    bool RoundTrips(const GlFormat& format, Kind kind) const;

    Context context;
    D3DCAPS8 caps = {};
    uint32_t maxCubeSize = 0;
    uint64_t accepted[KIND_COUNT] = {};  // bit i: GlFormats()[i]
};

// One level of one face: its layout, its system-memory copy (null in the default pool), its lock.
struct Level : gfxcommon::LevelBase {
    bool uploaded = false;  // the OpenGL level holds what the memory copy holds
    Region region = {};     // the locked region
};

// What the three textures share: description, memory, the OpenGL texture, levels and locks.
class TextureCore : public gfxcommon::TextureLevels<Device, Level> {
public:
    virtual ~TextureCore();

    // Sets up the memory and the OpenGL texture of a described texture whose top level has the
    // given size; the caller has checked the arguments. E_OUTOFMEMORY or D3DERR_OUTOFVIDEOMEMORY
    // on failure; the destructor then gives back what was made.
    HRESULT Initialise(uint32_t width, uint32_t height, uint32_t depth);

    // Locks a level (all of it when region is null). Default-pool levels, a second lock and
    // invalid regions are refused with D3DERR_INVALIDCALL.
    HRESULT LockLevel(Level& level, const Region* region, DWORD flags, void** bits, INT* pitch,
                      INT* slicePitch);
    // Uploads what a writing lock covered: the whole level the first time, else the region.
    HRESULT UnlockLevel(uint32_t face, uint32_t mip);
    // Uploads a region of a level from memory laid out as the level is.
    HRESULT Upload(uint32_t face, uint32_t mip, const Region& region, const uint8_t* levelBits);
    // Sends every level whose upload failed (or that was never sent) whole: an unlock whose
    // upload failed cannot hand its failure to every caller, so the texture is made whole again
    // before anything uses it.
    HRESULT SendPendingLevels();
    Region WholeLevel(const Level& level) const;

    const GlFormat* glFormat = nullptr;  // null when the texture lives only in memory
    GLenum target = 0;
    GLuint name = 0;

private:
    HRESULT AllocateGlLevels();

    struct FreeMemory {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, FreeMemory> memory;
};

using Hooks = gfxcommon::NoHooks;

// The shader pair, its vertex stream and where its uniforms are.
struct Pipeline {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint sampler = 0;
    GLint transform = -1, textured = -1, colourStage = -1, alphaStage = -1, picture = -1,
          sixteenBit = -1;
};

class Device final : public gfxcommon::DeviceBase<Device, Runtime, TextureCore, Hooks> {
public:
    explicit Device(Runtime* owner);
    ~Device() override;

    // What the device base asks of this device (gfx/common/DeviceBase.h).
    HRESULT CreateBackBuffer(const gfxcommon::Presentation& presentation);
    bool AllowsUsage(uint32_t kind, DWORD usage, D3DPOOL pool) const;
    HRESULT UpdateLevel(TextureCore& from, TextureCore& to, uint32_t face, uint32_t level);
    HRESULT ClearTarget(DWORD count, const D3DRECT* rects, D3DCOLOR color);
    HRESULT DrawTriangles(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT vertexStride);
    HRESULT PresentTo(HWND target);

    Runtime* GetRuntime() const { return runtime; }
    void MakeCurrent() const { runtime->MakeCurrent(); }
    // The back buffer as 0x00RRGGBB, rows top-down; false when the sizes differ.
    bool ReadBackBuffer(uint32_t* pixels, uint32_t width, uint32_t height);

private:
    // Draw.cpp: the framebuffer and the shader pair, made once at creation.
    HRESULT CreateFramebuffer(D3DFORMAT format, uint32_t width, uint32_t height);
    HRESULT CreatePipeline();
    void ApplyStates();

    D3DFORMAT backBufferFormat = 0;
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    GLuint framebuffer = 0, colourBuffer = 0;
    Pipeline pipeline;
    std::unique_ptr<uint32_t[]> presentPixels;
};

}  // namespace gl
