// fuzz/decode_jpeg.cpp
// One decoder alone on any bytes; an accepted image is read end to end.
#include "codecs/image/Decoders.h"
#include "fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    DecodedImage image;
    if (DecodeJpeg(&image, data, uint32_t(size)) == S_OK) TouchDecodedImage(&image);
    return 0;
}
