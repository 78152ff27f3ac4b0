// gfx/common/DeviceState.cpp
#include "gfx/common/DeviceState.h"

#include <cstring>

namespace gfxcommon {

namespace {

D3DMATRIX IdentityMatrix() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

// With row vectors, v x (a x b) equals (v x a) x b, so a takes effect before b. The sums go into a
// separate r, so neither input changes while it is still being read.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

DeviceState::DeviceState() {
    world = view = projection = IdentityMatrix();
    // Both arrays are cleared before the defaults go in: a state not named below reads as 0, and
    // clearing later would wipe the defaults.
    std::memset(renderStates, 0, sizeof renderStates);
    std::memset(stageStates, 0, sizeof stageStates);
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_LIGHTING] = TRUE;
    for (uint32_t stage = 0; stage < MAX_TEXTURE_STAGES; ++stage) {
        stageStates[stage][D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stageStates[stage][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stageStates[stage][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        stageStates[stage][D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    }
}

HRESULT DeviceState::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // The null test comes before the switch because the three stored cases dereference matrix.
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD:
            world = *matrix;
            return D3D_OK;
        case D3DTS_VIEW:
            view = *matrix;
            return D3D_OK;
        case D3DTS_PROJECTION:
            projection = *matrix;
            return D3D_OK;
        default:
            break;
    }
    // Texture transforms and further world matrices are accepted and not used.
    if ((state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
        (state > D3DTS_WORLD && state < 512)) {
        // D3DTS_WORLD is 256, so 257 to 511 succeed here while world keeps its matrix; 512 is
        // refused below.
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT DeviceState::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The state is used directly as an array index, so 255 is the last one accepted. The value
    // itself is stored unchecked.
    if (state >= MAX_RENDER_STATES) return D3DERR_INVALIDCALL;
    renderStates[state] = value;
    return D3D_OK;
}

HRESULT DeviceState::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Both indexes are tested before the write; the last slot is stage 7, type 31.
    if (stage >= MAX_TEXTURE_STAGES || type >= MAX_STAGE_STATES) return D3DERR_INVALIDCALL;
    stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceState::SetVertexShader(DWORD handle) {
    vertexShader = handle;
    return D3D_OK;
}

HRESULT DeviceState::BeginScene() {
    // Scenes don't nest: a second BeginScene fails and leaves the first open. DrawPrimitiveUP
    // refuses to draw unless inScene is set.
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

HRESULT DeviceState::EndScene() {
    if (!inScene) return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

D3DMATRIX DeviceState::WorldViewProjection() const {
    // World is applied first, then view, then projection; the product is recomputed on each call,
    // so it reflects the latest SetTransform.
    return MultiplyMatrices(MultiplyMatrices(world, view), projection);
}

}  // namespace gfxcommon
