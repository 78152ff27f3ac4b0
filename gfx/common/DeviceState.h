// gfx/common/DeviceState.h
// The states a device records for drawing: the three transforms, render and stage states, the
// vertex shader, whether a scene is open and which texture each stage samples. Each runtime reads
// them when it draws.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace gfxcommon {

constexpr uint32_t MAX_TEXTURE_STAGES = 8;
constexpr uint32_t MAX_RENDER_STATES = 256;
constexpr uint32_t MAX_STAGE_STATES = 32;

// a x b, for row vectors.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b);

struct DeviceState {
    // Identity transforms, counter-clockwise culling, lighting on, stage 0 modulating the texture
    // with the colour and taking the texture's alpha, every other stage off.
    DeviceState();

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT SetVertexShader(DWORD handle);
    HRESULT BeginScene();
    HRESULT EndScene();
    D3DMATRIX WorldViewProjection() const;

    D3DMATRIX world, view, projection;
    DWORD renderStates[MAX_RENDER_STATES];
    DWORD stageStates[MAX_TEXTURE_STAGES][MAX_STAGE_STATES];
    DWORD vertexShader = 0;
    bool inScene = false;
};

// The texture each stage samples. A device binds textures without holding them; a texture that
// goes away unbinds itself through Forget. Core: the runtime's texture base, with its device.
template <typename Core>
class TextureBindings {
public:
    // Binds a texture of device (null unbinds); one of another device or runtime is refused.
    template <typename Device>
    HRESULT Bind(const Device* device, DWORD stage, IDirect3DBaseTexture8* texture) {
        if (stage >= MAX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
        Core* core = nullptr;
        if (texture) {
            core = dynamic_cast<Core*>(texture);
            if (!core || core->device != device) return D3DERR_INVALIDCALL;
        }
        bound[stage] = core;
        return D3D_OK;
    }
    void Forget(const Core* texture) {
        for (Core*& core : bound) {
            if (core == texture) core = nullptr;
        }
    }
    Core* operator[](uint32_t stage) const { return bound[stage]; }

private:
    Core* bound[MAX_TEXTURE_STAGES] = {};
};

}  // namespace gfxcommon
