// gfx/soft/Geometry.cpp
// Vertex transform, clipping against the view volume, viewport mapping.
#include "gfx/soft/Geometry.h"

#include <cstring>

namespace soft {

// Multiplies the position as a row vector, with an implied w of 1, by the matrix. The vertex is 24
// bytes: position at 0, colour at 12, texture coordinates at 16. Copying them out with memcpy
// avoids any demand on the caller's alignment.
ClipVertex TransformVertex(const D3DMATRIX& m, const uint8_t* vertex) {
    float p[3], uv[2];
    uint32_t color;
    std::memcpy(p, vertex, sizeof p);
    std::memcpy(&color, vertex + 12, sizeof color);
    std::memcpy(uv, vertex + 16, sizeof uv);
    ClipVertex out;
    out.x = p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41;
    out.y = p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42;
    out.z = p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43;
    out.w = p[0] * m._14 + p[1] * m._24 + p[2] * m._34 + m._44;
    // Filled in by ProjectToViewport; zero until then, so clipping interpolates a defined value.
    out.attr[ATTR_INV_W] = 0.0f;
    out.attr[ATTR_U] = uv[0];
    out.attr[ATTR_V] = uv[1];
    // Channels stay in the range 0 to 255 rather than 0 to 1: colour 0xFFFF8000 gives red 255,
    // green 128, blue 0 and alpha 255.
    out.attr[ATTR_RED] = float(color >> 16 & 0xFF);
    out.attr[ATTR_GREEN] = float(color >> 8 & 0xFF);
    out.attr[ATTR_BLUE] = float(color & 0xFF);
    out.attr[ATTR_ALPHA] = float(color >> 24);
    return out;
}

namespace {

// Signed distance to each plane of the view volume, inside when not negative.
float PlaneDistance(const ClipVertex& v, uint32_t plane) {
    // x and y run from -w to w, but z runs from 0 to w as Direct3D defines it, hence the plain z
    // for the near plane.
    switch (plane) {
        case 0:
            return v.w + v.x;
        case 1:
            return v.w - v.x;
        case 2:
            return v.w + v.y;
        case 3:
            return v.w - v.y;
        case 4:
            return v.z;
        default:
            return v.w - v.z;
    }
}

ClipVertex Intersect(const ClipVertex& inside, float dInside, const ClipVertex& outside,
                     float dOutside) {
    // The inside distance is not negative and the outside one is, so the divisor is positive.
    // Distances 3 and -1 give t = 3 / 4, three quarters of the way out.
    const float t = dInside / (dInside - dOutside);
    ClipVertex r;
    r.x = inside.x + t * (outside.x - inside.x);
    r.y = inside.y + t * (outside.y - inside.y);
    r.z = inside.z + t * (outside.z - inside.z);
    r.w = inside.w + t * (outside.w - inside.w);
    // Attributes are still linear here, before the division by w, so the same t serves them.
    for (uint32_t i = 0; i < ATTR_COUNT; ++i) {
        r.attr[i] = inside.attr[i] + t * (outside.attr[i] - inside.attr[i]);
    }
    return r;
}

// One Sutherland-Hodgman pass; returns the new count.
uint32_t ClipAgainstPlane(const ClipVertex* in, uint32_t count, uint32_t plane, ClipVertex* out) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        // The remainder closes the polygon by pairing the last corner with the first.
        const ClipVertex& b = in[(i + 1) % count];
        const float da = PlaneDistance(a, plane);
        const float db = PlaneDistance(b, plane);
        const bool aIn = da >= 0.0f;
        const bool bIn = db >= 0.0f;
        // Corner first, crossing second keeps the corners in order around the polygon. Both
        // crossing cases pass the inside end first, so an edge shared by two triangles is cut at
        // the same point whichever way it is walked.
        if (aIn) out[n++] = a;
        if (aIn && !bIn) out[n++] = Intersect(a, da, b, db);
        if (!aIn && bIn) out[n++] = Intersect(b, db, a, da);
    }
    return n;
}

}  // namespace

uint32_t ClipTriangle(const ClipVertex in[3], ClipVertex out[MAX_CLIPPED_VERTICES]) {
    // NaN coordinates compare false everywhere: such a triangle is dropped, not drawn.
    uint32_t outsideAny = 0;
    for (uint32_t plane = 0; plane < 6; ++plane) {
        for (uint32_t i = 0; i < 3; ++i) {
            const float d = PlaneDistance(in[i], plane);
            // Collects one bit per plane that some corner lies beyond. A triangle that only passes
            // the right side, x > w, sets bit 1, so only plane 1 is clipped below.
            if (!(d >= 0.0f)) outsideAny |= 1u << plane;
            if (d != d) return 0;
        }
    }
    ClipVertex a[MAX_CLIPPED_VERTICES + 1], b[MAX_CLIPPED_VERTICES + 1];
    for (uint32_t i = 0; i < 3; ++i) a[i] = in[i];
    uint32_t count = 3;
    ClipVertex* from = a;
    ClipVertex* to = b;
    for (uint32_t plane = 0; plane < 6 && count >= 3; ++plane) {
        // Skipping is sound because clipping only makes points within the original triangle: a
        // plane with all three corners inside has every later point inside too.
        if (!(outsideAny >> plane & 1)) continue;
        count = ClipAgainstPlane(from, count, plane, to);
        // The buffers trade places after each pass, so from holds the latest polygon, and the
        // final copy reads it there.
        ClipVertex* t = from;
        from = to;
        to = t;
    }
    if (count < 3) return 0;
    for (uint32_t i = 0; i < count; ++i) out[i] = from[i];
    return count;
}

// Expects a clipped vertex whose w is not zero. On a target 640 wide, x / w = 0 lands at 320; y is
// flipped, so y / w = 1 is the top row's edge, 0.
ScreenVertex ProjectToViewport(const ClipVertex& v, uint32_t width, uint32_t height) {
    const float invW = 1.0f / v.w;
    ScreenVertex s;
    s.x = (v.x * invW + 1.0f) * 0.5f * float(width);
    s.y = (1.0f - v.y * invW) * 0.5f * float(height);
    s.attr[ATTR_INV_W] = invW;
    // Attributes divided by w vary linearly across the screen, and dividing by the interpolated 1
    // / w recovers them at a pixel. Starting at 1 relies on ATTR_INV_W being slot 0, which was
    // just set.
    for (uint32_t i = 1; i < ATTR_COUNT; ++i) s.attr[i] = v.attr[i] * invW;
    return s;
}

}  // namespace soft
