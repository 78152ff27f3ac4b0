// tests/pixel/LuminanceRowsTest.cpp
// The L8 row encoders: the AVX2 lanes and the chosen form write what the plain loop writes, byte
// for byte, over random rows that include values far outside [0, 1], infinities and NaN, at
// every length around the lane width, and nothing past what they report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "pixel/LuminanceRows.h"
#include "tests/support/CpuMasks.h"

namespace {

float RandomChannel(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-0.25f, 1.25f);
    switch (random() % 16) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return (random() & 1) ? std::numeric_limits<float>::infinity()
                                  : -std::numeric_limits<float>::infinity();
        case 2:
            return float(int32_t(random())) * 4.0f;  // far beyond any level
        case 3:
            return float(random() % 256) / 255.0f;  // exact source levels
        default:
            return unit(random);
    }
}

TEST(LuminanceRows, Avx2AndChosenFormsMatchThePlainLoop) {
    UnderEachCpuMask(CPU_AVX2, [] {
        std::mt19937 random(99);
        for (uint32_t count = 0; count <= 37; ++count) {
            for (int round = 0; round < 50; ++round) {
                SCOPED_TRACE(testing::Message() << count << " pixels, round " << round);
                std::vector<ColorF> in(count);
                for (ColorF& c : in) {
                    c = {RandomChannel(random), RandomChannel(random), RandomChannel(random),
                         RandomChannel(random)};
                }
                float thresholds[4];
                for (float& t : thresholds) t = float(random() % 1024) / 1024.0f;
                std::vector<uint8_t> plain(count + 8, 0xA5), lanes(count + 8, 0xA5),
                    chosen(count + 8, 0xA5);
                EncodeL8RowPlain(in.data(), count, thresholds, plain.data());
                const uint32_t done = EncodeL8RowAvx2(in.data(), count, thresholds, lanes.data());
                ASSERT_LE(done, count);
                ASSERT_EQ(0u, done % 4);
                for (uint32_t x = 0; x < done; ++x) ASSERT_EQ(plain[x], lanes[x]) << "pixel " << x;
                for (size_t x = done; x < lanes.size(); ++x) ASSERT_EQ(0xA5, lanes[x]);
                EncodeL8Row(in.data(), count, thresholds, chosen.data());
                ASSERT_EQ(plain, chosen);
            }
        }
    });
}

}  // namespace
