// tests/pixel/FakeDevice.h
// A small recording stand-in for a device and its IDirect3D8: configurable caps, display format
// and accepted formats per resource type, a log of the calls made, reference counts and a count
// of live objects. Created textures are empty shells; only their creation is of interest here.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/D3D8.h"

namespace fake {

// Test doubles for the Direct3D 8 interfaces, built on Counted, which supplies reference counting
// and keeps g_liveObjects in step with construction and destruction. A test edits the public
// fields of Device and Direct3D, hands the object to the code under test, then reads back what was
// recorded. Device owns one Direct3D, whose CheckDeviceFormat answers from the accepted set and
// notes the query in checks. The Create methods store their arguments in created before
// createResult decides whether a shell object is handed out. Comparing g_liveObjects before and
// after a test reveals a reference that was not given back.
inline int g_liveObjects = 0;

// Supplies AddRef and Release once for whichever interface is given as Base. The count starts at
// 1, so whoever calls new already owns a reference and must Release it. The counters are plain
// integers, so the objects must stay on one thread.
template <typename Base>
class Counted : public Base {
public:
    Counted() { ++g_liveObjects; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // The new count is copied before the delete, because refs no longer exists once the object
        // has destroyed itself.
        const ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }
    ULONG refs = 1;

protected:
    // The destructor is virtual, so the delete in Release runs the derived destructor first; for a
    // Device that gives up its Direct3D before the tally drops for the Device itself.
    ~Counted() override { --g_liveObjects; }
};

class Direct3D : public Counted<IDirect3D8> {
public:
    // This mode differs from the one in Device::mode in both size and format, so a result shows
    // which of the two objects was asked.
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
        *mode = {640, 480, 60, D3DFMT_X8R8G8B8};
        return S_OK;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                              DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override {
        // The query is recorded before it is answered, so refused formats appear in checks as
        // well.
        checks.push_back({adapter, deviceType, adapterFormat, usage, resourceType, checkFormat});
        // Only resource type and format decide the answer; adapter, device type, adapter format
        // and usage are merely recorded for a test to compare.
        return accepted.count({resourceType, checkFormat}) ? S_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                         IDirect3DDevice8**) override {
        return D3DERR_NOTAVAILABLE;
    }

    // Calls add up and repeats have no effect, since accepted is a set. A test that needs a
    // smaller set has to clear the field or use a new object.
    void Accept(D3DRESOURCETYPE type, std::initializer_list<D3DFORMAT> formats) {
        for (D3DFORMAT f : formats) accepted.insert({type, f});
    }
    void AcceptEverywhere(std::initializer_list<D3DFORMAT> formats) {
        Accept(D3DRTYPE_TEXTURE, formats);
        Accept(D3DRTYPE_CUBETEXTURE, formats);
        Accept(D3DRTYPE_VOLUMETEXTURE, formats);
    }
    // Keeps the order of the calls and any repeats, so a test can compare the exact walk through
    // the formats.
    std::vector<D3DFORMAT> CheckedFormats() const {
        std::vector<D3DFORMAT> out;
        for (const auto& c : checks) out.push_back(c.format);
        return out;
    }

    struct Check {
        UINT adapter;
        D3DDEVTYPE deviceType;
        D3DFORMAT adapterFormat;
        DWORD usage;
        D3DRESOURCETYPE resourceType;
        D3DFORMAT format;
    };
    std::vector<Check> checks;
    // Starts empty, so CheckDeviceFormat refuses each format until Accept names it for that
    // resource type.
    std::set<std::pair<D3DRESOURCETYPE, D3DFORMAT>> accepted;
};

// The methods that return E_NOTIMPL leave their out parameters unwritten, so a caller has to look
// at the result before using them.
class Texture : public Counted<IDirect3DTexture8> {
public:
    HRESULT GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return 0; }
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return E_NOTIMPL; }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return E_NOTIMPL; }
    HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRect(UINT) override { return E_NOTIMPL; }
};

class CubeTexture : public Counted<IDirect3DCubeTexture8> {
public:
    HRESULT GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return 0; }
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return E_NOTIMPL; }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES, UINT, IDirect3DSurface8**) override {
        return E_NOTIMPL;
    }
};

class VolumeTexture : public Counted<IDirect3DVolumeTexture8> {
public:
    HRESULT GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    DWORD GetLevelCount() override { return 0; }
    HRESULT GetLevelDesc(UINT, D3DVOLUME_DESC*) override { return E_NOTIMPL; }
    HRESULT GetVolumeLevel(UINT, IDirect3DVolume8**) override { return E_NOTIMPL; }
};

// The values one Create call received.
struct Creation {
    // One of "texture", "volume" or "cube", set by the Create method that was called.
    std::string kind;
    UINT width, height, depth, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

class Device : public Counted<IDirect3DDevice8> {
public:
    Device() {
        // The caps not assigned here stay zero from the member initialiser. Neither
        // D3DPTEXTURECAPS_POW2 nor D3DPTEXTURECAPS_SQUAREONLY is set, so the caps ask for no
        // power-of-two or square sizes.
        caps.DeviceType = D3DDEVTYPE_HAL;
        caps.AdapterOrdinal = 0;
        caps.TextureCaps =
            D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
        caps.MaxTextureWidth = 4096;
        caps.MaxTextureHeight = 4096;
        caps.MaxVolumeExtent = 256;
        caps.MaxTextureAspectRatio = 0;
        direct3d = new Direct3D;
    }

    HRESULT GetDirect3D(IDirect3D8** out) override {
        log.push_back("GetDirect3D");
        // The caller receives its own reference, as COM requires; if it is not released, the
        // Direct3D outlives the Device and g_liveObjects stays one too high.
        direct3d->AddRef();
        *out = direct3d;
        return S_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS8* out) override {
        log.push_back("GetDeviceCaps");
        *out = caps;
        return S_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* out) override {
        log.push_back("GetDisplayMode");
        *out = mode;
        return S_OK;
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** out) override {
        log.push_back("CreateTexture");
        created.push_back({"texture", width, height, 1, levels, usage, format, pool});
        // A failing createResult returns after the call has been recorded and leaves *out
        // untouched. On success the new object's single reference belongs to the caller.
        if (FAILED(createResult)) return createResult;
        *out = new Texture;
        return S_OK;
    }
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture8** out) override {
        log.push_back("CreateVolumeTexture");
        created.push_back({"volume", width, height, depth, levels, usage, format, pool});
        if (FAILED(createResult)) return createResult;
        *out = new VolumeTexture;
        return S_OK;
    }
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** out) override {
        log.push_back("CreateCubeTexture");
        // A cube has one edge length, stored as both width and height with depth 1, so the three
        // kinds share one Creation record.
        created.push_back({"cube", edge, edge, 1, levels, usage, format, pool});
        if (FAILED(createResult)) return createResult;
        *out = new CubeTexture;
        return S_OK;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override {
        return E_NOTIMPL;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return S_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return S_OK; }
    HRESULT SetVertexShader(DWORD) override { return S_OK; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return S_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
    HRESULT BeginScene() override { return S_OK; }
    HRESULT EndScene() override { return S_OK; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return S_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return S_OK; }

    D3DCAPS8 caps = {};
    D3DDISPLAYMODE mode = {1024, 768, 60, D3DFMT_R5G6B5};
    Direct3D* direct3d;  // the device holds one reference
    // Set this to a failing HRESULT to make the three resource Create methods fail.
    HRESULT createResult = S_OK;
    // Names of the query and resource Create calls in call order; UpdateTexture and the state and
    // drawing calls add nothing.
    std::vector<std::string> log;
    std::vector<Creation> created;

protected:
    // Returns the reference taken by new in the constructor. Being protected, it also keeps a
    // Device off the stack, so its life has to end through Release.
    ~Device() override { direct3d->Release(); }
};

}  // namespace fake
