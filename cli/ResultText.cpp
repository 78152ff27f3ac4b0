// cli/ResultText.cpp
// The codes the library and the runtime return, and the system errors folded into results.
#include "cli/ResultText.h"

#include <cstdio>

namespace {

struct ResultRow {
    uint32_t code;
    const char* text;
};

constexpr ResultRow RESULT_TEXTS[] = {
    {0x00000000u, "success"},
    {0x80004005u, "failed"},
    {0x8007000Eu, "out of memory"},
    {0x80004001u, "not implemented"},
    {0x8876086Cu, "invalid call"},
    {0x8876086Au, "not available on this device"},
    {0x8876017Cu, "out of video memory"},
    {0x88760B59u, "no decoder accepts the data"},
    {0x80070002u, "file not found"},
    {0x80070003u, "path not found"},
    {0x80070004u, "too many open files"},
    {0x80070005u, "access denied"},
    {0x80070008u, "not enough memory"},
    {0x80070057u, "invalid parameter"},
    {0x80070070u, "disk full"},
    {0x8007007Bu, "invalid file name"},
    {0x800700CEu, "file name too long"},
    {0x800703EEu, "file cannot be read (empty or not a regular file)"},
};

}  // namespace

std::string DescribeResultCode(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(result));
    for (const ResultRow& row : RESULT_TEXTS) {
        if (row.code == uint32_t(result)) return std::string(row.text) + " (" + code + ")";
    }
    return code;
}
