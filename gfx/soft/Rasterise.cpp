// gfx/soft/Rasterise.cpp
// Triangle setup (winding, snapping, attribute planes) and the edge-function scan.
#include "gfx/soft/Rasterise.h"

#include <cmath>

namespace soft {

namespace {

constexpr int64_t SUBPIXEL_STEPS = 256;
// Screen coordinates beyond this are refused rather than snapped; clipping keeps real triangles
// within the target, so only broken input gets here.
constexpr double MAX_SCREEN_COORDINATE = 1 << 20;

struct FixedPoint {
    int64_t x, y;
};

bool Snap(float x, float y, FixedPoint* out) {
    const double dx = x, dy = y;
    if (!(std::fabs(dx) <= MAX_SCREEN_COORDINATE) || !(std::fabs(dy) <= MAX_SCREEN_COORDINATE)) {
        return false;
    }
    out->x = int64_t(std::floor(dx * SUBPIXEL_STEPS + 0.5));
    out->y = int64_t(std::floor(dy * SUBPIXEL_STEPS + 0.5));
    return true;
}

// One edge a -> b: value (b - a) x (p - a), positive inside for a triangle of positive area.
struct Edge {
    int64_t dx, dy;
    int64_t bias;  // 0 on top and left edges, -1 elsewhere: a centre exactly on the edge counts
                   // for the triangle on its top or left side only
    int64_t ax, ay;

    void Set(const FixedPoint& a, const FixedPoint& b) {
        dx = b.x - a.x;
        dy = b.y - a.y;
        ax = a.x;
        ay = a.y;
        const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
        bias = topOrLeft ? 0 : -1;
    }
    int64_t At(int64_t px, int64_t py) const { return dx * (py - ay) - dy * (px - ax) + bias; }
};

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Everything the scan needs of a triangle that survived culling: its attribute planes, edges
// and the pixels whose centres may lie inside, clamped to the target.
struct TriangleSetup {
    AttributePlanes planes;
    Edge e[3];
    int64_t firstX, lastX, firstY, lastY;
};

// False when the triangle draws nothing: culled, degenerate, non-finite or off the target.
bool SetUpTriangle(const ScreenTriangle& triangle, DWORD cullMode, uint32_t width, uint32_t height,
                   TriangleSetup* setup) {
    FixedPoint p[3];
    for (int i = 0; i < 3; ++i) {
        if (!Snap(triangle.v[i].x, triangle.v[i].y, &p[i])) return false;
    }
    // Rows run down the screen, so a positive area is a clockwise turn as seen.
    const int64_t area =
        (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (area == 0) return false;
    if (cullMode == D3DCULL_CW && area > 0) return false;
    if (cullMode == D3DCULL_CCW && area < 0) return false;
    const ScreenVertex* v[3] = {&triangle.v[0], &triangle.v[1], &triangle.v[2]};
    if (area < 0) {
        const FixedPoint t = p[1];
        p[1] = p[2];
        p[2] = t;
        const ScreenVertex* tv = v[1];
        v[1] = v[2];
        v[2] = tv;
    }

    // Attribute planes from the snapped positions, so colour and coverage agree.
    AttributePlanes& planes = setup->planes;
    const double x0 = double(p[0].x) / SUBPIXEL_STEPS, y0 = double(p[0].y) / SUBPIXEL_STEPS;
    const double x1 = double(p[1].x) / SUBPIXEL_STEPS - x0,
                 y1 = double(p[1].y) / SUBPIXEL_STEPS - y0;
    const double x2 = double(p[2].x) / SUBPIXEL_STEPS - x0,
                 y2 = double(p[2].y) / SUBPIXEL_STEPS - y0;
    const double det = x1 * y2 - x2 * y1;
    planes.originX = x0;
    planes.originY = y0;
    for (uint32_t i = 0; i < ATTR_COUNT; ++i) {
        const double a0 = v[0]->attr[i];
        const double a1 = double(v[1]->attr[i]) - a0;
        const double a2 = double(v[2]->attr[i]) - a0;
        planes.base[i] = a0;
        planes.ddx[i] = (a1 * y2 - a2 * y1) / det;
        planes.ddy[i] = (a2 * x1 - a1 * x2) / det;
    }

    setup->e[0].Set(p[1], p[2]);
    setup->e[1].Set(p[2], p[0]);
    setup->e[2].Set(p[0], p[1]);

    // Pixels whose centres (i + 1/2, j + 1/2) may lie inside, clamped to the target.
    int64_t minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 3; ++i) {
        if (p[i].x < minX) minX = p[i].x;
        if (p[i].x > maxX) maxX = p[i].x;
        if (p[i].y < minY) minY = p[i].y;
        if (p[i].y > maxY) maxY = p[i].y;
    }
    const int64_t half = SUBPIXEL_STEPS / 2;
    int64_t firstX = FloorDiv(minX - half, SUBPIXEL_STEPS);
    int64_t lastX = FloorDiv(maxX - half, SUBPIXEL_STEPS) + 1;
    int64_t firstY = FloorDiv(minY - half, SUBPIXEL_STEPS);
    int64_t lastY = FloorDiv(maxY - half, SUBPIXEL_STEPS) + 1;
    if (firstX < 0) firstX = 0;
    if (firstY < 0) firstY = 0;
    if (lastX > int64_t(width) - 1) lastX = int64_t(width) - 1;
    if (lastY > int64_t(height) - 1) lastY = int64_t(height) - 1;
    if (firstX > lastX || firstY > lastY) return false;
    setup->firstX = firstX;
    setup->lastX = lastX;
    setup->firstY = firstY;
    setup->lastY = lastY;
    return true;
}

// Tests every pixel of each row of the box.
void ScanPlain(const TriangleSetup& setup, SpanSink& sink) {
    const Edge* e = setup.e;
    const int64_t half = SUBPIXEL_STEPS / 2;
    for (int64_t y = setup.firstY; y <= setup.lastY; ++y) {
        const int64_t py = y * SUBPIXEL_STEPS + half;
        const int64_t px = setup.firstX * SUBPIXEL_STEPS + half;
        int64_t w0 = e[0].At(px, py), w1 = e[1].At(px, py), w2 = e[2].At(px, py);
        const int64_t step0 = -e[0].dy * SUBPIXEL_STEPS;
        const int64_t step1 = -e[1].dy * SUBPIXEL_STEPS;
        const int64_t step2 = -e[2].dy * SUBPIXEL_STEPS;
        int64_t begin = -1, end = -1;
        // The inside pixels of a row are contiguous: the triangle is convex.
        for (int64_t x = setup.firstX; x <= setup.lastX; ++x) {
            if ((w0 | w1 | w2) >= 0) {
                if (begin < 0) begin = x;
                end = x + 1;
            } else if (begin >= 0) {
                break;
            }
            w0 += step0;
            w1 += step1;
            w2 += step2;
        }
        if (begin >= 0) {
            sink.DrawSpan(setup.planes, Span{uint32_t(y), uint32_t(begin), uint32_t(end)});
        }
    }
}

// The edges of one row as functions of x: value[i] + step[i] (x - firstX), inside when not
// negative. An edge with a positive step bounds the span on the left, a negative one on the
// right, a zero one takes the whole row or none of it.
struct RowEdges {
    int64_t value[3];
    int64_t step[3];
    uint32_t left[3], right[3];
    uint32_t leftCount, rightCount;
    int64_t firstX;

    bool LeftInside(int64_t x) const { return InsideAll(left, leftCount, x); }
    bool RightInside(int64_t x) const { return InsideAll(right, rightCount, x); }
    // Whether x is inside each of the count edges listed in edges.
    bool InsideAll(const uint32_t* edges, uint32_t count, int64_t x) const {
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = edges[k];
            if (value[i] + step[i] * (x - firstX) < 0) return false;
        }
        return true;
    }
};

// The same spans as ScanPlain without testing every pixel: each row's span is the pixels that
// are inside the left-bounding edges (a run to the right end) and inside the right-bounding ones
// (a run from the left end). Both ends are found by stepping from the previous row's, so a row
// costs about the distance its ends moved. Each test is the same exact edge value as the plain
// scan's, so the spans are the same.
void ScanSpans(const TriangleSetup& setup, SpanSink& sink) {
    const int64_t half = SUBPIXEL_STEPS / 2;
    const int64_t firstX = setup.firstX, lastX = setup.lastX;
    RowEdges row;
    row.firstX = firstX;
    row.leftCount = row.rightCount = 0;
    uint32_t flat[3], flatCount = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        row.step[i] = -setup.e[i].dy * SUBPIXEL_STEPS;
        if (row.step[i] > 0) {
            row.left[row.leftCount++] = i;
        } else if (row.step[i] < 0) {
            row.right[row.rightCount++] = i;
        } else {
            flat[flatCount++] = i;
        }
    }
    const int64_t px = firstX * SUBPIXEL_STEPS + half;
    int64_t begin = firstX, last = lastX;  // the previous row's ends, where the search starts
    for (int64_t y = setup.firstY; y <= setup.lastY; ++y) {
        const int64_t py = y * SUBPIXEL_STEPS + half;
        for (uint32_t i = 0; i < 3; ++i) row.value[i] = setup.e[i].At(px, py);
        bool rowInside = true;
        for (uint32_t k = 0; k < flatCount; ++k) rowInside = rowInside && row.value[flat[k]] >= 0;
        if (!rowInside) continue;
        // The first pixel inside the left edges, lastX + 1 when there is none.
        int64_t x = begin < firstX ? firstX : begin > lastX + 1 ? lastX + 1 : begin;
        while (x > firstX && row.LeftInside(x - 1)) --x;
        while (x <= lastX && !row.LeftInside(x)) ++x;
        begin = x;
        if (begin > lastX) continue;
        // The last pixel inside the right edges, begin - 1 when there is none from begin on.
        x = last < begin - 1 ? begin - 1 : last > lastX ? lastX : last;
        while (x < lastX && row.RightInside(x + 1)) ++x;
        while (x >= begin && !row.RightInside(x)) --x;
        last = x;
        if (last < begin) continue;
        sink.DrawSpan(setup.planes, Span{uint32_t(y), uint32_t(begin), uint32_t(last + 1)});
    }
}

}  // namespace

void RasteriseTriangle(const ScreenTriangle& triangle, DWORD cullMode, uint32_t width,
                       uint32_t height, SpanSink& sink) {
    TriangleSetup setup;
    if (SetUpTriangle(triangle, cullMode, width, height, &setup)) ScanSpans(setup, sink);
}

void RasteriseTrianglePlain(const ScreenTriangle& triangle, DWORD cullMode, uint32_t width,
                            uint32_t height, SpanSink& sink) {
    TriangleSetup setup;
    if (SetUpTriangle(triangle, cullMode, width, height, &setup)) ScanPlain(setup, sink);
}

}  // namespace soft
