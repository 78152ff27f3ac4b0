// codecs/image/JpegInto.h
// DecodeJpegInto: a JPEG decoded straight into memory its caller provides once the stream's size
// and output format are known, with the bytes DecodeJpeg would store in its own buffer (or their
// opaque A8R8G8B8 form).
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

struct JpegDestination {
    // Called once, after the header and before any scan is decoded: returns where row 0 goes
    // and sets *pitch (at least the row's bytes), or returns null to decline. *format comes as
    // D3DFMT_X8R8G8B8 or D3DFMT_L8; a colour destination may answer D3DFMT_A8R8G8B8, and gets
    // the same pixels with alpha 0xFF, which is what converting them to that format gives.
    uint8_t* (*prepare)(void* context, uint32_t width, uint32_t height, D3DFORMAT* format,
                        uint32_t* pitch);
    void* context;
};

// S_OK when every row was written; S_FALSE when prepare declined, nothing written; a failure
// (prepare called or not) when DecodeJpeg would not accept the data, the rows then partly
// written.
HRESULT DecodeJpegInto(const uint8_t* data, uint32_t size, const JpegDestination& destination);
