// codecs/image/JpegDecoder.cpp
// Placeholder until the decoder lands: declines every input.
#include "codecs/image/Decoders.h"

HRESULT DecodeJpeg(DecodedImage*, const uint8_t*, uint32_t) {
    return E_NOTIMPL;
}
