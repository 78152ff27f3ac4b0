// fuzz/decode_image.cpp
// The whole decoder chain on any bytes; a decoded image is read end to end, so a record that
// points outside its buffers shows, and its summary must describe its head node.
#include <cstdlib>

#include "codecs/image/DecodedImage.h"
#include "fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    DecodedImage image;
    ImageInfo info;
    const HRESULT hr = DecodeImage(&image, data, uint32_t(size), &info);
    if (hr == S_OK) {
        TouchDecodedImage(&image);
        if (info.width != uint32_t(image.rect.right) ||
            info.height != uint32_t(image.rect.bottom) || info.format != image.format)
            std::abort();
    } else if (hr != IMGERR_INVALIDDATA) {
        std::abort();
    }
    return 0;
}
