// tests/app/DrawingTest.cpp
// What the demonstration draws, read back from the software device: the scene set up by
// InitGraphics on a headless windowed device, the intact square placed by the projection and
// view, the untextured grid without a picture, and pieces seen from behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/Demo.h"
#include "gfx/soft/SoftRuntime.h"

namespace {

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;

// InitGraphics on a device with no window, from an empty folder (so there is no picture).
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, getcwd(previousFolder, sizeof previousFolder));
        char pattern[] = "/tmp/tessary-drawing-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        ASSERT_EQ(0, chdir(folder.c_str()));
        liveAtStart = soft::LiveObjectCount();
        g_window = nullptr;
        g_fullscreen = false;
        ASSERT_TRUE(InitGraphics());
        soft::BackBufferView view;
        ASSERT_TRUE(soft::GetBackBuffer(g_device, &view));
        width = view.width;
        height = view.height;
    }
    void TearDown() override {
        Cleanup();
        EXPECT_EQ(liveAtStart, soft::LiveObjectCount());
        unlink("Images/Ship.bmp");
        rmdir("Images");
        EXPECT_EQ(0, chdir(previousFolder));
        rmdir(folder.c_str());
    }

    uint32_t At(uint32_t x, uint32_t y) const { return soft::ReadBackBufferPixel(g_device, x, y); }

    char previousFolder[PATH_MAX] = {};
    std::string folder;
    uint64_t liveAtStart = 0;
    uint32_t width = 0, height = 0;
};

}  // namespace

TEST_F(DrawingTest, TheIntactSquareStartsAtTheCentreAndReachesAThirdOfTheWayOut) {
    EXPECT_EQ(nullptr, g_texture) << "no picture in this folder";
    UpdateFrame();
    RenderFrame();
    // Depth 10 through cot(pi/12) = 3.732: the unit square spans 0.3732 of the half screen.
    const double cx = width / 2.0, cy = height / 2.0;
    const double right = cx + 0.3732 * cx, top = cy - 0.3732 * cy;
    const struct {
        const char* why;
        double x, y;
        uint32_t color;
    } probes[] = {
        {"just inside the lower-left corner", cx + 2, cy - 2, WHITE},
        {"left of the corner", cx - 2, cy - 2, BLACK},
        {"below the corner", cx + 2, cy + 2, BLACK},
        {"inside the right edge", right - 2, (cy + top) / 2, WHITE},
        {"outside the right edge", right + 2, (cy + top) / 2, BLACK},
        {"inside the top edge", (cx + right) / 2, top + 2, WHITE},
        {"outside the top edge", (cx + right) / 2, top - 2, BLACK},
        {"the opposite quarter stays clear", cx / 2, cy * 1.5, BLACK},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.why);
        EXPECT_EQ(p.color, At(uint32_t(p.x), uint32_t(p.y)));
    }
    // Without a texture every piece is drawn in its vertex colour: no gaps inside the square.
    for (double y = top + 1; y < cy - 1; y += 1) {
        for (double x = cx + 1; x < right - 1; x += 1) {
            ASSERT_EQ(WHITE, At(uint32_t(x), uint32_t(y))) << x << "," << y;
        }
    }
}

TEST_F(DrawingTest, AnExplodedFrameIsClearedBeforeItIsDrawn) {
    srand(3);
    ExplodePieces();
    for (int f = 0; f < 60; ++f) UpdateFrame();
    RenderFrame();
    // The middle piece only spins; the piece at the lower-left corner has flown away from it.
    const double cx = width / 2.0, cy = height / 2.0;
    EXPECT_EQ(BLACK, At(uint32_t(cx + 1), uint32_t(cy - 1))) << "the corner piece moved away";
    uint32_t lit = 0;
    for (uint32_t y = 0; y < height; y += 4) {
        for (uint32_t x = 0; x < width; x += 4) lit += At(x, y) == WHITE;
    }
    EXPECT_GT(lit, 0u);
}

TEST_F(DrawingTest, PiecesSeenFromBehindAreStillDrawn) {
    for (int i = 0; i < g_pieceCount; ++i) g_pieces[i].yaw = 3.1415927f;  // half a turn
    UpdateFrame();
    RenderFrame();
    const double cx = width / 2.0, cy = height / 2.0;
    EXPECT_EQ(WHITE, At(uint32_t(cx + 0.18 * cx), uint32_t(cy - 0.18 * cy)));
}

TEST_F(DrawingTest, ThePictureIsLoadedFromImagesAndShownUpright) {
    // A 2 x 2 picture, stored bottom row first: red, green above blue, yellow.
    const uint8_t bmp[70] = {
        'B',  'M', 70,   0, 0,    0,    0, 0, 0, 0, 54, 0, 0, 0,                     // file header
        40,   0,   0,    0, 2,    0,    0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
        16,   0,   0,    0, 0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  //
        0xFF, 0,   0,    0, 0xFF, 0xFF, 0, 0,                                        // blue, yellow
        0,    0,   0xFF, 0, 0xFF, 0,    0, 0,                                        // red, green
    };
    ASSERT_EQ(0, mkdir("Images", 0700));
    std::ofstream("Images/Ship.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    Cleanup();
    ASSERT_TRUE(InitGraphics());
    ASSERT_NE(nullptr, g_texture) << "Images\\Ship.bmp, relative to the working folder";
    UpdateFrame();
    RenderFrame();
    // The square runs right and up from the centre; the top of the picture is at its top.
    const double cx = width / 2.0, cy = height / 2.0;
    const double spanX = 0.3732 * cx, spanY = 0.3732 * cy;
    const struct {
        const char* why;
        double fx, fy;  // fractions of the square, from its lower-left corner
        uint32_t color;
    } probes[] = {
        {"upper left", 0.25, 0.75, 0xFF0000},
        {"upper right", 0.75, 0.75, 0x00FF00},
        {"lower left", 0.25, 0.25, 0x0000FF},
        {"lower right", 0.75, 0.25, 0xFFFF00},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.why);
        EXPECT_EQ(p.color, At(uint32_t(cx + p.fx * spanX), uint32_t(cy - p.fy * spanY)));
    }
}

// The demonstration's own picture: loaded with its whole mip chain and shown point sampled, so
// every pixel of the intact square is one of level 0's texels near the one its position names.
TEST_F(DrawingTest, TheShipIsShownTexelForTexelWithItsWholeChain) {
    std::ifstream picture(std::string(TESSARY_SOURCE_DIR) + "/Images/Ship.bmp", std::ios::binary);
    ASSERT_TRUE(picture) << "the committed picture";
    ASSERT_EQ(0, mkdir("Images", 0700));
    std::ofstream("Images/Ship.bmp", std::ios::binary) << picture.rdbuf();
    Cleanup();
    ASSERT_TRUE(InitGraphics());
    ASSERT_NE(nullptr, g_texture);
    EXPECT_EQ(9u, g_texture->GetLevelCount()) << "256 x 256 down to 1 x 1";
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, g_texture->GetLevelDesc(0, &desc));
    ASSERT_EQ(D3DFMT_X8R8G8B8, desc.Format);
    ASSERT_EQ(256u, desc.Width);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(S_OK, g_texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    auto texel = [&](int u, int v) {
        u = std::clamp(u, 0, 255);
        v = std::clamp(v, 0, 255);
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t(v) * locked.Pitch;
        uint32_t value;
        std::memcpy(&value, row + 4 * u, 4);
        return value & 0xFFFFFF;
    };

    UpdateFrame();
    RenderFrame();
    const double cx = width / 2.0, cy = height / 2.0;
    const double spanX = 0.3732 * cx, spanY = 0.3732 * cy;
    uint32_t checked = 0, distinct = 0, previous = 0;
    for (double fy = 0.02; fy < 0.98; fy += 0.013) {
        for (double fx = 0.02; fx < 0.98; fx += 0.011) {
            const double sx = cx + fx * spanX, sy = cy - fy * spanY;
            const uint32_t shown = At(uint32_t(sx), uint32_t(sy));
            const int u = int(fx * 256), v = int((1.0 - fy) * 256);
            bool found = false;
            for (int dv = -2; dv <= 2 && !found; ++dv) {
                for (int du = -2; du <= 2 && !found; ++du) found = texel(u + du, v + dv) == shown;
            }
            ASSERT_TRUE(found) << std::hex << "pixel 0x" << shown << " at fraction " << fx << ","
                               << fy;
            ++checked;
            distinct += shown != previous;
            previous = shown;
        }
    }
    g_texture->UnlockRect(0);
    EXPECT_GT(checked, 5000u);
    EXPECT_GT(distinct, checked / 4) << "a picture, not a flat colour";
}
