// tests/codecs/FillerCopyTest.cpp
// The filler copy: its vector form, cached or streamed, writes what the plain loop writes, for
// both fillers, every length and every alignment of either end, and nothing past the count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "codecs/image/FillerCopy.h"

TEST(FillerCopy, PlainWritesOnlyTheTopByte) {
    // The count is in pixels of 4 bytes, so 2 covers the whole array. The fourth byte of each
    // pixel, 4 and 0xFC, must not reach the output, while the high values before it must pass
    // unchanged.
    const uint8_t from[8] = {1, 2, 3, 4, 0xFF, 0xFE, 0xFD, 0xFC};
    uint8_t to[8] = {};
    CopyWithFillerPlain(from, to, 2, 0);
    const uint8_t cleared[8] = {1, 2, 3, 0, 0xFF, 0xFE, 0xFD, 0};
    EXPECT_EQ(0, std::memcmp(cleared, to, sizeof to));
    CopyWithFillerPlain(from, to, 2, 0xFF);
    const uint8_t opaque[8] = {1, 2, 3, 0xFF, 0xFF, 0xFE, 0xFD, 0xFF};
    EXPECT_EQ(0, std::memcmp(opaque, to, sizeof to));
}

TEST(FillerCopy, FastFormsMatchThePlainLoopBitForBit) {
    // A fixed seed gives the same source bytes on each run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    std::vector<uint8_t> source(4 * 300 + 64);
    for (uint8_t& b : source) b = uint8_t(random());
    for (const uint8_t filler : {0x00, 0xFF}) {
        for (const bool streaming : {false, true}) {
            // Sixteen consecutive offsets at each end cover all byte positions relative to a
            // 16-byte boundary, in all 256 pairings.
            for (size_t fromOffset = 0; fromOffset < 16; ++fromOffset) {
                for (size_t toOffset = 0; toOffset < 16; ++toOffset) {
                    // Four pixels fill 16 bytes, so the counts sit on and beside multiples of four
                    // (3, 4, 5 and 15, 16, 17), with zero and a long run as extremes.
                    for (const size_t count : {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 64, 299}) {
                        SCOPED_TRACE(testing::Message()
                                     << "filler " << int(filler) << ", streaming " << streaming
                                     << ", from +" << fromOffset << ", to +" << toOffset
                                     << ", count " << count);
                        alignas(16) uint8_t plain[4 * 300 + 64];
                        alignas(16) uint8_t fast[4 * 300 + 64];
                        // The whole buffers are compared, so the 0xA5 bytes act as guards on both
                        // sides. At most 15 + 4 * 299 = 1211 of the 1264 bytes are reached, which
                        // leaves 53 behind the end.
                        std::memset(plain, 0xA5, sizeof plain);
                        std::memset(fast, 0xA5, sizeof fast);
                        const uint8_t* from = source.data() + fromOffset;
                        CopyWithFillerPlain(from, plain + toOffset, count, filler);
                        CopyWithFiller(from, fast + toOffset, count, filler, streaming);
                        ASSERT_EQ(0, std::memcmp(plain, fast, sizeof plain));
                        // The fast form returns how many pixels it handled, which may be fewer
                        // than asked but never more.
                        const size_t done =
                            CopyWithFillerFast(from, fast + toOffset, count, filler, streaming);
                        EXPECT_LE(done, count);
                    }
                }
            }
        }
    }
}
