// tests/gl/FrameTest.cpp
// The demonstration's frame drawn by the OpenGL runtime against the software runtime: the intact
// picture, and the explosion after a fixed number of steps from a fixed seed. Pixels inside a
// piece and away from its edges must agree within 3 per channel, for 99% of them at least; where
// the edges lie comes from a frame drawn with one flat colour per piece.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "app/Demo.h"
#include "gfx/soft/SoftRuntime.h"
#include "tests/gl/GlFixture.h"

namespace {

struct Frame {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
};

// A colour per piece that no other piece has and that is never black.
D3DCOLOR PieceColour(int index) {
    return 0xFF000000u | uint32_t(index & 0xFF) << 16 | uint32_t(0x40 + (index >> 8) * 0x40) << 8 |
           0xC8u;
}

class GlFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OFFSCREEN_VIDEO);
        ASSERT_NE(nullptr, getcwd(previousFolder, sizeof previousFolder));
        // The demonstration opens Images\Ship.bmp from the current folder.
        ASSERT_EQ(0, chdir(TESSARY_SOURCE_DIR));
        liveGl = gl::LiveObjectCount();
        liveSoft = soft::LiveObjectCount();
        errors = gl::UnexpectedErrorCount();
    }
    void TearDown() override {
        unsetenv("TESSARY_DEVICE");
        EXPECT_EQ(0, chdir(previousFolder));
        EXPECT_EQ(liveGl, gl::LiveObjectCount());
        EXPECT_EQ(liveSoft, soft::LiveObjectCount());
        EXPECT_EQ(errors, gl::UnexpectedErrorCount());
    }

    static Frame ReadFrame() {
        Frame frame;
        soft::BackBufferView view;
        if (soft::GetBackBuffer(g_device, &view)) {
            frame.width = view.width;
            frame.height = view.height;
            frame.pixels.resize(size_t(view.width) * view.height);
            for (uint32_t y = 0; y < view.height; ++y) {
                for (uint32_t x = 0; x < view.width; ++x) {
                    frame.pixels[y * view.width + x] = soft::ReadBackBufferPixel(g_device, x, y);
                }
            }
            return frame;
        }
        D3DDISPLAYMODE mode;
        g_device->GetDisplayMode(&mode);
        frame.width = mode.Width;
        frame.height = mode.Height;
        frame.pixels.resize(size_t(mode.Width) * mode.Height);
        EXPECT_TRUE(gl::ReadBackBuffer(g_device, frame.pixels.data(), frame.width, frame.height));
        return frame;
    }

    // Starts the demonstration on the runtime named, runs its simulation (exploding first when
    // steps is not 0) and draws one frame; with pieceColours, a second frame with flat colours.
    static void Draw(const char* runtime, int steps, Frame* picture, Frame* pieces) {
        setenv("TESSARY_DEVICE", runtime, 1);
        g_window = nullptr;
        g_fullscreen = false;
        ASSERT_TRUE(InitGraphics());
        ASSERT_NE(nullptr, g_texture);
        KeepDriverLibrariesLoaded();
        srand(20240);
        UpdateFrame();
        if (steps != 0) {
            ExplodePieces();
            for (int i = 0; i < steps; ++i) UpdateFrame();
        }
        RenderFrame();
        *picture = ReadFrame();
        if (pieces) {
            IDirect3DTexture8* texture = g_texture;
            g_texture = nullptr;
            for (int i = 0; i < g_pieceCount; ++i) {
                for (PieceVertex& v : g_pieces[i].vertices) v.color = PieceColour(i);
            }
            RenderFrame();
            *pieces = ReadFrame();
            g_texture = texture;
        }
        Cleanup();
    }

    // Pixels of a piece whose neighbours within 2 pixels belong to the same piece, and the
    // share of them on which the two frames agree within 3 per channel.
    static double AgreementAwayFromEdges(const Frame& a, const Frame& b, const Frame& pieces,
                                         uint32_t* counted) {
        uint32_t inside = 0, agreeing = 0;
        const int w = int(pieces.width), h = int(pieces.height);
        for (int y = 2; y < h - 2; ++y) {
            for (int x = 2; x < w - 2; ++x) {
                const uint32_t id = pieces.pixels[size_t(y) * w + x];
                if (id == 0) continue;
                bool interior = true;
                for (int dy = -2; dy <= 2 && interior; ++dy) {
                    for (int dx = -2; dx <= 2 && interior; ++dx) {
                        interior = pieces.pixels[size_t(y + dy) * w + x + dx] == id;
                    }
                }
                if (!interior) continue;
                ++inside;
                const uint32_t p = a.pixels[size_t(y) * w + x], q = b.pixels[size_t(y) * w + x];
                bool close = true;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = int(p >> shift & 0xFF) - int(q >> shift & 0xFF);
                    close = close && d >= -3 && d <= 3;
                }
                if (close) ++agreeing;
            }
        }
        *counted = inside;
        return inside ? double(agreeing) / inside : 0.0;
    }

    void Compare(int steps) {
        Frame soft, gl, pieces;
        Draw("soft", steps, &soft, &pieces);
        Draw("gl", steps, &gl, nullptr);
        ASSERT_EQ(soft.width, gl.width);
        ASSERT_EQ(soft.height, gl.height);
        ASSERT_GT(soft.width, 0u);
        uint32_t counted = 0;
        const double share = AgreementAwayFromEdges(soft, gl, pieces, &counted);
        // The intact picture covers a little over 3% of the back buffer, scattered pieces less.
        EXPECT_GT(counted, soft.width * soft.height / 200);
        EXPECT_GE(share, 0.99) << counted << " pixels compared";
    }

    char previousFolder[PATH_MAX] = {};
    uint64_t liveGl = 0, liveSoft = 0, errors = 0;
};

TEST_F(GlFrameTest, IntactPictureMatchesTheSoftwareDevice) {
    Compare(0);
}

TEST_F(GlFrameTest, ExplodedPiecesMatchTheSoftwareDevice) {
    Compare(45);
}

}  // namespace
