// gfx/soft/Draw.cpp
// What Clear and DrawPrimitiveUP do once the device base has checked their arguments; drawing
// assembles the stages Geometry (transform, clip, viewport) -> Rasterise (cull, scan) -> Sample
// (shade, write).
#include "gfx/soft/Geometry.h"
#include "gfx/soft/Objects.h"
#include "gfx/soft/Rasterise.h"
#include "gfx/soft/Sample.h"

namespace soft {

namespace {

// The view points into the back buffer's own pixels, so whatever is drawn through it lands there
// directly.
TargetView ViewOf(BackBuffer& b) {
    return TargetView{b.format, b.width, b.height, b.pitchBytes, b.pixels.get()};
}

}  // namespace

HRESULT Device::ClearTarget(DWORD count, const D3DRECT* rects, D3DCOLOR color) {
    const TargetView target = ViewOf(backBuffer);
    const auto fill = AreFastPathsEnabled() ? FillTargetRect : FillTargetRectPlain;
    // No rectangles means the whole target.
    if (count == 0) {
        fill(target, 0, 0, target.width, target.height, color);
        return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) {
        fill(target, rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, color);
    }
    return D3D_OK;
}

HRESULT Device::DrawTriangles(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                              UINT vertexStride) {
    // A stride larger than the vertex is allowed; the extra bytes are stepped over. A smaller one
    // would make vertices overlap.
    if (state.vertexShader != FVF_XYZ_DIFFUSE_TEX1 || vertexStride < FVF_XYZ_DIFFUSE_TEX1_BYTES) {
        return D3DERR_INVALIDCALL;
    }

    const D3DMATRIX worldViewProjection = state.WorldViewProjection();
    // The view keeps its null pixels when stage 0 has no texture or one that is a cube or volume.
    // Otherwise the top level alone is sampled, straight from its system-memory bits.
    TextureView texture = {0, 0, 0, 0, nullptr};
    const TextureCore* bound = textures[0];
    if (bound && bound->type == D3DRTYPE_TEXTURE) {
        const Level& top = bound->LevelAt(0, 0);
        texture = TextureView{bound->format, top.layout.width, top.layout.height, top.layout.pitch,
                              top.bits};
    }
    const DWORD* stageStates = state.stageStates[0];
    const ColorStage stage = {stageStates[D3DTSS_COLOROP], stageStates[D3DTSS_COLORARG1],
                              stageStates[D3DTSS_COLORARG2]};
    const TargetView target = ViewOf(backBuffer);
    const bool fast = AreFastPathsEnabled();
    // Shared by all triangles of the call, so texture, stage and target are fixed before the loop.
    PixelStage pixels(texture, stage, target, !fast);
    const DWORD cullMode = state.renderStates[D3DRS_CULLMODE];
    const uint8_t* base = static_cast<const uint8_t*>(vertexData);

    for (UINT n = 0; n < primitiveCount; ++n) {
        // Vertex indices of triangle n; odd strip triangles swap two so all keep one winding.
        UINT index[3];
        // A list takes three fresh vertices each time: triangle 2 uses 6, 7 and 8.
        if (type == D3DPT_TRIANGLELIST) {
            index[0] = 3 * n, index[1] = 3 * n + 1, index[2] = 3 * n + 2;
        } else if (type == D3DPT_TRIANGLESTRIP) {
            // Triangle 1 of a strip uses 1, 3, 2 and triangle 2 uses 2, 3, 4. Without the swap,
            // culling would drop every other triangle.
            index[0] = n;
            index[1] = n % 2 ? n + 2 : n + 1;
            index[2] = n % 2 ? n + 1 : n + 2;
        } else {
            // The remaining case is a fan around vertex 0: triangle 2 uses 0, 3 and 4.
            index[0] = 0, index[1] = n + 1, index[2] = n + 2;
        }
        ClipVertex corners[3];
        for (int i = 0; i < 3; ++i) {
            // The index is widened before multiplying, so that where size_t has 64 bits a large
            // offset does not wrap at 32.
            corners[i] =
                TransformVertex(worldViewProjection, base + size_t(index[i]) * vertexStride);
        }
        ClipVertex polygon[MAX_CLIPPED_VERTICES];
        const uint32_t count = ClipTriangle(corners, polygon);
        // Nothing is left inside the view volume, so there is nothing to project.
        if (count < 3) continue;
        ScreenVertex screen[MAX_CLIPPED_VERTICES];
        for (uint32_t i = 0; i < count; ++i) {
            // Projection divides by w, so it has to follow clipping, which removes points behind
            // the eye.
            screen[i] = ProjectToViewport(polygon[i], target.width, target.height);
        }
        // The clipped polygon is convex, so a fan from its first corner covers it in the same
        // winding: five corners give 0 1 2, 0 2 3 and 0 3 4.
        for (uint32_t i = 1; i + 1 < count; ++i) {
            const ScreenTriangle triangle = {{screen[0], screen[i], screen[i + 1]}};
            if (fast) {
                RasteriseTriangle(triangle, cullMode, target.width, target.height, pixels);
            } else {
                RasteriseTrianglePlain(triangle, cullMode, target.width, target.height, pixels);
            }
        }
    }
    return D3D_OK;
}

}  // namespace soft
