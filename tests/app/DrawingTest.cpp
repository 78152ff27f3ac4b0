// tests/app/DrawingTest.cpp
// What the demonstration draws, read back from the software device: the scene set up by
// InitGraphics on a headless windowed device, the intact square placed by the projection and
// view, the untextured grid without a picture, and pieces seen from behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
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
