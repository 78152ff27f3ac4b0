// gfx/soft/SoftRuntime.h
// What tests (and the demonstration's start-up) may ask of the software runtime beyond the device
// interfaces: adapter profiles, runtimes made from them, the live-object count, fault injection,
// misuse detection and a view of a device's back buffer.
//
// Fault injection and the counters are process-wide: test binaries run on one thread and each
// test makes its own runtime, so one switch per kind of call is all a test needs.
#pragma once

#include "../D3D8.h"

namespace soft {

// The three kinds of texture a profile accepts formats for.
enum ResourceKind : uint32_t {
    KIND_TEXTURE = 0,
    KIND_CUBE = 1,
    KIND_VOLUME = 2,
    KIND_COUNT = 3,
};

// The usages a profile tells apart: none, render target, depth stencil.
enum UsageKind : uint32_t {
    USAGE_KIND_NONE = 0,
    USAGE_KIND_RENDERTARGET = 1,
    USAGE_KIND_DEPTHSTENCIL = 2,
    USAGE_KIND_COUNT = 3,
};

// A set of the formats the runtime can store: the 29 of the format table plus A2B10G10R10,
// G16R16 and A2W10V10U10. Adding any other code does nothing.
class FormatSet {
public:
    void Add(D3DFORMAT format);
    void Remove(D3DFORMAT format);
    bool Contains(D3DFORMAT format) const;
    bool IsEmpty() const { return bits == 0; }
    static FormatSet Every();

private:
    uint64_t bits = 0;
};

// An adapter: its capabilities, the formats it accepts per kind of texture and usage, and its
// display mode.
struct Profile {
    D3DCAPS8 caps;
    FormatSet accepted[KIND_COUNT][USAGE_KIND_COUNT];
    // When true, GetAdapterDisplayMode reports the desktop's mode and falls back to displayMode
    // when there is no display; when false it always reports displayMode.
    bool useDesktopMode;
    D3DDISPLAYMODE displayMode;

    // usage is a usage mask (0, D3DUSAGE_RENDERTARGET or D3DUSAGE_DEPTHSTENCIL).
    void Accept(ResourceKind kind, DWORD usage, D3DFORMAT format);
    void Refuse(ResourceKind kind, DWORD usage, D3DFORMAT format);
};

// A capable adapter: HAL, power-of-two and mip-map caps for all three kinds, cube and volume
// maps, 4096 x 4096 textures, 512 volume extent, no aspect limit; accepts for every kind, with
// usage 0, exactly the formats the rasteriser samples (A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5,
// A1R5G5B5, A4R4G4B4), and for textures and cube textures as render targets X8R8G8B8 and R5G6B5.
// Display mode: the desktop's, else 1024 x 768 X8R8G8B8.
Profile DefaultProfile();
// The default profile, but accepting every storable format for every kind with usage 0.
Profile AllFormatsProfile();

// A runtime for the profile (one reference), or null when memory runs out. Direct3DCreate8(120)
// is CreateRuntime(DefaultProfile()).
IDirect3D8* CreateRuntime(const Profile& profile);

// Runtimes, devices and textures of every kind that exist. Level surfaces and volumes belong to
// their texture: a reference held on one keeps its texture, and so this count, up.
uint64_t LiveObjectCount();

// Misuse the runtime detected and survived: a write into the padding beyond a locked level's rows
// or between its slices, a write through a read-only lock, a release of a level surface or volume
// that holds no reference. Each occurrence adds one.
uint64_t MisuseCount();

// The lock checks behind MisuseCount (the padding guard at every unlock, the hash of a whole level
// at a read-only lock and its unlock) are on by default. Benchmarks turn them off, so that a lock
// costs what a real runtime's does rather than a pass over the level.
void EnableLockChecks(bool enabled);
bool AreLockChecksEnabled();

// Clear, drawing and Present run fast forms of their loops, each beside the plain form it must
// match byte for byte (whole-row fills, span scans, specialised pixel loops, direct row copies
// when presenting at the window's size). On by default; off runs the plain forms everywhere, so
// that tests can compare the two on whole frames. The runtime does not see the library's
// processor-feature mask; a test run that masks every feature off turns this off as well.
void EnableFastPaths(bool enabled);
bool AreFastPathsEnabled();

// Kinds of call that can be made to fail.
enum Fault : uint32_t {
    FAULT_CREATE = 0,     // CreateTexture, CreateCubeTexture, CreateVolumeTexture
    FAULT_LOCK = 1,       // LockRect (surface and texture), LockBox
    FAULT_GET_LEVEL = 2,  // GetSurfaceLevel, GetCubeMapSurface, GetVolumeLevel
    FAULT_UPDATE = 3,     // UpdateTexture
    FAULT_COUNT = 4,
};

// From now on the nth call (1-based) of that kind fails with result, before it looks at its
// arguments and with nothing changed; n = 0 disarms the kind. Each kind is armed on its own.
void FailNthCall(Fault kind, uint32_t n, HRESULT result = E_OUTOFMEMORY);
void DisarmFaults();
// Calls of that kind since it was armed, and whether the armed failure was handed out.
uint32_t CallsSinceArmed(Fault kind);
bool FaultHappened(Fault kind);

// A device's back buffer as it is now, for tests. pixels stays valid until the next call on the
// device that draws, clears or releases it.
struct BackBufferView {
    D3DFORMAT format;  // D3DFMT_X8R8G8B8 or D3DFMT_R5G6B5
    uint32_t width;
    uint32_t height;
    uint32_t pitchBytes;
    const uint8_t* pixels;
};
// False when the device is not one of this runtime's.
bool GetBackBuffer(IDirect3DDevice8* device, BackBufferView* view);
// The pixel at (x, y) as 0x00RRGGBB (16-bit pixels widened by repeating their top bits), or
// 0xFFFFFFFF when the device is foreign or (x, y) lies outside the back buffer.
uint32_t ReadBackBufferPixel(IDirect3DDevice8* device, uint32_t x, uint32_t y);

}  // namespace soft
