// tests/codecs/DecodeImageTest.cpp
// The decoder chain: data no decoder accepts, and the record left behind.
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/image/DecodedImage.h"

TEST(DecodeImage, DataNoDecoderAcceptsIsInvalidAndLeavesTheRecordEmpty) {
    const uint8_t junk[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    DecodedImage image;
    ImageInfo info;
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(IMGERR_INVALIDDATA, DecodeImage(&image, junk, sizeof junk, &info));
    EXPECT_EQ(nullptr, image.pixels);
    EXPECT_EQ(nullptr, image.palette);
    EXPECT_EQ(nullptr, image.nextLevel);
    EXPECT_EQ(nullptr, image.nextFace);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) EXPECT_EQ(0xAB, raw[i]);
}
