// tests/gfx/DrawTest.cpp
// Drawing through the device, read back from the back buffer: coverage of known pixels, texel
// mapping and wrapping, the colour operation, culling, perspective-correct texturing, clipping,
// Clear and the sampled formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/Ref.h"
#include "gfx/soft/SoftRuntime.h"
#include "tests/support/SoftDevice.h"

namespace {

// One vertex as DrawPrimitiveUP reads it from user memory: position at byte 0, colour at 12,
// texture coordinates at 16. The order must agree with the format code 0x142 set in SetUp, which
// is position 0x002, diffuse 0x040 and one texture set 0x100.
struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
// The draw calls in these tests pass the stride as a literal 24, so a new member or padding has to
// stop the build here rather than shift each later vertex.
static_assert(sizeof(Vertex) == 24);

// The three channels differ and none is zero, so swapped channels or a buffer that was never
// cleared both show up. The tests mask off the top byte because pixels are read back without
// alpha.
constexpr uint32_t CLEAR_COLOR = 0xFF102030;

D3DMATRIX Identity() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// A left-handed perspective projection with cot(fov/2) = scale, aspect 1.
D3DMATRIX Perspective(float scale, float zn, float zf) {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = scale;
    // Together with _43 this takes depth zn to 0 and zf to 1 after the division by w. With 1 and
    // 100, z = 1 gives 100/99 - 100/99 = 0, and z = 100 gives 9900/99 = 100, which over w = 100 is
    // 1.
    m._33 = zf / (zf - zn);
    // Copies the view depth into w. As _44 stays 0, w is exactly z, which is what the clipping and
    // perspective tests calculate with.
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// Fixture for drawing on a small device, 64 x 64 unless a subclass overrides the size. With all
// three transforms at identity, vertex positions are clip coordinates with w = 1, so x = -1 is the
// left edge, x = 1 the right edge, and one unit is 32 pixels.
class Draw : public SoftDeviceTest {
protected:
    void SetUp() override {
        SoftDeviceTest::SetUp();
        const D3DMATRIX identity = Identity();
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        // Direct3D culls counter-clockwise triangles and lights vertices by default. Both are
        // turned off so that a test need not care about winding and so that the vertex colour
        // reaches the pixel unchanged.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetVertexShader(0x142);
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, CLEAR_COLOR, 1.0f, 0));
    }

    // A texture whose level 0 holds f(x, y) as A8R8G8B8 (or another 32-bit format).
    IDirect3DTexture8* MakeTexture(UINT w, UINT h, std::function<uint32_t(UINT, UINT)> f,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8) {
        // Stays null if creation fails. The checks here are EXPECT because ASSERT can only be used
        // in functions returning void. The caller receives the texture's one reference and must
        // release it, usually by putting it in a Ref.
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(D3D_OK, device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t));
        if (!t) return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, 0));
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) {
                const uint32_t v = f(x, y);
                // Rows are stepped by the locked pitch, which may be larger than w * 4. Four bytes
                // are written per texel, so a 16-bit format must not be passed to this helper.
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &v, 4);
            }
        }
        EXPECT_EQ(D3D_OK, t->UnlockRect(0));
        return t;
    }

    // A strip quad from (x0, y0) to (x1, y1) at depth z, lower left first, u from u0 to u1 left to
    // right and v from v0 at the top to v1 at the bottom.
    static void Quad(Vertex out[4], float x0, float y0, float x1, float y1, float z, uint32_t color,
                     float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        // Clip y points up but rows and v count downwards, so the lower vertices take v1 and the
        // upper ones v0. The two triangles of the strip share the diagonal from lower right
        // (out[1]) to upper left (out[2]).
        out[0] = {x0, y0, z, color, u0, v1};
        out[1] = {x1, y0, z, color, u1, v1};
        out[2] = {x0, y1, z, color, u0, v0};
        out[3] = {x1, y1, z, color, u1, v0};
    }

    // Opens and closes its own scene, so it must not be called between BeginScene and EndScene: a
    // nested BeginScene is refused. The draw's result is returned unchecked for the caller to
    // judge.
    HRESULT DrawStrip(const Vertex* v, UINT triangles) {
        EXPECT_EQ(D3D_OK, device->BeginScene());
        const HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, triangles, v, 24);
        EXPECT_EQ(D3D_OK, device->EndScene());
        return hr;
    }

    uint32_t Pixel(uint32_t x, uint32_t y) { return soft::ReadBackBufferPixel(device, x, y); }
};

// Gives each texel of a texture up to 64 x 64 its own colour, so that a wrong lookup cannot pass
// by chance. Texel (3, 5) is red 13, green 22, blue 8, or 0xFF0D1608. At x = 64 red would be 257,
// which spills into alpha and repeats the red of x = 0.
uint32_t UniqueTexel(UINT x, UINT y) {
    return 0xFF000000u | (x * 4 + 1) << 16 | (y * 4 + 2) << 8 | ((x + y) & 0xFF);
}

}  // namespace

TEST_F(Draw, AFullScreenQuadMapsEachTexelOntoItsPixel) {
    Ref<IDirect3DTexture8> t(MakeTexture(64, 64, UniqueTexel));
    ASSERT_EQ(D3D_OK, device->SetTexture(0, t.Get()));
    Vertex v[4];
    Quad(v, -1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // The centre of pixel x has u = (x + 0.5) / 64, which times 64 texels is x + 0.5, the
            // middle of texel x. Half a texel of slack on each side keeps rounding out of the
            // result, and white vertices leave the texel colour as it is.
            ASSERT_EQ(UniqueTexel(x, y) & 0xFFFFFF, Pixel(x, y)) << x << "," << y;
        }
    }
    device->SetTexture(0, nullptr);
}

TEST_F(Draw, AQuadCoversExactlyItsPixels) {
    // x from -0.5 to 0.25 is pixels 16 to 39; y from 0.75 down to -0.25 is rows 8 to 39.
    Vertex v[4];
    Quad(v, -0.5f, -0.25f, 0.25f, 0.75f, 0.0f, 0xFF40C080);
    ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 16 && x < 40 && y >= 8 && y < 40;
            // The edges fall on whole pixel positions, so centre 15.5 is outside and 16.5 inside,
            // with no centre on an outer edge. Checking every pixel also catches a gap along the
            // shared diagonal, which would show the clear colour.
            ASSERT_EQ(inside ? 0x40C080u : (CLEAR_COLOR & 0xFFFFFF), Pixel(x, y)) << x << "," << y;
        }
    }
}

TEST_F(Draw, TextureCoordinatesWrapBeyondZeroAndOne) {
    Ref<IDirect3DTexture8> t(MakeTexture(8, 4, UniqueTexel));
    ASSERT_EQ(D3D_OK, device->SetTexture(0, t.Get()));
    Vertex v[4];
    Quad(v, -1, -1, 1, 1, 0.5f, 0xFFFFFFFF, -1.0f, 0.0f, 2.0f, 3.0f);  // u -1..2, v 0..3
    ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const double u = -1.0 + 3.0 * (x + 0.5) / 64, vv = 3.0 * (y + 0.5) / 64;
            // Subtracting the floor wraps negative coordinates upwards. For pixel 0, u is
            // -0.9765625 and its floor -1, which leaves 0.0234375, or 0.1875 of a texel, so texel
            // 0. Scaled to texels, u is an odd number of sixteenths and v an odd number of
            // thirty-seconds, so no sample lands on a texel border.
            const UINT tx = UINT(std::floor((u - std::floor(u)) * 8));
            const UINT ty = UINT(std::floor((vv - std::floor(vv)) * 4));
            ASSERT_EQ(UniqueTexel(tx, ty) & 0xFFFFFF, Pixel(x, y)) << x << "," << y;
        }
    }
    device->SetTexture(0, nullptr);
}

TEST_F(Draw, TheTextureIsModulatedByTheVertexColour) {
    // With a single texel every coordinate samples the same colour, so only the colour operation
    // decides the result. Modulating it with 0xFF8040FF gives red 128 x 128 / 255 = 64.25, rounded
    // to 0x40, green 0x40 and blue 0x10.
    Ref<IDirect3DTexture8> t(MakeTexture(1, 1, [](UINT, UINT) { return 0xFF80FF10u; }));
    const struct {
        const char* why;
        bool textured;
        DWORD op, arg1, arg2;
        uint32_t diffuse, expected;
    } cases[] = {
        {"modulate: round(t x d / 255)", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0xFF8040FF, 0x404010},
        {"white vertices show the texel", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0xFFFFFFFF, 0x80FF10},
        {"no texture: the vertex colour", false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0xFF123456, 0x123456},
        {"select the texture", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF000000,
         0x80FF10},
        {"select the diffuse", true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF654321,
         0x654321},
        {"disabled stage: the diffuse", true, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0xFFABCDEF, 0xABCDEF},
        {"current is the diffuse at stage 0", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT,
         0xFF8040FF, 0x404010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case sets the texture and all three stage states, so nothing carries over from the
        // case before. No Clear is needed in between because the quad covers the whole target.
        device->SetTexture(0, c.textured ? t.Get() : nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        Vertex v[4];
        Quad(v, -1, -1, 1, 1, 0.5f, c.diffuse);
        ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
        // Both tested corners have their centres exactly on the diagonal shared by the two
        // triangles, so the fill rule has to give them to one of the two.
        EXPECT_EQ(c.expected, Pixel(0, 0));
        EXPECT_EQ(c.expected, Pixel(63, 63));
    }
    device->SetTexture(0, nullptr);
}

TEST_F(Draw, CullModesDropTrianglesByTheirWindingOnScreen) {
    // Seen on screen: (left, bottom) -> (left, top) -> (right, bottom) turns clockwise.
    const Vertex clockwise[3] = {
        {-1, -1, 0, 0xFFFF0000, 0, 0}, {-1, 1, 0, 0xFFFF0000, 0, 0}, {1, -1, 0, 0xFFFF0000, 0, 0}};
    // The same three points with the last two exchanged: equal coverage, opposite winding.
    const Vertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    const struct {
        DWORD mode;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {
        {D3DCULL_NONE, true, true},
        {D3DCULL_CW, false, true},
        {D3DCULL_CCW, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        device->SetRenderState(D3DRS_CULLMODE, c.mode);
        for (int which = 0; which < 2; ++which) {
            // Cleared before each draw, since red left from an earlier triangle would hide that
            // this one was dropped.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, CLEAR_COLOR, 1.0f, 0);
            device->BeginScene();
            ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1,
                                                      which ? counter : clockwise, 24));
            device->EndScene();
            const bool drawn = which ? c.counterDrawn : c.clockwiseDrawn;
            // The long side runs from the top left to the bottom right corner, and the triangle
            // lies below it. Centre (5.5, 50.5) is well inside, so the fill rule plays no part.
            EXPECT_EQ(drawn ? 0xFF0000u : (CLEAR_COLOR & 0xFFFFFF), Pixel(5, 50)) << which;
        }
    }
}

TEST_F(Draw, ASlantedQuadIsTexturedWithPerspective) {
    // The quad leans back: its bottom edge at depth 2, its top edge at depth 4.
    const D3DMATRIX projection = Perspective(1.0f, 1.0f, 100.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    Ref<IDirect3DTexture8> t(MakeTexture(8, 8, UniqueTexel));
    device->SetTexture(0, t.Get());
    const Vertex v[4] = {{-1, -1, 2, 0xFFFFFFFF, 0, 1},
                         {1, -1, 2, 0xFFFFFFFF, 1, 1},
                         {-1, 1, 4, 0xFFFFFFFF, 0, 0},
                         {1, 1, 4, 0xFFFFFFFF, 1, 0}};
    ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
    uint32_t checked = 0;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // The ray through the pixel centre meets the quad's plane at parameters (s, t).
            const double nx = (x + 0.5) / 32 - 1, ny = 1 - (y + 0.5) / 32;
            // On the quad y = 2t - 1 and depth = 2 + 2t, and solving ny = y / depth for t gives
            // this. Halfway up the quad on screen, at ny = -0.125, t is 1/3 where linear
            // interpolation would give 1/2, so texel row 5 is expected and not row 4. ny stays
            // below 1, so the divisor is positive.
            const double tq = (1 + 2 * ny) / (2 - 2 * ny);
            const double s = (nx * (2 + 2 * tq) + 1) / 2;
            const double u = s * 8, vv = (1 - tq) * 8;
            if (!(s > 0 && s < 1 && tq > 0 && tq < 1)) continue;
            // Only where the expected texel is clear of its borders.
            const double fu = u - std::floor(u), fv = vv - std::floor(vv);
            // Near a border the device's float arithmetic and these doubles may pick different
            // neighbours, so a twentieth of a texel on each side is left out.
            if (fu < 0.05 || fu > 0.95 || fv < 0.05 || fv > 0.95) continue;
            ++checked;
            ASSERT_EQ(UniqueTexel(UINT(u), UINT(vv)) & 0xFFFFFF, Pixel(x, y)) << x << "," << y;
        }
    }
    // Keeps the test from passing because the loop skipped everything. The quad covers about 24
    // rows of 24 pixels on average, 576 in all, and about four fifths of them clear the border
    // check.
    EXPECT_GT(checked, 300u);
    device->SetTexture(0, nullptr);
}

TEST_F(Draw, TrianglesBehindTheViewerAreClippedAtTheNearPlane) {
    const D3DMATRIX projection = Perspective(1.0f, 1.0f, 100.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // A floor from behind the viewer (z = -10) to far ahead (z = 50), below the eye.
    const Vertex v[4] = {{-20, -1, -10, 0xFF00FF00, 0, 0},
                         {20, -1, -10, 0xFF00FF00, 0, 0},
                         {-20, -1, 50, 0xFF00FF00, 0, 0},
                         {20, -1, 50, 0xFF00FF00, 0, 0}};
    // The two near vertices have w = -10. Divided without clipping, (-20, -1, -10) would land at
    // (2, 0.1), above the horizon, so the triangles have to be cut at the near plane before the
    // division.
    ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
    // At the near plane (z = 1) the floor is at y = -1, the bottom edge; at z = 50 it is just
    // below the horizon. Above the horizon nothing is drawn.
    EXPECT_EQ(0x00FF00u, Pixel(32, 63));
    EXPECT_EQ(0x00FF00u, Pixel(0, 40));
    // The far edge is at -1/50 = -0.02, which is 32.64 pixels down. Row 33 has its centre at 33.5,
    // on the floor, and row 31 at 31.5, above the horizon. Row 32 lies too close to the edge to be
    // a useful check.
    EXPECT_EQ(0x00FF00u, Pixel(32, 33));
    EXPECT_EQ(CLEAR_COLOR & 0xFFFFFF, Pixel(32, 31));
    EXPECT_EQ(CLEAR_COLOR & 0xFFFFFF, Pixel(0, 0));
    // Entirely behind the viewer: nothing.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, CLEAR_COLOR, 1.0f, 0);
    Vertex behind[4];
    Quad(behind, -1, -1, 1, 1, -3.0f, 0xFFFFFFFF);
    ASSERT_EQ(D3D_OK, DrawStrip(behind, 2));
    for (uint32_t y = 0; y < 64; y += 7) {
        for (uint32_t x = 0; x < 64; x += 7) EXPECT_EQ(CLEAR_COLOR & 0xFFFFFF, Pixel(x, y));
    }
}

TEST_F(Draw, HugeAndOffScreenTrianglesStayInsideTheBackBuffer) {
    // The sanitizer build watches every write; the back buffer is exactly its pixels.
    const Vertex huge[3] = {{-1000, -1000, 0.5f, 0xFF0000FF, 0, 0},
                            {1000, -1000, 0.5f, 0xFF0000FF, 0, 0},
                            {0, 3000, 0.5f, 0xFF0000FF, 0, 0}};
    // Blue is drawn first over the whole target and the three red triangles after it, in the same
    // scene. None of those may leave a pixel, so any red that gets through shows against the blue.
    device->BeginScene();
    ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, huge, 24));
    const Vertex off[3] = {{2, 2, 0.5f, 0xFFFF0000, 0, 0},
                           {3, 2, 0.5f, 0xFFFF0000, 0, 0},
                           {2, 3, 0.5f, 0xFFFF0000, 0, 0}};
    ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, off, 24));
    const Vertex beyondFar[3] = {{-1, -1, 1.5f, 0xFFFF0000, 0, 0},
                                 {1, -1, 1.5f, 0xFFFF0000, 0, 0},
                                 {0, 1, 1.5f, 0xFFFF0000, 0, 0}};
    ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, beyondFar, 24));
    // Comparisons with a NaN are false, so a vertex like this can slip through tests written to
    // reject what is outside. The draw must still report success and leave the target alone.
    const float nan = std::nanf("");
    const Vertex broken[3] = {{nan, 0, 0.5f, 0xFFFF0000, 0, 0},
                              {1, -1, 0.5f, 0xFFFF0000, 0, 0},
                              {0, 1, 0.5f, 0xFFFF0000, 0, 0}};
    ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, broken, 24));
    device->EndScene();
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(0x0000FFu, Pixel(x, y)) << x << "," << y;
    }
}

TEST_F(Draw, ClearFillsTheTargetOrItsRectangles) {
    const D3DRECT rects[2] = {{2, 3, 5, 4}, {60, 62, 100, 100}};
    // The right and bottom edges are exclusive: the first rectangle fills columns 2 to 4 of row 3
    // only. The second reaches past the target and is cut to columns 60 to 63 and rows 62 and 63.
    ASSERT_EQ(D3D_OK, device->Clear(2, rects, D3DCLEAR_TARGET, 0xFFABCDEF, 1.0f, 0));
    EXPECT_EQ(0xABCDEFu, Pixel(2, 3));
    EXPECT_EQ(0xABCDEFu, Pixel(4, 3));
    EXPECT_EQ(CLEAR_COLOR & 0xFFFFFF, Pixel(5, 3));
    EXPECT_EQ(CLEAR_COLOR & 0xFFFFFF, Pixel(2, 4));
    EXPECT_EQ(0xABCDEFu, Pixel(63, 63));
    EXPECT_EQ(CLEAR_COLOR & 0xFFFFFF, Pixel(59, 63));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    // A read outside the back buffer gives all ones. Real pixels come back with a zero top byte,
    // so the two cannot be confused.
    EXPECT_EQ(0xFFFFFFFFu, Pixel(64, 0));
}

TEST_F(Draw, DrawingNeedsASceneTheVertexFormatAndTriangles) {
    Vertex v[4];
    Quad(v, -1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 24));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->EndScene());
    ASSERT_EQ(D3D_OK, device->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device->BeginScene());
    // The vertex format needs 24 bytes, so a stride of 20 would make the vertices overlap and is
    // refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 20));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, 24));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitiveUP(2 /* lines */, 1, v, 24));
    // Zero triangles is a valid request that draws nothing, unlike the malformed calls around it.
    EXPECT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, v, 24));
    // This format has position and texture coordinates but no diffuse colour, and the draw is
    // refused although the pointer, stride and count are right.
    device->SetVertexShader(0x102);
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 24));
    // The refused calls leave the scene open, so it can still be ended once. The white quad would
    // have covered the pixel read next, so the clear colour there proves that none of them drew.
    EXPECT_EQ(D3D_OK, device->EndScene());
    EXPECT_EQ(CLEAR_COLOR & 0xFFFFFF, Pixel(32, 32));
}

TEST_F(Draw, AReleasedTextureIsNoLongerBound) {
    IDirect3DTexture8* t = MakeTexture(1, 1, [](UINT, UINT) { return 0xFF0000FFu; });
    ASSERT_EQ(D3D_OK, device->SetTexture(0, t));
    EXPECT_EQ(1u, softtest::RefCount(t));  // binding holds no reference
    // This was the last reference, so the texture is gone while stage 0 was still bound to it. The
    // device has to drop the binding itself, or the next draw would read freed memory.
    EXPECT_EQ(0u, t->Release());
    Vertex v[4];
    Quad(v, -1, -1, 1, 1, 0.5f, 0xFF00FF00);
    ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
    // Plain green means the vertex colour alone was used. Modulated with the blue texel it would
    // have come out black.
    EXPECT_EQ(0x00FF00u, Pixel(10, 10));
    // Textures of another device cannot be bound.
    Ref<IDirect3DDevice8> other(softtest::CreateHeadlessDevice(direct3d, 8, 8));
    // Declared after its device, so it is released first when the test ends.
    Ref<IDirect3DTexture8> foreign;
    ASSERT_EQ(D3D_OK,
              other->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, foreign.Out()));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetTexture(0, foreign.Get()));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetTexture(8, nullptr));
}

TEST_F(Draw, EverySampledFormatDecodesToItsColour) {
    const struct {
        D3DFORMAT format;
        uint32_t texel;  // stored bits
        uint32_t expected;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0x00123456, 0x123456}, {D3DFMT_X8R8G8B8, 0x00654321, 0x654321},
        {D3DFMT_R5G6B5, 0xF800, 0xFF0000},       {D3DFMT_R5G6B5, 0x07E0, 0x00FF00},
        {D3DFMT_R5G6B5, 0x0811, 0x08008C},       {D3DFMT_X1R5G5B5, 0x7C00, 0xFF0000},
        {D3DFMT_X1R5G5B5, 0x0421, 0x080808},     {D3DFMT_A1R5G5B5, 0x83E0, 0x00FF00},
        {D3DFMT_A4R4G4B4, 0xF00F, 0x0000FF},     {D3DFMT_A4R4G4B4, 0x0A50, 0xAA5500},
    };
    // Narrow channels widen by repeating their top bits. In 5/6/5, 0x0811 is red 1, green 0, blue
    // 17: 00001 becomes 00001000 = 0x08 and 10001 becomes 10001100 = 0x8C. Several texels have
    // zero alpha and still show their colour, so alpha must not affect the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << c.format << " texel 0x" << std::hex << c.texel);
        Ref<IDirect3DTexture8> t;
        ASSERT_EQ(D3D_OK, device->CreateTexture(2, 1, 1, 0, c.format, D3DPOOL_MANAGED, t.Out()));
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, t->LockRect(0, &locked, nullptr, 0));
        const uint32_t bytes = c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8 ? 4 : 2;
        // Copies the low bytes of the 32-bit value, which on a little-endian machine hold the
        // whole 16-bit texel. Both texels get the same bits, so it does not matter which one the
        // tested pixel samples.
        std::memcpy(locked.pBits, &c.texel, bytes);
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + bytes, &c.texel, bytes);
        ASSERT_EQ(D3D_OK, t->UnlockRect(0));
        device->SetTexture(0, t.Get());
        Vertex v[4];
        Quad(v, -1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
        ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
        EXPECT_EQ(c.expected, Pixel(20, 20));
        device->SetTexture(0, nullptr);
    }
}

namespace {

class Draw16 : public Draw {
    D3DFORMAT BackBufferFormat() override { return D3DFMT_R5G6B5; }
};

}  // namespace

TEST_F(Draw16, A16BitBackBufferKeepsTheTopBitsOfEachChannel) {
    Vertex v[4];
    Quad(v, -1, -1, 0, 1, 0.5f, 0xFF8C4A21);
    ASSERT_EQ(D3D_OK, DrawStrip(v, 2));
    soft::BackBufferView view;
    ASSERT_TRUE(soft::GetBackBuffer(device, &view));
    EXPECT_EQ(D3DFMT_R5G6B5, view.format);
    uint16_t raw;
    std::memcpy(&raw, view.pixels, 2);
    // The channels reduce to 17, 18 and 4, which pack to 0x8A44. Widened again, 17 gives 0x8C, 18
    // gives 72 + 1 = 0x49 and 4 gives 32 + 1 = 0x21, so green comes back one lower than it was
    // drawn.
    EXPECT_EQ((0x8C >> 3) << 11 | (0x4A >> 2) << 5 | (0x21 >> 3), raw);
    EXPECT_EQ(0x8C4921u, Pixel(0, 0));  // widened back by repeating the top bits
    // The clear colour 0x102030 stored in 5/6/5 and widened.
    EXPECT_EQ(0x102031u, Pixel(63, 0));
}

namespace {

class DemoScene : public Draw {
    UINT BackBufferWidth() override { return 640; }
    UINT BackBufferHeight() override { return 480; }
};

}  // namespace

TEST_F(DemoScene, TheIntactPictureCoversItsScreenAreaWithoutGaps) {
    // The demonstration's transforms: 30-degree perspective (cot 15 degrees = 3.7320508), aspect
    // 1, depth 1 to 100, the scene pushed 10 units away; 16 x 16 pieces over the unit square.
    D3DMATRIX projection = Perspective(3.7320508f, 1.0f, 100.0f);
    D3DMATRIX view = Identity();
    view._43 = 10.0f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    const float s = 1.0f / 16;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const Vertex v[4] = {{-s / 2, -s / 2, 0, 0xFFFFFFFF, 0, 0},
                                 {s / 2, -s / 2, 0, 0xFFFFFFFF, 0, 0},
                                 {-s / 2, s / 2, 0, 0xFFFFFFFF, 0, 0},
                                 {s / 2, s / 2, 0, 0xFFFFFFFF, 0, 0}};
            D3DMATRIX world = Identity();
            // Places the piece by its centre. With s a power of two, the world positions of shared
            // edges are exact: column 0 ends at 1/32 + 1/32 and column 1 starts at 3/32 - 1/32,
            // both 1/16. A seam would therefore come from the transform or the rasteriser.
            world._41 = column * s + s / 2;
            world._42 = row * s + s / 2;
            device->SetTransform(D3DTS_WORLD, &world);
            ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 24));
        }
    }
    device->EndScene();
    // x from 320 to 320 + 0.3732 x 320 = 439.4, y from 240 up to 240 - 0.3732 x 240 = 150.4:
    // pixel centres inside are columns 320 to 438 and rows 150 to 239.
    for (uint32_t y = 140; y < 250; ++y) {
        for (uint32_t x = 310; x < 450; ++x) {
            const bool inside = x >= 320 && x <= 438 && y >= 150 && y <= 239;
            // White on black shows a single missed pixel at any seam between the pieces. The
            // margin of about ten pixels around the picture catches edges that spill outwards.
            ASSERT_EQ(inside ? 0xFFFFFFu : 0u, Pixel(x, y)) << x << "," << y;
        }
    }
}
