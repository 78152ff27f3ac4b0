// gfx/D3D8.h
// The Direct3D 8 types, constants and interfaces that the library and the demonstration use, as
// abstract classes. Values are those of the runtime; gfx/soft/ implements the interfaces.
#pragma once

#include "../platform/Win32Types.h"

using D3DFORMAT = uint32_t;
using D3DCOLOR = uint32_t;
using D3DPOOL = uint32_t;
using D3DRESOURCETYPE = uint32_t;
using D3DDEVTYPE = uint32_t;
using D3DCUBEMAP_FACES = uint32_t;
using D3DTRANSFORMSTATETYPE = uint32_t;
using D3DRENDERSTATETYPE = uint32_t;
using D3DTEXTURESTAGESTATETYPE = uint32_t;
using D3DPRIMITIVETYPE = uint32_t;
using D3DMULTISAMPLE_TYPE = uint32_t;
using D3DSWAPEFFECT = uint32_t;

// Packs the first character into the lowest byte, so a little-endian store puts the four letters
// in memory in reading order: D, X, T, 1 becomes 0x31545844. The casts through uint8_t keep a
// negative char from spreading sign bits over the other bytes.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// Pixel formats.
constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
// Format names list channels from the highest bits to the lowest, so in little-endian memory this
// one is stored as blue, green, red, three bytes a pixel.
constexpr D3DFORMAT D3DFMT_R8G8B8 = 20;
constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
// X marks bits that hold no channel; the layout otherwise matches A8R8G8B8, and readers treat such
// pixels as opaque.
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;
constexpr D3DFORMAT D3DFMT_R3G3B2 = 27;
constexpr D3DFORMAT D3DFMT_A8 = 28;
constexpr D3DFORMAT D3DFMT_A8R3G3B2 = 29;
constexpr D3DFORMAT D3DFMT_X4R4G4B4 = 30;
// Red sits in the lowest ten bits here, the reverse of A8R8G8B8, so code that shifts channels
// can't share one order for both.
constexpr D3DFORMAT D3DFMT_A2B10G10R10 = 31;
constexpr D3DFORMAT D3DFMT_G16R16 = 34;
// Sixteen bits with the palette index in the low byte and alpha in the high byte.
constexpr D3DFORMAT D3DFMT_A8P8 = 40;
constexpr D3DFORMAT D3DFMT_P8 = 41;
constexpr D3DFORMAT D3DFMT_L8 = 50;
constexpr D3DFORMAT D3DFMT_A8L8 = 51;
constexpr D3DFORMAT D3DFMT_A4L4 = 52;
// U, V, W and Q channels are signed two's complement, unlike the colour formats above: a V8U8 byte
// of 0xFF means a value just below zero, not full intensity.
constexpr D3DFORMAT D3DFMT_V8U8 = 60;
// Mixes signed V and U with an unsigned L, so each channel needs its own conversion.
constexpr D3DFORMAT D3DFMT_L6V5U5 = 61;
constexpr D3DFORMAT D3DFMT_X8L8V8U8 = 62;
constexpr D3DFORMAT D3DFMT_Q8W8V8U8 = 63;
constexpr D3DFORMAT D3DFMT_V16U16 = 64;
constexpr D3DFORMAT D3DFMT_W11V11U10 = 65;
constexpr D3DFORMAT D3DFMT_A2W10V10U10 = 67;
// From here to DXT5 the value is a four-character code, far above the small numbers of the other
// formats, so formats can't index a small array directly. In UYVY and YUY2 two neighbouring pixels
// share four bytes and one pair of chroma samples.
constexpr D3DFORMAT D3DFMT_UYVY = MakeFourCC('U', 'Y', 'V', 'Y');
constexpr D3DFORMAT D3DFMT_YUY2 = MakeFourCC('Y', 'U', 'Y', '2');
// DXT formats store blocks of 4 by 4 pixels: 8 bytes a block for DXT1 and 16 for DXT2 to DXT5.
// Sizes round up, so a 5 by 3 DXT1 image takes two blocks, 16 bytes.
constexpr D3DFORMAT D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1');
// Same block layout as DXT3, but the colours are already multiplied by alpha; DXT4 relates to DXT5
// in the same way.
constexpr D3DFORMAT D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2');
constexpr D3DFORMAT D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3');
constexpr D3DFORMAT D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4');
constexpr D3DFORMAT D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5');
constexpr D3DFORMAT D3DFMT_D16_LOCKABLE = 70;
constexpr D3DFORMAT D3DFMT_D32 = 71;
constexpr D3DFORMAT D3DFMT_D16 = 80;

// Result codes of the runtime.
constexpr HRESULT D3D_OK = 0;
// The top bit is set, so the signed HRESULT is negative and FAILED sees it; the cast from unsigned
// is needed because the constant doesn't fit a positive 32-bit signed value.
constexpr HRESULT D3DERR_INVALIDCALL = HRESULT(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = HRESULT(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = HRESULT(0x8876017Cu);
constexpr HRESULT D3DERR_DEVICELOST = HRESULT(0x88760868u);

constexpr UINT D3D_SDK_VERSION = 120;
constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr D3DDEVTYPE D3DDEVTYPE_HAL = 1;
constexpr D3DDEVTYPE D3DDEVTYPE_REF = 2;
// Creating a device takes one of these three vertex processing modes; they are alternatives even
// though each is its own bit.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// Resources in the default pool are lost when the device is reset, while the runtime keeps a
// system-memory copy of managed ones.
constexpr D3DPOOL D3DPOOL_DEFAULT = 0;
constexpr D3DPOOL D3DPOOL_MANAGED = 1;
constexpr D3DPOOL D3DPOOL_SYSTEMMEM = 2;
// Scratch resources aren't bound by the device's format and size limits, but can't be set as
// textures.
constexpr D3DPOOL D3DPOOL_SCRATCH = 3;

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;

constexpr D3DRESOURCETYPE D3DRTYPE_SURFACE = 1;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUME = 2;
constexpr D3DRESOURCETYPE D3DRTYPE_TEXTURE = 3;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUMETEXTURE = 4;
constexpr D3DRESOURCETYPE D3DRTYPE_CUBETEXTURE = 5;

// Faces run from 0 to 5 without a gap, in the order in which DDS files store them, so a loop
// counter can serve as the face.
constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_POSITIVE_X = 0;
constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_NEGATIVE_X = 1;
constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_POSITIVE_Y = 2;
constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_NEGATIVE_Y = 3;
constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_POSITIVE_Z = 4;
constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_NEGATIVE_Z = 5;

constexpr DWORD D3DLOCK_READONLY = 0x10;

// Texture capabilities.
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
// Capability values are single bits of D3DCAPS8::TextureCaps and are tested with a mask. This one
// states a restriction, as do SQUAREONLY and the other POW2 bits; ALPHA and the MIP bits state an
// ability.
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;
constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x4000;
constexpr DWORD D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x8000;
constexpr DWORD D3DPTEXTURECAPS_MIPCUBEMAP = 0x10000;
constexpr DWORD D3DPTEXTURECAPS_CUBEMAP_POW2 = 0x20000;
constexpr DWORD D3DPTEXTURECAPS_VOLUMEMAP_POW2 = 0x40000;
constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x800;
constexpr DWORD D3DPTEXTURECAPS_VOLUMEMAP = 0x2000;

// States the demonstration sets.
constexpr D3DTRANSFORMSTATETYPE D3DTS_VIEW = 2;
constexpr D3DTRANSFORMSTATETYPE D3DTS_PROJECTION = 3;
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD = 256;
// Texture transforms are consecutive, so stage s uses 16 + s, up to 23 for stage 7.
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE0 = 16;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE7 = 23;
constexpr D3DRENDERSTATETYPE D3DRS_CULLMODE = 22;
constexpr D3DRENDERSTATETYPE D3DRS_LIGHTING = 137;
// Culling modes start at 1, so a zeroed value doesn't mean no culling.
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLOROP = 1;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG1 = 2;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG2 = 3;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAOP = 4;
// Disabling the colour operation of a stage also ends the chain: later stages aren't evaluated.
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTA_DIFFUSE = 0;
// The result of the previous stage; in stage 0, where there is none, it stands for the diffuse
// colour.
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
// The clear flags combine with OR, and the colour, depth and stencil arguments of Clear matter
// just for the bits given.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;
// Vertex format bits combine and fix the field order: XYZ, DIFFUSE and TEX1 give 0x142, a vertex
// of three floats, one packed colour and two texture coordinates, 12 + 4 + 8 = 24 bytes.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEX1 = 0x100;
// For n triangles a list needs 3n vertices, while a strip or fan needs n + 2.
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;
constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_NONE = 0;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_DISCARD = 1;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_FLIP = 2;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_COPY = 3;

// Both views cover the same sixteen floats, row by row and counted from 1 in the named fields: _23
// is m[1][2]. Direct3D multiplies row vectors from the left, so translation sits in _41, _42 and
// _43.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

// Right, Bottom and Back lie one past the last texel, so the width is Right - Left. Front and Back
// come last, which matters when a box is filled by position.
struct D3DBOX {
    UINT Left;
    UINT Top;
    UINT Right;
    UINT Bottom;
    UINT Front;
    UINT Back;
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which can exceed width times pixel size, so step rows by
    // Pitch. For DXT formats a row is a row of blocks.
    INT Pitch;
    void* pBits;
};

struct D3DLOCKED_BOX {
    INT RowPitch;
    // Bytes from one depth slice to the next; texel (x, y, z) starts at z * SlicePitch + y *
    // RowPitch + x times the pixel size.
    INT SlicePitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    // Size in bytes of this one level, not of the whole mip chain.
    UINT Size;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    UINT Width;
    UINT Height;
};

struct D3DVOLUME_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    UINT Width;
    UINT Height;
    UINT Depth;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    // When windowed, a zero back buffer width or height takes the size of the window, and the
    // full-screen refresh rate must be 0.
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    // Read just when EnableAutoDepthStencil is true.
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

// The capability fields that callers read; the runtime fills every one.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    // Holds the D3DPTEXTURECAPS bits.
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureAspectRatio;
    DWORD MaxSimultaneousTextures;
};

// Every interface counts its references; Release of the last one destroys the object.
class IUnknown8 {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so a caller holding an interface pointer can't delete it and has to go through
    // Release, while implementing classes can still destroy themselves.
    virtual ~IUnknown8() = default;
};

// The interfaces name each other in their parameters, so they are declared ahead of their
// definitions.
class IDirect3DDevice8;
class IDirect3DSurface8;
class IDirect3DVolume8;
class IDirect3DBaseTexture8;
class IDirect3DTexture8;
class IDirect3DCubeTexture8;
class IDirect3DVolumeTexture8;

class IDirect3D8 : public IUnknown8 {
public:
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                      DWORD usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT checkFormat) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                 DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentParameters,
                                 IDirect3DDevice8** device) = 0;
};

class IDirect3DResource8 : public IUnknown8 {
public:
    // The device comes back with an added reference, which the caller must release.
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual D3DRESOURCETYPE GetType() = 0;
};

// Derives straight from IUnknown8, so a surface has no GetType and can't be passed where a
// resource or base texture is expected.
class IDirect3DSurface8 : public IUnknown8 {
public:
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // A null rect locks the whole surface. pBits is valid until the matching UnlockRect.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

class IDirect3DVolume8 : public IUnknown8 {
public:
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT GetDesc(D3DVOLUME_DESC* desc) = 0;
    virtual HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
    virtual HRESULT UnlockBox() = 0;
};

// Common type that SetTexture and UpdateTexture accept; GetType tells which of the three derived
// interfaces to cast to.
class IDirect3DBaseTexture8 : public IDirect3DResource8 {
public:
    virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // Hands out a counted reference to the level, so each successful call needs its own Release.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DCubeTexture8 : public IDirect3DBaseTexture8 {
public:
    // Takes no face because the six faces share one size and format at each level.
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // This interface declares no lock of its own, so texels are reached by locking the surface
    // obtained here.
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                      IDirect3DSurface8** surface) = 0;
};

class IDirect3DVolumeTexture8 : public IDirect3DBaseTexture8 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
    // As with cube faces, texels are reached through the returned volume and its LockBox.
    virtual HRESULT GetVolumeLevel(UINT level, IDirect3DVolume8** volume) = 0;
};

class IDirect3DDevice8 : public IUnknown8 {
public:
    virtual HRESULT GetDirect3D(IDirect3D8** direct3d) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;

    // A level count of 0 asks for the full chain down to 1 by 1, so 64 by 64 gives seven levels.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                        DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DVolumeTexture8** texture) = 0;
    virtual HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DCubeTexture8** texture) = 0;
    // Copies every level of a system-memory texture into a texture of the same kind, size,
    // level count and format.
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture8* source,
                                  IDirect3DBaseTexture8* destination) = 0;

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD value) = 0;
    // For fixed-function drawing the handle is a combination of D3DFVF bits, which must match the
    // vertices passed to DrawPrimitiveUP.
    virtual HRESULT SetVertexShader(DWORD handle) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;

    // A count of 0 with null rects clears the whole target.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    // Drawing calls belong between BeginScene and EndScene, and Present comes after EndScene.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Reads vertices from the caller's memory, vertexStride bytes apart. The count is of
    // primitives, not vertices: two strip triangles read four vertices.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                    const void* vertexData, UINT vertexStride) = 0;
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const void* dirtyRegion) = 0;
};

// The runtime's one exported entry point; null when the version is wrong or no runtime is there.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
