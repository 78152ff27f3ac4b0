// pixel/ColorF.h
// ColorF: one pixel as four single-precision floats; rows travel between codecs and filters as
// plain arrays of it.
#pragma once

struct ColorF {
    float r;
    float g;
    float b;
    float a;
};
static_assert(sizeof(ColorF) == 16);
