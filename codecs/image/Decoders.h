// codecs/image/Decoders.h
// The seven decoders of the chain. Each takes the whole encoded block and fills an empty record:
// negative when it does not accept the data, S_OK when the record is complete. A failing decoder
// leaves the ownership flags describing exactly what it allocated.
#pragma once

#include "codecs/image/DecodedImage.h"

HRESULT DecodeBmp(DecodedImage* image, const uint8_t* data, uint32_t size);
HRESULT DecodePpm(DecodedImage* image, const uint8_t* data, uint32_t size);
HRESULT DecodeDds(DecodedImage* image, const uint8_t* data, uint32_t size);
HRESULT DecodeJpeg(DecodedImage* image, const uint8_t* data, uint32_t size);
HRESULT DecodePng(DecodedImage* image, const uint8_t* data, uint32_t size);
HRESULT DecodeTga(DecodedImage* image, const uint8_t* data, uint32_t size);
HRESULT DecodeDib(DecodedImage* image, const uint8_t* data, uint32_t size);
