// codecs/image/TgaDecoder.cpp
// Placeholder until the decoder lands: declines every input.
#include "codecs/image/Decoders.h"

HRESULT DecodeTga(DecodedImage*, const uint8_t*, uint32_t) {
    return E_NOTIMPL;
}
