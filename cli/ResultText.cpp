// cli/ResultText.cpp
// The library's text of a result, followed by the code itself, so that a message names both.
#include "cli/ResultText.h"

#include <cstdio>

#include "texture/ResultText.h"

std::string DescribeResultCode(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(result));
    return std::string(DescribeResult(result).text) + " (" + code + ")";
}
