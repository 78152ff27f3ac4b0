// tests/platform/FrameScalingTest.cpp
// The fast frame scaling against the plain loop, byte for byte: sizes equal, up, down and odd,
// wider than a column block, padded rows on both sides, top bytes that must be cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/FrameScaling.h"

TEST(FrameScaling, TheFastLoopGivesThePlainLoopsPixels) {
    std::mt19937 random(21);
    const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    struct Case {
        uint32_t width, height, targetWidth, targetHeight;
    };
    std::vector<Case> cases = {
        {640, 480, 640, 480}, {1024, 768, 640, 480}, {64, 48, 128, 96}, {1, 1, 7, 5},
        {7, 5, 1, 1},         {3000, 2, 2500, 3},    {5, 3, 2100, 4},   {2100, 4, 2100, 4},
    };
    for (int i = 0; i < 300; ++i) {
        const uint32_t w = 1 + below(300), h = 1 + below(60);
        if (i % 3 == 0) {
            cases.push_back({w, h, w, h});
        } else {
            cases.push_back({w, h, 1 + below(300), 1 + below(60)});
        }
    }
    for (const Case& c : cases) {
        const FrameImage source = {c.width, c.height, c.width * 4 + 4 * below(3)};
        const FrameImage target = {c.targetWidth, c.targetHeight, c.targetWidth * 4 + 4 * below(3)};
        std::vector<uint32_t> pixels(size_t(source.pitchBytes / 4) * source.height);
        for (uint32_t& p : pixels) p = random();
        std::vector<uint32_t> fast(size_t(target.pitchBytes / 4) * target.height);
        for (uint32_t& p : fast) p = random();
        std::vector<uint32_t> plain = fast;
        ScaleFrame(pixels.data(), source, fast.data(), target);
        ScaleFramePlain(pixels.data(), source, plain.data(), target);
        ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * 4))
            << c.width << " x " << c.height << " onto " << c.targetWidth << " x " << c.targetHeight;
    }
}

TEST(FrameScaling, APixelShowsTheSourcePixelUnderItsCentre) {
    // 4 pixels onto 3: centres at 1/6, 1/2, 5/6 of the way fall on source pixels 0, 2 and 3.
    const uint32_t source[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    uint32_t target[3] = {};
    ScaleFrame(source, FrameImage{4, 1, 16}, target, FrameImage{3, 1, 12});
    EXPECT_EQ(0x000001u, target[0]);
    EXPECT_EQ(0x000003u, target[1]);
    EXPECT_EQ(0x000004u, target[2]);
}
