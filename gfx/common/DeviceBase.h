// gfx/common/DeviceBase.h
// The part of a device both runtimes keep the same way: its reference count, its runtime, caps
// and display mode, its creation and the full-screen switch, texture creation and UpdateTexture,
// the states it records for drawing and the argument checks of Clear, DrawPrimitiveUP and
// Present. The back buffer, texture storage and drawing are each runtime's own.
#pragma once

#include "gfx/D3D8.h"
#include "gfx/common/Checks.h"
#include "gfx/common/DeviceState.h"
#include "gfx/common/Objects.h"
#include "gfx/common/Presentation.h"
#include "gfx/common/Textures.h"
#include "platform/Display.h"

namespace gfxcommon {

// More primitives than this in one call are refused: no caller draws that many from memory.
constexpr UINT MAX_PRIMITIVES_PER_CALL = 1u << 20;

// Device: the derived device, which makes what it draws into for a checked presentation
// (CreateBackBuffer), clears it (ClearTarget), draws into it (DrawTriangles) and shows it
// (PresentTo) once the arguments are checked, says which usages a new texture may have in a pool
// (AllowsUsage: kind counted as by ResourceKindOf) and copies one level of an UpdateTexture
// between textures of the same layout (UpdateLevel). Runtime: the runtime's IDirect3D8 object with
// its Caps, the limit it puts on cube edges beyond them (CubeEdgeLimit: null for none), the formats
// it accepts per kind and usage (Accepts) and CurrentDisplayMode, held by the device for its whole
// life. Core and Hooks: those of the textures (Textures.h); Hooks::FailCreate and
// Hooks::FailUpdate may fail a creation or an UpdateTexture on purpose.
template <typename Device, typename Runtime, typename Core, typename Hooks>
class DeviceBase : public Counted<IDirect3DDevice8> {
public:
    // Checks the presentation parameters, has the back buffer made and takes over the screen for
    // a full-screen device; the runtime calls it once, on a new device. On failure the device is
    // released, and its destructor gives back what was made.
    HRESULT Initialise(HWND focusWindow, const D3DPRESENT_PARAMETERS& parameters) {
        Presentation p;
        HRESULT hr = CheckPresentation(focusWindow, parameters, &p);
        if (FAILED(hr)) return hr;
        hr = Self()->CreateBackBuffer(p);
        if (FAILED(hr)) return hr;
        if (!parameters.Windowed) {
            if (!SetWindowFullscreen(p.target, p.width, p.height)) return D3DERR_NOTAVAILABLE;
            fullscreen = true;
        }
        window = p.target;
        displayMode = p.mode;
        return D3D_OK;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture) override {
        HRESULT hr;
        if (Hooks::FailCreate(&hr)) return hr;
        if (!texture) return D3DERR_INVALIDCALL;
        hr = Self()->CheckTextureArguments(0, width, height, 1, &levels, usage, format, pool);
        if (FAILED(hr)) return hr;
        return MakeTexture<Texture<Core, Hooks>>(Self(), D3DRTYPE_TEXTURE, width, height, 1, levels,
                                                 1, usage, format, pool, texture);
    }
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture8** texture) override {
        HRESULT hr;
        if (Hooks::FailCreate(&hr)) return hr;
        if (!texture) return D3DERR_INVALIDCALL;
        hr = Self()->CheckTextureArguments(1, edgeLength, edgeLength, 1, &levels, usage, format,
                                           pool);
        if (FAILED(hr)) return hr;
        return MakeTexture<CubeTexture<Core, Hooks>>(Self(), D3DRTYPE_CUBETEXTURE, edgeLength,
                                                     edgeLength, 1, levels, 6, usage, format, pool,
                                                     texture);
    }
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture8** texture) override {
        HRESULT hr;
        if (Hooks::FailCreate(&hr)) return hr;
        if (!texture) return D3DERR_INVALIDCALL;
        hr = Self()->CheckTextureArguments(2, width, height, depth, &levels, usage, format, pool);
        if (FAILED(hr)) return hr;
        return MakeTexture<VolumeTexture<Core, Hooks>>(Self(), D3DRTYPE_VOLUMETEXTURE, width,
                                                       height, depth, levels, 1, usage, format,
                                                       pool, texture);
    }

    HRESULT GetDirect3D(IDirect3D8** direct3d) override {
        if (!direct3d) return D3DERR_INVALIDCALL;
        runtime->AddRef();
        *direct3d = runtime;
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
        if (!caps) return D3DERR_INVALIDCALL;
        *caps = runtime->Caps();
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override {
        if (!mode) return D3DERR_INVALIDCALL;
        *mode = displayMode;
        return D3D_OK;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source,
                          IDirect3DBaseTexture8* destination) override {
        HRESULT hr;
        if (Hooks::FailUpdate(&hr)) return hr;
        Core *from, *to;
        if (!FindUpdateTextures(Self(), source, destination, &from, &to)) {
            return D3DERR_INVALIDCALL;
        }
        // Same format and sizes give the same layout level by level.
        for (uint32_t face = 0; face < from->faceCount; ++face) {
            for (uint32_t level = 0; level < from->levelCount; ++level) {
                hr = Self()->UpdateLevel(*from, *to, face, level);
                if (FAILED(hr)) return hr;
            }
        }
        return D3D_OK;
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override {
        return state.SetTransform(type, matrix);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override {
        return state.SetRenderState(type, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        return state.SetTextureStageState(stage, type, value);
    }
    HRESULT SetVertexShader(DWORD handle) override { return state.SetVertexShader(handle); }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        return textures.Bind(this, stage, texture);
    }
    HRESULT BeginScene() override { return state.BeginScene(); }
    HRESULT EndScene() override { return state.EndScene(); }

    // There is no depth or stencil buffer to clear; the derived device clears the back buffer, all
    // of it when count is 0, else each rectangle within it (ClearTarget).
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float,
                  DWORD) override {
        if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
        if (count != 0 && !rects) return D3DERR_INVALIDCALL;
        if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
        return Self()->ClearTarget(count, rects, color);
    }
    // Triangles only, inside a scene, from memory; the derived device checks the vertex format and
    // stride and draws them (DrawTriangles).
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override {
        if (!state.inScene || !vertexData || primitiveCount > MAX_PRIMITIVES_PER_CALL) {
            return D3DERR_INVALIDCALL;
        }
        if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP &&
            type != D3DPT_TRIANGLEFAN) {
            return D3DERR_INVALIDCALL;
        }
        return Self()->DrawTriangles(type, primitiveCount, vertexData, vertexStride);
    }
    // Only whole-buffer presents onto the whole client area are offered; the derived device shows
    // the back buffer in the window, or finishes the frame where there is none (PresentTo).
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override {
        if (sourceRect || destRect || dirtyRegion) return D3DERR_INVALIDCALL;
        return Self()->PresentTo(destWindowOverride ? destWindowOverride : window);
    }

    // The arguments of a new texture of a kind (as ResourceKindOf counts): sizes within the caps,
    // a known pool, a usage the device allows there, a storable format the runtime accepts for
    // the kind and usage, and no more levels than the full chain; *levels 0 becomes the full
    // chain. D3DERR_INVALIDCALL for anything else.
    HRESULT CheckTextureArguments(uint32_t kind, uint32_t width, uint32_t height, uint32_t depth,
                                  uint32_t* levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool) const {
        if (!FitsTextureLimits(runtime->Caps(), kind, width, height, depth,
                               runtime->CubeEdgeLimit())) {
            return D3DERR_INVALIDCALL;
        }
        if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
        if (!Self()->AllowsUsage(kind, usage, pool)) return D3DERR_INVALIDCALL;
        if (!FindStorageUnit(format)) return D3DERR_INVALIDCALL;
        // Scratch memory holds any storable format; everything else only what the runtime takes.
        if (pool != D3DPOOL_SCRATCH && !runtime->Accepts(kind, usage, format)) {
            return D3DERR_INVALIDCALL;
        }
        return SettleLevelCount(width, height, depth, levels) ? D3D_OK : D3DERR_INVALIDCALL;
    }

    // A texture that goes away unbinds itself.
    void ForgetTexture(Core* texture) { textures.Forget(texture); }

protected:
    explicit DeviceBase(Runtime* owner) : runtime(owner) { runtime->AddRef(); }
    // Runs after the derived device has let go of what it made through its runtime.
    ~DeviceBase() override { runtime->Release(); }
    Device* Self() { return static_cast<Device*>(this); }
    const Device* Self() const { return static_cast<const Device*>(this); }

    // Gives the screen back; the window may be gone already, and the platform then has nothing to
    // give back.
    void LeaveFullscreen() {
        if (fullscreen) SetWindowFullscreen(window, 0, 0);
        fullscreen = false;
    }

    // Checks the presentation parameters against the runtime's current display mode.
    HRESULT CheckPresentation(HWND focusWindow, const D3DPRESENT_PARAMETERS& parameters,
                              Presentation* out) const {
        const D3DDISPLAYMODE current =
            parameters.Windowed ? runtime->CurrentDisplayMode() : D3DDISPLAYMODE{};
        return ResolvePresentation(parameters, focusWindow, current, out);
    }

    Runtime* runtime;
    HWND window = nullptr;  // where Present shows the back buffer; null: nowhere
    bool fullscreen = false;
    D3DDISPLAYMODE displayMode = {};
    DeviceState state;
    TextureBindings<Core> textures;
};

}  // namespace gfxcommon
