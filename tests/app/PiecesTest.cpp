// tests/app/PiecesTest.cpp
// The pieces: the intact layout with exactly shared edges, the explosion's draws and directions,
// one frame's step, and the switch on the release of Enter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/Demo.h"
#include "platform/TestHooks.h"

namespace {

// The rates are compared with EXPECT_EQ, so this has to be the very float the explosion divides,
// not merely one close to it.
constexpr float PI = 3.1415927f;

// A 16 x 16 grid of pieces in the demonstration's state, freed afterwards.
class PiecesTest : public ::testing::Test {
protected:
    // Sets the globals by hand, with no InitGraphics and so no device. The key state and
    // g_enterWasDown are cleared together, or a leftover press would look like a release to the
    // first UpdateFrame and switch the pieces.
    void SetUp() override {
        platform_test::ResetKeys();
        g_gridSize = 16;
        g_pieceCount = 256;
        g_pieces = new Piece[256];
        g_exploding = false;
        g_enterWasDown = false;
        ResetPieces();
    }
    void TearDown() override {
        delete[] g_pieces;
        g_pieces = nullptr;
        platform_test::ResetKeys();
    }

    // Where vertex v of piece i lands through its world matrix.
    static void WorldVertex(int i, int v, float* x, float* y) {
        // A row vector times the matrix with w taken as 1: the translation sits in the fourth row,
        // and no divide follows because world only turns and moves.
        const Piece& p = g_pieces[i];
        const PieceVertex& q = p.vertices[v];
        *x = q.x * p.world._11 + q.y * p.world._21 + q.z * p.world._31 + p.world._41;
        *y = q.x * p.world._12 + q.y * p.world._22 + q.z * p.world._32 + p.world._42;
    }

    // Everything ResetPieces sets, world excluded.
    static std::vector<uint8_t> Layout() {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < g_pieceCount; ++i) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&g_pieces[i]);
            // Copies raw bytes up to world, so the comparison covers just the fields declared
            // before it; a field added after world would go unchecked.
            bytes.insert(bytes.end(), p, p + offsetof(Piece, world));
        }
        return bytes;
    }
};

}  // namespace

TEST(PieceVertex, ColourTakesTheLowByteOfEachTruncatedChannel) {
    const struct {
        const char* why;
        float r, g, b;
        D3DCOLOR color;
    } cases[] = {
        {"white, as every vertex of the program", 1, 1, 1, 0xFFFFFFFFu},
        {"black keeps the opaque alpha", 0, 0, 0, 0xFF000000u},
        {"truncated, not rounded: 127.5, 63.75, 0.255", 0.5f, 0.25f, 0.001f, 0xFF7F3F00u},
        {"2.0 gives 510, whose low byte is 0xFE", 2.0f, 0, 0, 0xFFFE0000u},
        {"-1 truncates to -255, low byte 0x01", 0, -1.0f, 0, 0xFF000100u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PieceVertex v;
        // Set hands back the vertex it was called on, so the address must match.
        PieceVertex& same = v.Set(1.5f, -2.5f, 3.0f, c.r, c.g, c.b, 0.25f, 0.75f);
        EXPECT_EQ(&v, &same);
        EXPECT_EQ(c.color, v.color);
        EXPECT_EQ(1.5f, v.x);
        EXPECT_EQ(-2.5f, v.y);
        EXPECT_EQ(3.0f, v.z);
        EXPECT_EQ(0.25f, v.u);
        EXPECT_EQ(0.75f, v.v);
    }
    // The colour follows directly after three 4-byte floats, and 12 + 4 + 8 bytes make 24 with no
    // padding.
    EXPECT_EQ(0, offsetof(PieceVertex, color) - 12);
    EXPECT_EQ(24u, sizeof(PieceVertex));
}

// Exact comparison works because 1/16 and 1/32 and their small multiples are exact floats. Column
// 3 has its centre at 3 * 0.0625 + 0.03125 = 0.21875 and its left edge at 0.1875. A size that is
// not a power of two could round differently on the two sides of an edge.
TEST_F(PiecesTest, IntactPiecesTileTheUnitSquareWithSharedEdges) {
    EXPECT_FALSE(g_exploding);
    UpdateFrame();  // builds world for every piece
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
            const int i = row * 16 + column;
            const Piece& p = g_pieces[i];
            EXPECT_EQ(column * 0.0625f + 0.03125f, p.posX);
            EXPECT_EQ(row * 0.0625f + 0.03125f, p.posY);
            float x0, y0, x3, y3;
            // Vertex 0 is the lower-left corner and 3 the upper-right; 1 and 2, used below, are
            // the lower-right and upper-left.
            WorldVertex(i, 0, &x0, &y0);
            WorldVertex(i, 3, &x3, &y3);
            EXPECT_EQ(column * 0.0625f, x0);
            EXPECT_EQ(row * 0.0625f, y0);
            EXPECT_EQ(0xFFFFFFFFu, p.vertices[0].color);
            // Texture: u = x, v = 1 - y.
            EXPECT_EQ(x0, p.vertices[0].u);
            EXPECT_EQ(1 - y0, p.vertices[0].v);
            EXPECT_EQ(x3, p.vertices[3].u);
            EXPECT_EQ(1 - y3, p.vertices[3].v);
            if (column < 15) {
                float nx, ny;
                WorldVertex(i + 1, 0, &nx, &ny);
                EXPECT_EQ(x3, nx) << "right edge is the next piece's left edge";
                EXPECT_EQ(p.vertices[1].u, g_pieces[i + 1].vertices[0].u);
            }
            if (row < 15) {
                float nx, ny;
                WorldVertex(i + 16, 0, &nx, &ny);
                EXPECT_EQ(y3, ny) << "top edge is the bottom edge of the piece above";
                EXPECT_EQ(p.vertices[2].v, g_pieces[i + 16].vertices[0].v);
            }
        }
    }
    // The picture spans (0, 0) to (1, 1); its top row of texels is at y = 1.
    float x, y;
    // Piece 255 is row 15, column 15, so its far corner is at 15 * 0.0625 + 0.0625 = 1.
    WorldVertex(255, 3, &x, &y);
    EXPECT_EQ(1.0f, x);
    EXPECT_EQ(1.0f, y);
    EXPECT_EQ(0.0f, g_pieces[255].vertices[3].v);
}

TEST_F(PiecesTest, ExplosionDrawsFourNumbersPerPieceInOrder) {
    srand(1234);
    // Records the 1024 numbers first, then reseeds so that ExplodePieces draws the same ones. An
    // extra, missing or reordered rand() call there shifts every later piece.
    std::vector<int> draws(4 * 256);
    for (int& d : draws) d = rand();
    srand(1234);
    ExplodePieces();
    EXPECT_TRUE(g_exploding);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(::testing::Message() << "piece " << i);
        const Piece& p = g_pieces[i];
        // The divisor runs from 50 to 2049, so it is never zero and each rate is positive: a draw
        // of 3100 gives 1100 + 50 = 1150.
        EXPECT_EQ(PI / float(draws[4 * i] % 2000 + 50), p.yawRate);
        EXPECT_EQ(PI / float(draws[4 * i + 1] % 2000 + 50), p.pitchRate);
        EXPECT_EQ(PI / float(draws[4 * i + 2] % 2000 + 50), p.rollRate);
        // Divided as double and narrowed once; dividing as float could differ in the last bit and
        // fail the exact comparison. The largest speed is 999 / 25000 = 0.03996.
        const float speed = float((draws[4 * i + 3] % 1000) / 25000.0);
        // Column 0 gives -1, column 8 gives 0 and column 15 gives 0.875, so the directions are not
        // symmetric about the middle of the grid.
        const float dx = float(i % 16 - 8) / 8.0f, dy = float(i / 16 - 8) / 8.0f;
        EXPECT_EQ(dx * speed, p.velX);
        EXPECT_EQ(dy * speed, p.velY);
        EXPECT_GE(p.yawRate, PI / 2049);
        EXPECT_LE(p.yawRate, PI / 50);
        EXPECT_LE(speed, 0.03996f);
        // Positions and angles are left where they were.
        EXPECT_EQ((i % 16) * 0.0625f + 0.03125f, p.posX);
        EXPECT_EQ(0.0f, p.yaw);
    }
}

TEST_F(PiecesTest, PiecesFlyAwayFromColumnEightRowEight) {
    srand(99);
    ExplodePieces();
    const Piece& first = g_pieces[0];
    EXPECT_EQ(first.velX, first.velY);
    // Not strictly less: a draw that is a multiple of 1000 gives speed zero.
    EXPECT_LE(first.velX, 0.0f);
    // Piece 0 moves (-speed, -speed) and piece 255 (0.875 speed, 0.875 speed): compare with the
    // speed recovered from piece 0 under the same draws.
    srand(99);
    // Skips four draws for each of 255 pieces and the last piece's three rates, 1023 in all, so
    // the next draw is its speed.
    for (int i = 0; i < 4 * 255 + 3; ++i) rand();
    const float lastSpeed = float((rand() % 1000) / 25000.0);
    EXPECT_EQ(0.875f * lastSpeed, g_pieces[255].velX);
    EXPECT_EQ(0.875f * lastSpeed, g_pieces[255].velY);
    // The middle piece only spins; its column moves only up and down, its row only sideways.
    EXPECT_EQ(0.0f, g_pieces[136].velX);
    EXPECT_EQ(0.0f, g_pieces[136].velY);
    EXPECT_GT(g_pieces[136].yawRate, 0.0f);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(0.0f, g_pieces[k * 16 + 8].velX) << "column 8, row " << k;
        EXPECT_EQ(0.0f, g_pieces[8 * 16 + k].velY) << "row 8, column " << k;
    }
    const float before = g_pieces[136].posX;
    UpdateFrame();
    EXPECT_EQ(before, g_pieces[136].posX);
    // The angle started at zero, so one frame leaves exactly one rate in it.
    EXPECT_EQ(g_pieces[136].yawRate, g_pieces[136].yaw);
}

TEST_F(PiecesTest, TheSameSeedGivesTheSameMotion) {
    const auto run = [] {
        srand(4242);
        ExplodePieces();
        for (int f = 0; f < 5; ++f) UpdateFrame();
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(g_pieces),
                                   reinterpret_cast<const uint8_t*>(g_pieces + 256));
        // Taken after the copy, so the second run starts from the same positions and angles
        // instead of going on from where the first one ended.
        ResetPieces();
        return bytes;
    };
    const std::vector<uint8_t> first = run();
    const std::vector<uint8_t> second = run();
    EXPECT_TRUE(first == second);
}

TEST_F(PiecesTest, UpdateTurnsAboutTheCentreThenMoves) {
    // Row 1, column 1, with its centre at 0.0625 + 0.03125 = 0.09375 on both axes.
    Piece& p = g_pieces[17];
    p.velX = 0.5f;
    p.velY = -0.25f;
    p.rollRate = PI / 2;  // a quarter turn about z in one frame
    p.Update();
    EXPECT_EQ(0.09375f + 0.5f, p.posX);
    EXPECT_EQ(0.09375f - 0.25f, p.posY);
    // The translation equals the position already stepped, so world is built after the move, and
    // the turn comes before the translation. The other way round, the quarter turn would swing the
    // centre about the origin.
    EXPECT_EQ(p.posX, p.world._41);
    EXPECT_EQ(p.posY, p.world._42);
    EXPECT_EQ(0.0f, p.world._43);
    EXPECT_EQ(1.0f, p.world._44);
    // With yaw and pitch at zero this element is the sine of the roll; it is only near 1 because
    // the angle and the sine are rounded.
    EXPECT_NEAR(1.0f, p.world._12, 1e-6f) << "x turns towards +y";
}

TEST_F(PiecesTest, AResetPutsEveryPieceBackAtOnce) {
    // Taken before the explosion, so velocities, rates or angles left over from it would show up
    // as differing bytes.
    const std::vector<uint8_t> intact = Layout();
    srand(5);
    ExplodePieces();
    for (int f = 0; f < 20; ++f) UpdateFrame();
    ResetPieces();
    EXPECT_FALSE(g_exploding);
    EXPECT_TRUE(intact == Layout());
}

TEST_F(PiecesTest, EnterSwitchesWhenReleased) {
    using platform_test::InjectKey;
    InjectKey(VK_RETURN, true);
    for (int f = 0; f < 3; ++f) {
        UpdateFrame();
        EXPECT_FALSE(g_exploding) << "held Enter changes nothing, frame " << f;
        EXPECT_TRUE(g_enterWasDown);
    }
    InjectKey(VK_RETURN, false);
    UpdateFrame();
    EXPECT_TRUE(g_exploding);
    EXPECT_FALSE(g_enterWasDown);
    UpdateFrame();
    EXPECT_TRUE(g_exploding) << "exactly one switch per release";

    // A press and release entirely between two frames: the first frame sees the press, the next
    // one the release.
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
    UpdateFrame();
    EXPECT_TRUE(g_exploding);
    EXPECT_TRUE(g_enterWasDown);
    UpdateFrame();
    // The same key goes both ways: this second release puts the pieces back.
    EXPECT_FALSE(g_exploding);
}

TEST_F(PiecesTest, TheFrameAfterASwitchStillShowsTheOldState) {
    // UpdateFrame moves the pieces first and looks at the key afterwards, so new velocities take
    // effect one frame after the release.
    platform_test::InjectKey(VK_RETURN, true);
    UpdateFrame();
    platform_test::InjectKey(VK_RETURN, false);
    UpdateFrame();  // explodes after moving the pieces, which were still at rest
    ASSERT_TRUE(g_exploding);
    EXPECT_EQ(0.03125f, g_pieces[0].world._41);
    UpdateFrame();
    // No seed is needed, since the step is compared with whatever velocity piece 0 drew.
    EXPECT_EQ(0.03125f + g_pieces[0].velX, g_pieces[0].world._41);
}
