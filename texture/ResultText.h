// texture/ResultText.h
// DescribeResult: a result code in a few words of English, for messages to a person. Every code
// an entry point of the library or the software device returns has its own text; any other
// value reads as "unknown result 0x88760001" with its own digits.
#pragma once

#include "../gfx/D3D8.h"

// The text by value, so that describing a code needs no state and cannot fail.
struct ResultText {
    char text[32];  // NUL-terminated
};

ResultText DescribeResult(HRESULT result);
