// tests/gl/DrawTest.cpp
// Drawing states against the software device: culling of either winding, the colour operations
// with a texture and the vertex colour, and the three kinds of triangle list. Both devices draw
// the same calls on 64 x 64 back buffers; pixels on triangle and texel edges may differ, so 97%
// must agree within 3 per channel.
#include <cstdlib>
#include <vector>

#include "gfx/soft/SoftRuntime.h"
#include "tests/gl/GlFixture.h"

namespace {

// The field order and sizes must match D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1: 12 bytes of
// position, 4 of colour and 8 of texture coordinates, 24 in all. DrawPrimitiveUP reads the memory
// by that layout.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

constexpr uint32_t SIDE = 64;
// Row by row: red and green above, blue and white below.
constexpr D3DCOLOR TEXELS[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

struct DrawCase {
    DWORD cull;
    bool reversed;  // the triangle turns clockwise on the screen
    DWORD colourOp;
    D3DPRIMITIVETYPE type;
};

// Index 0 is the GL device and index 1 the software device in both arrays. Each has its own
// texture with the same texels, as a texture belongs to the device that made it.
class GlDrawTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferWidth = SIDE;
        parameters.BackBufferHeight = SIDE;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = TRUE;
        // These references end with SetUp. The devices live on, because a Direct3D device holds
        // its own reference to the object that created it.
        Ref<IDirect3D8> runtimes[2] = {
            Ref<IDirect3D8>(gl::CreateRuntime(D3D_SDK_VERSION)),
            Ref<IDirect3D8>(soft::CreateRuntime(soft::DefaultProfile()))};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(runtimes[i]);
            ASSERT_EQ(D3D_OK, runtimes[i]->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                        &parameters, devices[i].Out()));
            ASSERT_EQ(D3D_OK, devices[i]->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8,
                                                        D3DPOOL_MANAGED, textures[i].Out()));
            D3DLOCKED_RECT locked;
            ASSERT_EQ(D3D_OK, textures[i]->LockRect(0, &locked, nullptr, 0));
            for (int t = 0; t < 4; ++t) {
                // Texel 3 lands in row 1, column 1. The row is found through Pitch, which may be
                // more than the 8 bytes of two texels.
                uint8_t* row = static_cast<uint8_t*>(locked.pBits) + (t / 2) * locked.Pitch;
                reinterpret_cast<D3DCOLOR*>(row)[t % 2] = TEXELS[t];
            }
            ASSERT_EQ(D3D_OK, textures[i]->UnlockRect(0));
        }
    }
    void TearDown() override {
        // Textures go before their devices, and both before the base class tears down. Left to the
        // destructors, they would be released only after GlTest::TearDown.
        for (auto& t : textures) t.Reset();
        for (auto& d : devices) d.Reset();
        GlTest::TearDown();
    }

    std::vector<uint32_t> Draw(int which, const DrawCase& c) {
        IDirect3DDevice8* d = devices[which].Get();
        d->SetRenderState(D3DRS_CULLMODE, c.cull);
        // The vertices have no normals, and lighting would replace the vertex colour that the
        // cases compare.
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        // A device keeps its states between draws, so each case sets all those that vary, and no
        // case depends on the one before.
        d->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Wipes the previous case's picture; a culled triangle leaves just this colour.
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
        d->BeginScene();
        d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        d->SetTexture(0, textures[which].Get());
        // Counter-clockwise on the screen: lower left, lower right, top; a second triangle for
        // the strip and the fan.
        Vertex v[4] = {{-0.8f, -0.8f, 0.5f, 0xFF8040C0u, 0.0f, 1.0f},
                       {0.8f, -0.8f, 0.5f, 0xFF8040C0u, 1.0f, 1.0f},
                       {0.0f, 0.8f, 0.5f, 0xFF8040C0u, 0.5f, 0.0f},
                       {0.9f, 0.9f, 0.5f, 0xFFFFFFFFu, 1.0f, 0.0f}};
        // Whole vertices are swapped, so the first triangle keeps its shape and texture and only
        // its winding turns. The second triangle of a strip does change, because it starts from
        // v[1].
        if (c.reversed) std::swap(v[0], v[1]);
        // A list takes three vertices for its one triangle; strips and fans use all four for two.
        EXPECT_EQ(D3D_OK, d->DrawPrimitiveUP(c.type, c.type == D3DPT_TRIANGLELIST ? 1 : 2, v,
                                             sizeof(Vertex)));
        d->EndScene();
        std::vector<uint32_t> pixels(SIDE * SIDE);
        if (which == 0) {
            EXPECT_TRUE(gl::ReadBackBuffer(d, pixels.data(), SIDE, SIDE));
        } else {
            // Fills the vector row by row, the order in which the two pictures are compared: entry
            // 70 is x 6, y 1.
            for (uint32_t i = 0; i < SIDE * SIDE; ++i) {
                pixels[i] = soft::ReadBackBufferPixel(d, i % SIDE, i / SIDE);
            }
        }
        return pixels;
    }

    Ref<IDirect3DDevice8> devices[2];
    Ref<IDirect3DTexture8> textures[2];
};

double Agreement(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    uint32_t agreeing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool close = true;
        // Blue, green and red at shifts 0, 8 and 16. The top byte is skipped, as it holds no
        // colour in X8R8G8B8.
        for (int shift = 0; shift < 24; shift += 8) {
            // The channels become signed before the subtraction; unsigned, a small negative
            // difference would wrap to a huge one.
            const int d = int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF);
            close = close && d >= -3 && d <= 3;
        }
        agreeing += close;
    }
    return double(agreeing) / a.size();
}

TEST_F(GlDrawTest, StatesDrawAsOnTheSoftwareDevice) {
    // The first six rows pair each cull mode with both windings, and two of them draw nothing:
    // D3DCULL_CCW with the plain triangle and D3DCULL_CW with the reversed one. The last row culls
    // only the second triangle of its strip.
    const DrawCase cases[] = {
        {D3DCULL_NONE, false, D3DTOP_MODULATE, D3DPT_TRIANGLELIST},
        {D3DCULL_NONE, true, D3DTOP_MODULATE, D3DPT_TRIANGLELIST},
        {D3DCULL_CCW, false, D3DTOP_MODULATE, D3DPT_TRIANGLELIST},
        {D3DCULL_CCW, true, D3DTOP_MODULATE, D3DPT_TRIANGLELIST},
        {D3DCULL_CW, false, D3DTOP_MODULATE, D3DPT_TRIANGLELIST},
        {D3DCULL_CW, true, D3DTOP_MODULATE, D3DPT_TRIANGLELIST},
        {D3DCULL_NONE, false, D3DTOP_SELECTARG1, D3DPT_TRIANGLELIST},
        {D3DCULL_NONE, false, D3DTOP_SELECTARG2, D3DPT_TRIANGLELIST},
        {D3DCULL_NONE, false, D3DTOP_DISABLE, D3DPT_TRIANGLELIST},
        {D3DCULL_NONE, false, D3DTOP_MODULATE, D3DPT_TRIANGLESTRIP},
        {D3DCULL_NONE, false, D3DTOP_MODULATE, D3DPT_TRIANGLEFAN},
        {D3DCULL_CCW, true, D3DTOP_SELECTARG1, D3DPT_TRIANGLESTRIP},
    };
    for (const DrawCase& c : cases) {
        const std::vector<uint32_t> gl = Draw(0, c), soft = Draw(1, c);
        // At least 3974 of the 4096 pixels must agree. The triangle covers about 32% of the
        // picture, so one that is culled on a single device falls far below the limit.
        EXPECT_GE(Agreement(gl, soft), 0.97)
            << "cull " << c.cull << (c.reversed ? " clockwise" : " counter-clockwise") << ", op "
            << c.colourOp << ", type " << c.type;
    }
}

// The full-screen demonstration draws into R5G6B5: cleared and drawn colours keep the top bits
// of each channel there, as on the software device.
TEST_F(GlDrawTest, SixteenBitBackBuffersHoldSixteenBitColours) {
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 8;
    parameters.BackBufferHeight = 4;
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    Ref<IDirect3D8> runtimes[2] = {Ref<IDirect3D8>(gl::CreateRuntime(D3D_SDK_VERSION)),
                                   Ref<IDirect3D8>(soft::CreateRuntime(soft::DefaultProfile()))};
    // One entry per pixel of the 8 x 4 back buffer, row by row.
    uint32_t pixels[2][32];
    for (int i = 0; i < 2; ++i) {
        Ref<IDirect3DDevice8> d;
        ASSERT_EQ(D3D_OK, runtimes[i]->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                    &parameters, d.Out()));
        ASSERT_EQ(D3D_OK, d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF8743C1u, 1.0f, 0));
        // Right and bottom are exclusive, so this covers the first two pixels of row 0.
        const D3DRECT corner = {0, 0, 2, 1};
        ASSERT_EQ(D3D_OK, d->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF10F020u, 1.0f, 0));
        // The lower half: a quad in the vertex colour alone.
        const Vertex quad[4] = {{-1.0f, -1.0f, 0.5f, 0xFF3B7DE7u, 0.0f, 0.0f},
                                {1.0f, -1.0f, 0.5f, 0xFF3B7DE7u, 0.0f, 0.0f},
                                {-1.0f, 0.0f, 0.5f, 0xFF3B7DE7u, 0.0f, 0.0f},
                                {1.0f, 0.0f, 0.5f, 0xFF3B7DE7u, 0.0f, 0.0f}};
        // Without culling, the order of the quad's corners doesn't matter.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(D3D_OK, d->BeginScene());
        ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)));
        ASSERT_EQ(D3D_OK, d->EndScene());
        if (i == 0) {
            ASSERT_TRUE(gl::ReadBackBuffer(d.Get(), pixels[0], 8, 4));
        } else {
            for (uint32_t p = 0; p < 32; ++p)
                pixels[1][p] = soft::ReadBackBufferPixel(d.Get(), p % 8, p / 8);
        }
    }
    for (uint32_t p = 0; p < 32; ++p) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(pixels[0][p] >> shift & 0xFF) - int(pixels[1][p] >> shift & 0xFF);
            // A difference of 1 leaves room for rounding when 5 or 6 bits are widened to 8.
            EXPECT_LE(std::abs(d), 1) << "pixel " << p;
        }
    }
    // The colours lost their low bits: 0x87 in 5 bits is 0x84 again, 0x3B is 0x39.
    EXPECT_EQ(0x84u, pixels[0][8] >> 16);
    // Pixel 31 is the last one of the quad; pixel 8 starts row 1, between the corner and the quad.
    // 0x3B keeps 7 in 5 bits, widened to 7 * 8 + 1 = 57, which is 0x39. Nothing is masked off, so
    // the top byte must be zero too.
    EXPECT_EQ(0x39u, pixels[0][31] >> 16);
}

TEST_F(GlDrawTest, DrawingNeedsAScenePositionsAndAKnownVertexFormat) {
    IDirect3DDevice8* d = devices[0].Get();
    const Vertex v[3] = {};
    // The format is valid from the start, so the first draw is refused only for the lack of a
    // scene.
    d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex)));
    ASSERT_EQ(D3D_OK, d->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, d->BeginScene());
    // A stride of 20 is shorter than the 24 bytes the vertex format needs.
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 20));
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 24));
    // Value 1 is D3DPT_POINTLIST, which isn't one of the triangle kinds.
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitiveUP(D3DPRIMITIVETYPE(1), 1, v, 24));
    // A colour without a position. The stride of 24 is ample for it, so the missing position is
    // what gets refused.
    d->SetVertexShader(D3DFVF_DIFFUSE);
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 24));
    // The scene survived the refused calls, including the second BeginScene.
    EXPECT_EQ(D3D_OK, d->EndScene());
    // SetUp asked for no depth buffer, so there is none to clear.
    EXPECT_EQ(D3DERR_INVALIDCALL, d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    EXPECT_EQ(D3D_OK, d->Present(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
