// tests/app/RenderTest.cpp
// One frame's calls on the device, in order and with their values, with and without a texture,
// and unchanged when the device fails every call.
#include <gtest/gtest.h>

#include <cstring>

#include "app/Demo.h"
#include "gfx/Ref.h"
#include "gfx/soft/SoftRuntime.h"
#include "tests/app/RecordingDevice.h"
#include "tests/support/SoftDevice.h"

namespace {

// Sets up the program's globals by hand, without its start-up: 256 pieces and a device that
// belongs to the fixture. RenderFrame then leaves its calls in the device's list, which
// ExpectOneFrame reads from index 0.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_gridSize = 16;
        g_pieceCount = 256;
        g_pieces = new Piece[256];
        ResetPieces();
        for (int i = 0; i < 256; ++i) g_pieces[i].Update();
        g_device = &device;
    }
    void TearDown() override {
        delete[] g_pieces;
        g_pieces = nullptr;
        g_device = nullptr;
        // The texture is borrowed from the test body, whose own reference is gone by now, so the
        // pointer is cleared and not released.
        g_texture = nullptr;
    }

    void ExpectOneFrame(uintptr_t texture) {
        // Four opening calls, two for each of 256 pieces and two closing ones make 518. The
        // assertion returns from this helper on a mismatch, before the fixed indices below could
        // run past the end.
        ASSERT_EQ(4u + 2 * 256 + 2, device.calls.size());
        const auto& c = device.calls;
        EXPECT_EQ("Clear", c[0].name);
        EXPECT_EQ((std::vector<uintptr_t>{0, 0, D3DCLEAR_TARGET, 0xFF000000u, 0}), c[0].args);
        EXPECT_EQ(std::vector<float>{1.0f}, c[0].floats);
        EXPECT_EQ("BeginScene", c[1].name);
        EXPECT_EQ("SetVertexShader", c[2].name);
        EXPECT_EQ(std::vector<uintptr_t>{0x142}, c[2].args);
        EXPECT_EQ("SetTexture", c[3].name);
        EXPECT_EQ((std::vector<uintptr_t>{0, texture}), c[3].args);
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE(::testing::Message() << "piece " << i);
            // Piece 0 has entries 4 and 5, piece 255 has 514 and 515, which leaves 516 for
            // EndScene and 517 for Present.
            const RecordedCall& transform = c[4 + 2 * i];
            const RecordedCall& draw = c[5 + 2 * i];
            EXPECT_EQ("SetTransform", transform.name);
            EXPECT_EQ(D3DTS_WORLD, transform.args[0]);
            // 64 bytes are the 16 floats, compared bit for bit, so even 0 and -0 would differ.
            EXPECT_EQ(0, std::memcmp(transform.floats.data(), &g_pieces[i].world, 64));
            EXPECT_EQ("DrawPrimitiveUP", draw.name);
            // Two triangles in a strip take four vertices, here 24 bytes apart. The address must
            // be that of the piece's own array, so drawing from a copy would fail.
            EXPECT_EQ((std::vector<uintptr_t>{D3DPT_TRIANGLESTRIP, 2,
                                              uintptr_t(g_pieces[i].vertices), 24}),
                      draw.args);
        }
        EXPECT_EQ("EndScene", c[4 + 512].name);
        EXPECT_EQ("Present", c[5 + 512].name);
        EXPECT_EQ((std::vector<uintptr_t>{0, 0, 0, 0}), c[5 + 512].args);
    }

    RecordingDevice device;
};

}  // namespace

TEST_F(RenderTest, WithoutATextureEveryPieceIsStillDrawn) {
    RenderFrame();
    ExpectOneFrame(0);
}

TEST_F(RenderTest, TheTextureIsBoundForEveryFrame) {
    // A texture of another device serves: the frame only hands it on.
    Ref<IDirect3D8> runtime(soft::CreateRuntime(soft::DefaultProfile()));
    Ref<IDirect3DDevice8> other(softtest::CreateHeadlessDevice(runtime.Get(), 8, 8));
    ASSERT_TRUE(other);
    Ref<IDirect3DTexture8> texture;
    ASSERT_EQ(D3D_OK,
              other->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.Out()));
    g_texture = texture.Get();
    RenderFrame();
    // The device records the pointer after its conversion to the base type, so the expected
    // address goes through the same conversion.
    ExpectOneFrame(uintptr_t(static_cast<IDirect3DBaseTexture8*>(texture.Get())));
}

TEST_F(RenderTest, FailingCallsChangeNothing) {
    device.answer = D3DERR_INVALIDCALL;
    RenderFrame();
    ExpectOneFrame(0);
    // The list is emptied because ExpectOneFrame counts from its start. The second frame shows
    // that the failures of the first left nothing behind that changes the calls.
    device.calls.clear();
    RenderFrame();
    ExpectOneFrame(0);
}
