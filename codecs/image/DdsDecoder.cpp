// codecs/image/DdsDecoder.cpp
// Placeholder until the decoder lands: declines every input.
#include "codecs/image/Decoders.h"

HRESULT DecodeDds(DecodedImage*, const uint8_t*, uint32_t) {
    return E_NOTIMPL;
}
