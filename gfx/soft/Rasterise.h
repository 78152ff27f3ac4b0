// gfx/soft/Rasterise.h
// The second drawing stage: a screen triangle is culled by its winding, snapped to 1/256 pixel
// and scanned with integer edge functions under a top-left fill rule, so that triangles sharing
// an edge cover each pixel once. It hands the pixel stage (Sample.h) one span per row together
// with the triangle's attribute planes.
#pragma once

#include <cstdint>

#include "gfx/soft/Geometry.h"

namespace soft {

// Each attribute of a triangle as a plane over the screen: value at pixel coordinates (x, y) is
// base + ddx (x - originX) + ddy (y - originY).
struct AttributePlanes {
    double originX, originY;
    double base[ATTR_COUNT];
    double ddx[ATTR_COUNT];
    double ddy[ATTR_COUNT];
};

// Pixels [xBegin, xEnd) of row y, all inside the target; their centres lie in the triangle.
struct Span {
    uint32_t y;
    uint32_t xBegin;
    uint32_t xEnd;
};

class SpanSink {
public:
    virtual void DrawSpan(const AttributePlanes& planes, const Span& span) = 0;

protected:
    ~SpanSink() = default;
};

// Draws the triangle into a target of width x height pixels, clipping to it. cullMode is a
// D3DCULL value: D3DCULL_CW drops triangles wound clockwise on the screen, D3DCULL_CCW those
// wound counter-clockwise, anything else none. Degenerate and non-finite triangles draw nothing.
// Each row's span is found from where the previous row's ends were.
void RasteriseTriangle(const ScreenTriangle& triangle, DWORD cullMode, uint32_t width,
                       uint32_t height, SpanSink& sink);
// The reference scan: every pixel of the triangle's box tested against the three edges. It hands
// the sink the same spans, with the same planes, in the same order.
void RasteriseTrianglePlain(const ScreenTriangle& triangle, DWORD cullMode, uint32_t width,
                            uint32_t height, SpanSink& sink);

}  // namespace soft
