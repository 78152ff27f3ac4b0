// codecs/image/BmpDecoder.cpp
// Placeholder until the decoder lands: declines every input.
#include "codecs/image/Decoders.h"

HRESULT DecodeBmp(DecodedImage*, const uint8_t*, uint32_t) {
    return E_NOTIMPL;
}
HRESULT DecodeDib(DecodedImage*, const uint8_t*, uint32_t) {
    return E_NOTIMPL;
}
