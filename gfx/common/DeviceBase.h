// gfx/common/DeviceBase.h
// The part of a device both runtimes keep the same way: its reference count, its runtime, its
// display mode and the states it records for drawing. Creation, textures and drawing are each
// runtime's own.
#pragma once

#include "gfx/D3D8.h"
#include "gfx/common/DeviceState.h"
#include "gfx/common/Objects.h"
#include "gfx/common/Presentation.h"

namespace gfxcommon {

// Runtime: the runtime's IDirect3D8 object, held (AddRef and Release) by the derived device.
// Core: the runtime's texture base.
template <typename Runtime, typename Core>
class DeviceBase : public Counted<IDirect3DDevice8> {
public:
    HRESULT GetDirect3D(IDirect3D8** direct3d) override {
        if (!direct3d) return D3DERR_INVALIDCALL;
        runtime->AddRef();
        *direct3d = runtime;
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override {
        if (!mode) return D3DERR_INVALIDCALL;
        *mode = displayMode;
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

    // A texture that goes away unbinds itself.
    void ForgetTexture(Core* texture) { textures.Forget(texture); }

protected:
    explicit DeviceBase(Runtime* owner) : runtime(owner) {}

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
