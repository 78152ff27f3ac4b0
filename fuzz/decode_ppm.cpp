// fuzz/decode_ppm.cpp
// One decoder alone on any bytes.
#include "codecs/image/Decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    DecodedImage image;
    DecodePpm(&image, data, uint32_t(size));
    return 0;
}
