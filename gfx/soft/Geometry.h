// gfx/soft/Geometry.h
// The first drawing stage: vertices of format 0x142 through world x view x projection into clip
// space, clipping against the six planes of the view volume, and the viewport mapping that hands
// the rasteriser screen triangles. Rasterise.h takes it from there.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace soft {

// The vertex the demonstration draws: position, diffuse colour, one pair of texture coordinates.
constexpr DWORD FVF_XYZ_DIFFUSE_TEX1 = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t FVF_XYZ_DIFFUSE_TEX1_BYTES = 24;

// Interpolated along with the position: 1/w first, then u, v and the colour (0 to 255), each
// multiplied by 1/w once projected so that straight-line interpolation on screen is correct.
enum Attribute : uint32_t {
    ATTR_INV_W = 0,
    ATTR_U = 1,
    ATTR_V = 2,
    ATTR_RED = 3,
    ATTR_GREEN = 4,
    ATTR_BLUE = 5,
    ATTR_ALPHA = 6,
    ATTR_COUNT = 7,
};

// A vertex in clip space; attr[ATTR_INV_W] is unused here.
struct ClipVertex {
    float x, y, z, w;
    float attr[ATTR_COUNT];
};

// A vertex on the screen: pixel coordinates (pixel (i, j) covers [i, i+1) x [j, j+1), rows
// top-down) and attributes divided by w, with 1/w itself first.
struct ScreenVertex {
    float x, y;
    float attr[ATTR_COUNT];
};

struct ScreenTriangle {
    ScreenVertex v[3];
};

// Reads one 0x142 vertex (unaligned bytes) and takes it to clip space.
ClipVertex TransformVertex(const D3DMATRIX& worldViewProjection, const uint8_t* vertex);

// Clipping a triangle against six planes adds at most one vertex per plane.
constexpr uint32_t MAX_CLIPPED_VERTICES = 9;

// Clips the triangle to the view volume (-w <= x, y <= w, 0 <= z <= w) into a convex polygon;
// returns its vertex count, 0 when nothing is left. A point where an edge meets a plane is
// computed from the edge's inside end whichever way the edge runs, so triangles sharing an edge
// get the same cut.
uint32_t ClipTriangle(const ClipVertex in[3], ClipVertex out[MAX_CLIPPED_VERTICES]);

// Divides by w and maps onto a viewport of the whole target.
ScreenVertex ProjectToViewport(const ClipVertex& v, uint32_t width, uint32_t height);

}  // namespace soft
