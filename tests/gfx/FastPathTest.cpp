// tests/gfx/FastPathTest.cpp
// The fast loops of the software runtime against the plain ones they stand in for, byte for byte:
// row fills and conversions of the back buffer, the span scan of the rasteriser, the specialised
// pixel loops for every sampled format, colour operation and target, and whole frames drawn
// through a device with the fast paths on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "gfx/Ref.h"
#include "gfx/soft/Rasterise.h"
#include "gfx/soft/Sample.h"
#include "gfx/soft/SoftRuntime.h"
#include "gfx/soft/Target.h"
#include "platform/TestHooks.h"
#include "platform/Windows.h"
#include "tests/gfx/OffscreenWindow.h"
#include "tests/support/SoftDevice.h"

namespace {

using Random = std::mt19937;

// Returns 0 to n - 1, so n must not be 0. The generator's sequence is fixed by the C++ standard,
// so a seed gives the same integers everywhere; the slight bias of the remainder does not matter
// here.
uint32_t Below(Random& random, uint32_t n) {
    return uint32_t(random() % n);
}

// Unlike the generator, the distribution's algorithm is left to the standard library, so one seed
// can produce different floats, and so different triangles, on another toolchain.
float Uniform(Random& random, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
}

std::vector<uint8_t> RandomBytes(Random& random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// A back buffer with padding after each row, so that a write past a row shows.
struct TargetImage {
    D3DFORMAT format;
    // Width and height are in pixels, pitch in bytes.
    uint32_t width, height, pitch;
    std::vector<uint8_t> bytes;

    // The view points into this object's own bytes, so it is valid only while the object lives and
    // the vector keeps its storage. A copied image has separate bytes and needs its own view.
    soft::TargetView View() { return {format, width, height, pitch, bytes.data()}; }
};

TargetImage RandomTarget(Random& random, D3DFORMAT format, uint32_t width, uint32_t height) {
    const uint32_t bytesPerPixel = format == D3DFMT_X8R8G8B8 ? 4 : 2;
    // Adds 0 to 3 whole pixels of padding, so that rows stay aligned to the pixel size. A 5-pixel
    // row at 2 bytes per pixel is 10 to 16 bytes long. The padding is random like the rest, so a
    // stray write almost surely changes it.
    const uint32_t pitch = width * bytesPerPixel + bytesPerPixel * Below(random, 4);
    return {format, width, height, pitch, RandomBytes(random, size_t(pitch) * height)};
}

// One target of 4 and one of 2 bytes per pixel. RandomTarget takes anything but D3DFMT_X8R8G8B8
// for 2 bytes, so another 32-bit format added here must be added there too.
constexpr D3DFORMAT TARGET_FORMATS[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};

// Screen vertices with attributes as projection gives them: 1/w, then u, v and colour over w.
// Now and then a value the pixel loop must survive: coordinates far out, colours out of range,
// non-finite texture coordinates, a 1/w of zero or below.
soft::ScreenVertex RandomVertex(Random& random, float extentX, float extentY) {
    soft::ScreenVertex v;
    // Reaches a quarter of the size beyond each side, -25 to 125 for a width of 100, so many
    // triangles are cut by the target's edges.
    v.x = Uniform(random, -0.25f * extentX, 1.25f * extentX);
    v.y = Uniform(random, -0.25f * extentY, 1.25f * extentY);
    // One vertex in fifty gets a 1/w between -1 and 0. The others stay between 0.02 and 2, which
    // is w from 50 down to 0.5.
    const float invW =
        Below(random, 50) == 0 ? Uniform(random, -1.0f, 0.0f) : Uniform(random, 0.02f, 2.0f);
    float u = Uniform(random, -4.0f, 4.0f), tv = Uniform(random, -4.0f, 4.0f);
    switch (Below(random, 40)) {
        case 0:
            u = std::numeric_limits<float>::infinity();
            break;
        case 1:
            tv = std::numeric_limits<float>::quiet_NaN();
            break;
        case 2:
            // Far beyond the range of a 32-bit integer, so converting the coordinate before
            // wrapping it would overflow.
            u = Uniform(random, -1e12f, 1e12f);
            break;
        case 3:
            // Passes 2^24 = 16777216, above which a float has no fractional part left, so wrapping
            // works on whole numbers only.
            tv = Uniform(random, -3e7f, 3e7f);
            break;
        default:
            break;
    }
    // Attributes divided by w vary linearly across the screen, the coordinates themselves do not.
    // The pixel loop gets u back by dividing the interpolated u/w by the interpolated 1/w.
    v.attr[soft::ATTR_INV_W] = invW;
    v.attr[soft::ATTR_U] = u * invW;
    v.attr[soft::ATTR_V] = tv * invW;
    const bool wild = Below(random, 10) == 0;
    // Relies on the colour attributes having consecutive indices from red to alpha. One vertex in
    // ten takes values from -100 to 400, which must be clamped to a byte; the rest are whole
    // numbers from 0 to 255.
    for (uint32_t i = soft::ATTR_RED; i <= soft::ATTR_ALPHA; ++i) {
        const float c = wild ? Uniform(random, -100.0f, 400.0f) : float(Below(random, 256));
        v.attr[i] = c * invW;
    }
    return v;
}

// A triangle of one of several shapes: anywhere, small, a thin sliver, nearly flat either way.
soft::ScreenTriangle RandomTriangle(Random& random, uint32_t width, uint32_t height) {
    soft::ScreenTriangle t;
    // All three vertices get full random attributes first. The shapes below only move positions,
    // and case 0 falls to the default and keeps the triangle as it is.
    for (soft::ScreenVertex& v : t.v) v = RandomVertex(random, float(width), float(height));
    switch (Below(random, 5)) {
        case 1: {  // small, around the first vertex
            for (int i = 1; i < 3; ++i) {
                t.v[i].x = t.v[0].x + Uniform(random, -3.0f, 3.0f);
                t.v[i].y = t.v[0].y + Uniform(random, -3.0f, 3.0f);
            }
            break;
        }
        case 2: {  // a sliver: the third vertex near the first edge
            // Picks a point along the first edge and moves it by at most 0.3 pixels each way. The
            // area is close to zero and may have either sign, which is where span ends and winding
            // are most sensitive to rounding.
            const float s = Uniform(random, 0.0f, 1.0f);
            t.v[2].x = t.v[0].x + s * (t.v[1].x - t.v[0].x) + Uniform(random, -0.3f, 0.3f);
            t.v[2].y = t.v[0].y + s * (t.v[1].y - t.v[0].y) + Uniform(random, -0.3f, 0.3f);
            break;
        }
        case 3:  // nearly horizontal
            t.v[1].y = t.v[0].y + Uniform(random, -1.5f, 1.5f);
            t.v[2].y = t.v[0].y + Uniform(random, -4.0f, 4.0f);
            break;
        case 4:  // nearly vertical
            t.v[1].x = t.v[0].x + Uniform(random, -1.5f, 1.5f);
            t.v[2].x = t.v[0].x + Uniform(random, -4.0f, 4.0f);
            break;
        default:
            break;
    }
    // A coordinate a hair below an integer everywhere: its fraction rounds up to 1, the last
    // texel.
    if (Below(random, 8) == 0) {
        const uint32_t which = Below(random, 2) ? soft::ATTR_U : soft::ATTR_V;
        // Set on all three vertices, so the coordinate is about -1e-20 across the whole triangle.
        // Its floor is -1, and -1e-20 + 1 rounds to exactly 1.0f, which times the texture size is
        // one past the last texel unless the loop limits it.
        for (soft::ScreenVertex& v : t.v) v.attr[which] = -1e-20f * v.attr[soft::ATTR_INV_W];
    }
    // Exact pixel and half-pixel positions, where the fill rule decides.
    if (Below(random, 4) == 0) {
        for (soft::ScreenVertex& v : t.v) {
            // Rounds down to halves: 7.8 becomes 7.5 and 7.3 becomes 7. This comes after the shape
            // step, so a sliver may collapse to no area at all, and both scans have to agree on
            // that as well.
            v.x = std::floor(v.x * 2) / 2;
            v.y = std::floor(v.y * 2) / 2;
        }
    }
    return t;
}

// Records every span with the planes it came with.
class RecordingSink final : public soft::SpanSink {
public:
    void DrawSpan(const soft::AttributePlanes& planes, const soft::Span& span) override {
        // Spans and plane bytes are appended together, so index i in both lists belongs to the
        // same call.
        spans.push_back(span);
        std::vector<uint8_t> bytes(sizeof planes);
        // The planes are kept as raw bytes because the comparison has to be bit for bit: a NaN
        // then equals the same NaN, and 0 differs from -0, neither of which holds when comparing
        // floats.
        std::memcpy(bytes.data(), &planes, sizeof planes);
        planeBytes.push_back(bytes);
    }
    std::vector<soft::Span> spans;
    std::vector<std::vector<uint8_t>> planeBytes;
};

}  // namespace

TEST(FastPaths, FillingRectsMatchesThePixelLoop) {
    Random random(11);
    for (D3DFORMAT format : TARGET_FORMATS) {
        for (int round = 0; round < 400; ++round) {
            TargetImage fast =
                RandomTarget(random, format, 1 + Below(random, 70), 1 + Below(random, 40));
            // Copied before any drawing, so both images start with the same random pixels and
            // padding, and a later difference can only come from the fills.
            TargetImage plain = fast;
            // Corners run from 10 before the target to 9 past it. The second corner is drawn
            // independently of the first, so empty and reversed rectangles occur too, and both
            // fills must treat them alike.
            const int64_t x1 = int64_t(Below(random, fast.width + 20)) - 10;
            const int64_t y1 = int64_t(Below(random, fast.height + 20)) - 10;
            const int64_t x2 = int64_t(Below(random, fast.width + 20)) - 10;
            const int64_t y2 = int64_t(Below(random, fast.height + 20)) - 10;
            const uint32_t color = random();
            soft::FillTargetRect(fast.View(), x1, y1, x2, y2, color);
            soft::FillTargetRectPlain(plain.View(), x1, y1, x2, y2, color);
            // Compares the whole allocation with the row padding, so a fast fill that runs past
            // the end of a row fails even when the visible pixels agree.
            ASSERT_EQ(0, std::memcmp(fast.bytes.data(), plain.bytes.data(), fast.bytes.size()))
                << "format " << format << " size " << fast.width << " x " << fast.height << " rect "
                << x1 << "," << y1 << " - " << x2 << "," << y2 << std::hex << " colour 0x" << color;
        }
    }
}

TEST(FastPaths, ConvertingToRgbMatchesThePixelLoop) {
    Random random(12);
    for (D3DFORMAT format : TARGET_FORMATS) {
        for (int round = 0; round < 100; ++round) {
            TargetImage image =
                RandomTarget(random, format, 1 + Below(random, 90), 1 + Below(random, 30));
            // The result is packed with no padding, width x height values. Both buffers start with
            // the same marker, so a pixel that only one conversion skips shows as a difference.
            std::vector<uint32_t> fast(size_t(image.width) * image.height, 0x12345678u);
            std::vector<uint32_t> plain = fast;
            soft::ConvertTargetToRgb(image.View(), fast.data());
            soft::ConvertTargetToRgbPlain(image.View(), plain.data());
            ASSERT_EQ(fast, plain) << "format " << format << " width " << image.width;
        }
    }
}

TEST(FastPaths, TheSpanScanGivesThePlainScansSpans) {
    Random random(13);
    const DWORD culls[] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
    uint64_t spans = 0;
    for (int round = 0; round < 20000; ++round) {
        const uint32_t width = 1 + Below(random, 120), height = 1 + Below(random, 90);
        const soft::ScreenTriangle t = RandomTriangle(random, width, height);
        const DWORD cull = culls[Below(random, 3)];
        RecordingSink fast, plain;
        soft::RasteriseTriangle(t, cull, width, height, fast);
        soft::RasteriseTrianglePlain(t, cull, width, height, plain);
        // Must stop the test when the counts differ, since the loop below uses the plain scan's
        // count to index both lists.
        ASSERT_EQ(plain.spans.size(), fast.spans.size()) << "round " << round;
        for (size_t i = 0; i < plain.spans.size(); ++i) {
            ASSERT_EQ(plain.spans[i].y, fast.spans[i].y) << "round " << round << " span " << i;
            ASSERT_EQ(plain.spans[i].xBegin, fast.spans[i].xBegin)
                << "round " << round << " span " << i;
            ASSERT_EQ(plain.spans[i].xEnd, fast.spans[i].xEnd)
                << "round " << round << " span " << i;
            // Equal spans are not enough: a slightly different plane would change colours and
            // texels further along the row.
            ASSERT_EQ(plain.planeBytes[i], fast.planeBytes[i]) << "round " << round;
        }
        spans += plain.spans.size();
    }
    // Two scans that both produced nothing would agree in every round, so the total shows that
    // real coverage was compared.
    EXPECT_GT(spans, 100000u) << "the triangles cover something";
}

TEST(FastPaths, PixelLoopsMatchThePlainLoopForEveryTextureOperationAndTarget) {
    // Every sampled format, one the rasteriser does not sample, and no texture at all.
    const struct {
        D3DFORMAT format;
        uint32_t bytesPerTexel;
        bool bound;
    } textures[] = {
        {D3DFMT_A8R8G8B8, 4, true}, {D3DFMT_X8R8G8B8, 4, true},  {D3DFMT_R5G6B5, 2, true},
        {D3DFMT_X1R5G5B5, 2, true}, {D3DFMT_A1R5G5B5, 2, true},  {D3DFMT_A4R4G4B4, 2, true},
        {D3DFMT_L8, 1, true},       {D3DFMT_X8R8G8B8, 4, false},
    };
    const DWORD ops[] = {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE,
                         7 /* any other operation modulates */};
    const DWORD args[] = {D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
                          D3DTA_TEXTURE | 0x10 /* a modifier bit on top */};
    Random random(14);
    // The loops make 8 x 5 x 4 x 4 x 2 = 1280 combinations of texture, operation, arguments and
    // target, each drawn with six triangles. A format or operation handled by a special loop
    // belongs in these tables to be compared.
    for (const auto& tex : textures) {
        for (DWORD op : ops) {
            for (DWORD arg1 : args) {
                for (DWORD arg2 : args) {
                    for (D3DFORMAT targetFormat : TARGET_FORMATS) {
                        // Sizes that are and are not powers of two, rows padded.
                        const uint32_t tw = 1 + Below(random, 17), th = 1 + Below(random, 17);
                        // The padding is counted in bytes, not texels, so later rows can start at
                        // odd addresses. Three 4-byte texels plus 5 bytes give a pitch of 17, and
                        // the loops must not rely on aligned texels.
                        const uint32_t pitch = tw * tex.bytesPerTexel + Below(random, 8);
                        const std::vector<uint8_t> texels = RandomBytes(random, size_t(pitch) * th);
                        // Holds only a pointer to the texels, so the vector has to outlive both
                        // pixel stages. A null pointer stands for no texture bound.
                        const soft::TextureView texture = {tex.format, tw, th, pitch,
                                                           tex.bound ? texels.data() : nullptr};
                        const soft::ColorStage stage = {op, arg1, arg2};
                        const uint32_t width = 1 + Below(random, 40);
                        const uint32_t height = 1 + Below(random, 30);
                        TargetImage fastImage = RandomTarget(random, targetFormat, width, height);
                        TargetImage plainImage = fastImage;
                        soft::PixelStage fast(texture, stage, fastImage.View());
                        // The last argument selects the plain pixel loop. Texture, colour stage
                        // and starting image are the same as for the other one.
                        soft::PixelStage plain(texture, stage, plainImage.View(), true);
                        for (int n = 0; n < 6; ++n) {
                            const soft::ScreenTriangle t = RandomTriangle(random, width, height);
                            // Both stages are fed by the plain scan, so they receive identical
                            // spans and any difference comes from the pixel loop alone. The
                            // triangles are laid over each other, and a wrong pixel could be
                            // hidden by a later one.
                            soft::RasteriseTrianglePlain(t, D3DCULL_NONE, width, height, fast);
                            soft::RasteriseTrianglePlain(t, D3DCULL_NONE, width, height, plain);
                        }
                        ASSERT_EQ(0, std::memcmp(fastImage.bytes.data(), plainImage.bytes.data(),
                                                 fastImage.bytes.size()))
                            << "texture format " << tex.format << (tex.bound ? "" : " unbound")
                            << " op " << op << " args " << arg1 << ", " << arg2 << " target "
                            << targetFormat;
                    }
                }
            }
        }
    }
}

namespace {

// Same layout as format 0x142: position, diffuse colour, one pair of texture coordinates.
// DrawFrame passes its size as the stride, so members can't be added or moved without changing the
// format.
struct FrameVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Whole frames on a device shown in a 128 x 96 offscreen window: random triangles in random
// orientations, drawn once with the fast paths and once without.
class FastFrames : public OffscreenWindowTest {
protected:
    void TearDown() override {
        // The switch is shared by the whole process, not held by a device. It is set back here as
        // well, so that tests which run later do not inherit the plain paths.
        soft::EnableFastPaths(true);
        OffscreenWindowTest::TearDown();
    }

    // The back buffer's bytes and the window's pixels after one frame.
    struct Shown {
        // The back buffer checks clearing and drawing. The client pixels also check how Present
        // scales and converts it for the window.
        std::vector<uint8_t> backBuffer;
        std::vector<uint32_t> client;
    };
    Shown DrawFrame(IDirect3DDevice8* device, IDirect3DTexture8* texture,
                    const std::vector<FrameVertex>& vertices, const D3DMATRIX* worlds,
                    uint32_t batches, bool fast) {
        // Set before the first Clear and kept until after Present, so that fills, spans, pixel
        // loops and the copy to the window all run the same way within a frame.
        soft::EnableFastPaths(fast);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        // Starts at column 5, is 4 rows high and reaches past the widest back buffer of 200, so
        // the fill has an uneven start and has to be cut at the right edge.
        const D3DRECT band = {5, 7, 300, 11};
        device->Clear(1, &band, D3DCLEAR_TARGET, 0xFFC08010, 1.0f, 0);
        device->BeginScene();
        device->SetVertexShader(0x142);
        device->SetTexture(0, texture);
        // Vertices are shared out evenly: 720 over 8 batches is 90 each, or 30 triangles. The
        // count must divide by the number of batches and then by 3, and worlds must hold one
        // matrix per batch.
        const uint32_t perBatch = uint32_t(vertices.size()) / batches;
        for (uint32_t b = 0; b < batches; ++b) {
            device->SetTransform(D3DTS_WORLD, &worlds[b]);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, perBatch / 3, &vertices[b * perBatch],
                                    sizeof(FrameVertex));
        }
        device->EndScene();
        EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
        soft::EnableFastPaths(true);
        Shown shown;
        soft::BackBufferView view;
        EXPECT_TRUE(soft::GetBackBuffer(device, &view));
        // Copied out because the same back buffer is drawn again for the frame it is compared
        // with. The size is pitch times height, so any row padding is included.
        shown.backBuffer.assign(view.pixels, view.pixels + size_t(view.pitchBytes) * view.height);
        shown.client.resize(128 * 96);
        EXPECT_TRUE(platform_test::ReadClientPixels(window, shown.client.data(), 128, 96));
        return shown;
    }
};

D3DMATRIX RandomWorld(Random& random) {
    // A rotation about a random axis, then a shift in front of the camera.
    const float a = Uniform(random, 0.0f, 6.2831853f), b = Uniform(random, 0.0f, 6.2831853f);
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    D3DMATRIX m = {};
    // A turn by a about the z axis followed by one by b about the x axis, written out for row
    // vectors. There is no scaling, and m[2][0] keeps the zero it was initialised with.
    m.m[0][0] = ca;
    m.m[0][1] = sa * cb;
    m.m[0][2] = sa * sb;
    m.m[1][0] = -sa;
    m.m[1][1] = ca * cb;
    m.m[1][2] = ca * sb;
    m.m[2][1] = -sb;
    m.m[2][2] = cb;
    m.m[3][0] = Uniform(random, -0.5f, 0.5f);
    m.m[3][1] = Uniform(random, -0.5f, 0.5f);
    // Vertices lie up to 2.5 x 1.73 = 4.33 from the origin, more than this shift, so some end up
    // in front of the near plane or behind the camera and exercise the clipping.
    m.m[3][2] = Uniform(random, 2.0f, 4.0f);
    m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

TEST_F(FastFrames, RandomFramesAreTheSameWithAndWithoutTheFastPaths) {
    // Back buffers at the window's size, smaller, larger and odd, in both formats.
    const struct { UINT width, height; } sizes[] = {{128, 96}, {64, 48}, {200, 150}, {127, 95}};
    const D3DFORMAT textureFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,
                                        D3DFMT_A4R4G4B4};
    const DWORD culls[] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
    const DWORD ops[] = {D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_DISABLE};
    Random random(15);
    Ref<IDirect3D8> d3d(Direct3DCreate8(120));
    ASSERT_TRUE(d3d);
    uint32_t frames = 0;
    for (const auto& size : sizes) {
        for (D3DFORMAT backFormat : TARGET_FORMATS) {
            D3DPRESENT_PARAMETERS p =
                softtest::WindowedParameters(size.width, size.height, backFormat);
            Ref<IDirect3DDevice8> device;
            ASSERT_EQ(D3D_OK,
                      d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.Out()));
            D3DMATRIX projection = {}, identity = {};
            for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
            // A perspective projection: near 1, far 100, 90 degrees.
            projection.m[0][0] = 1.0f;
            projection.m[1][1] = 1.0f;
            // This row and m[3][2] take depth 1 to 0 and depth 100 to 1 after the division by w.
            projection.m[2][2] = 100.0f / 99.0f;
            projection.m[2][3] = 1.0f;
            projection.m[3][2] = -100.0f / 99.0f;
            device->SetTransform(D3DTS_PROJECTION, &projection);
            device->SetTransform(D3DTS_VIEW, &identity);
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            for (D3DFORMAT textureFormat : textureFormats) {
                Ref<IDirect3DTexture8> texture;
                // Gives 4, 8, 16, 32 or 64 texels. The height is half the width, so a loop that
                // mixed up the two would read the wrong texel.
                const UINT side = 1u << (2 + Below(random, 5));
                ASSERT_EQ(D3D_OK, device->CreateTexture(side, side / 2, 1, 0, textureFormat,
                                                        D3DPOOL_MANAGED, texture.Out()));
                D3DLOCKED_RECT locked;
                ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
                const uint32_t bytesPerTexel =
                    textureFormat == D3DFMT_X8R8G8B8 || textureFormat == D3DFMT_A8R8G8B8 ? 4 : 2;
                for (UINT y = 0; y < side / 2; ++y) {
                    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
                    for (UINT i = 0; i < side * bytesPerTexel; ++i) row[i] = uint8_t(random());
                }
                ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
                // Drawn once per texture and before either frame, so the fast and the plain frame
                // share the same state. Taking random numbers inside DrawFrame would make the two
                // frames differ.
                device->SetRenderState(D3DRS_CULLMODE, culls[Below(random, 3)]);
                device->SetTextureStageState(0, D3DTSS_COLOROP, ops[Below(random, 4)]);
                device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                // Triangles around the origin, some reaching through the near plane and past
                // the sides, texture coordinates beyond [0, 1] so that they wrap.
                constexpr uint32_t BATCHES = 8, PER_BATCH = 30;
                std::vector<FrameVertex> vertices(BATCHES * PER_BATCH * 3);
                for (FrameVertex& v : vertices) {
                    v.x = Uniform(random, -2.5f, 2.5f);
                    v.y = Uniform(random, -2.5f, 2.5f);
                    v.z = Uniform(random, -2.5f, 2.5f);
                    v.color = random();
                    v.u = Uniform(random, -3.0f, 3.0f);
                    v.v = Uniform(random, -3.0f, 3.0f);
                }
                D3DMATRIX worlds[BATCHES];
                for (D3DMATRIX& w : worlds) w = RandomWorld(random);
                // The same vertices are drawn with the texture and then with none, which puts the
                // untextured pixel loops under the same states.
                for (IDirect3DTexture8* bound :
                     {texture.Get(), static_cast<IDirect3DTexture8*>(nullptr)}) {
                    const Shown fast =
                        DrawFrame(device.Get(), bound, vertices, worlds, BATCHES, true);
                    const Shown plain =
                        DrawFrame(device.Get(), bound, vertices, worlds, BATCHES, false);
                    ASSERT_EQ(plain.backBuffer, fast.backBuffer)
                        << "back buffer " << size.width << " x " << size.height << " format "
                        << backFormat << " texture format " << textureFormat;
                    ASSERT_EQ(plain.client, fast.client)
                        << "window, back buffer " << size.width << " x " << size.height;
                    ++frames;
                }
            }
            device->SetTexture(0, nullptr);
        }
    }
    // 4 sizes x 2 back buffer formats x 4 texture formats x 2 bindings make 64 pairs. The number
    // has to be changed along with any of those lists.
    EXPECT_EQ(64u, frames);
}
