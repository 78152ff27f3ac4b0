// cli/FormatNames.cpp
// The name table of the 29 formats, in the order help lists them.
#include "cli/FormatNames.h"

#include <cctype>
#include <cstdio>

namespace {

struct FormatNameRow {
    const char* name;
    D3DFORMAT format;
};

// Searched in both directions. Names must be upper case and without the prefix, since
// ParseFormatName compares them after converting its input to that form.
constexpr FormatNameRow FORMAT_NAMES[] = {
    {"R8G8B8", D3DFMT_R8G8B8},
    {"A8R8G8B8", D3DFMT_A8R8G8B8},
    {"X8R8G8B8", D3DFMT_X8R8G8B8},
    {"R5G6B5", D3DFMT_R5G6B5},
    {"X1R5G5B5", D3DFMT_X1R5G5B5},
    {"A1R5G5B5", D3DFMT_A1R5G5B5},
    {"A4R4G4B4", D3DFMT_A4R4G4B4},
    {"R3G3B2", D3DFMT_R3G3B2},
    {"A8", D3DFMT_A8},
    {"A8R3G3B2", D3DFMT_A8R3G3B2},
    {"X4R4G4B4", D3DFMT_X4R4G4B4},
    {"A8P8", D3DFMT_A8P8},
    {"P8", D3DFMT_P8},
    {"L8", D3DFMT_L8},
    {"A8L8", D3DFMT_A8L8},
    {"A4L4", D3DFMT_A4L4},
    {"V8U8", D3DFMT_V8U8},
    {"L6V5U5", D3DFMT_L6V5U5},
    {"X8L8V8U8", D3DFMT_X8L8V8U8},
    {"Q8W8V8U8", D3DFMT_Q8W8V8U8},
    {"V16U16", D3DFMT_V16U16},
    {"W11V11U10", D3DFMT_W11V11U10},
    {"UYVY", D3DFMT_UYVY},
    {"YUY2", D3DFMT_YUY2},
    {"DXT1", D3DFMT_DXT1},
    {"DXT2", D3DFMT_DXT2},
    {"DXT3", D3DFMT_DXT3},
    {"DXT4", D3DFMT_DXT4},
    {"DXT5", D3DFMT_DXT5},
};

std::string Upper(const std::string& text) {
    std::string out = text;
    // The cast matters: toupper is undefined for negative values, which a signed char gives for
    // bytes above 0x7F.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Upper-cases first, then drops the prefix, so "d3dfmt_dxt1" becomes "D3DFMT_DXT1", then "DXT1",
// and matches. *format is left alone when nothing does.
bool ParseFormatName(const std::string& name, D3DFORMAT* format) {
    std::string wanted = Upper(name);
    // Searching backwards from position 0 can match only at the start; 7 is the length of the
    // prefix.
    if (wanted.rfind("D3DFMT_", 0) == 0) wanted = wanted.substr(7);
    for (const FormatNameRow& row : FORMAT_NAMES) {
        if (wanted == row.name) {
            *format = row.format;
            return true;
        }
    }
    return false;
}

std::string FormatName(D3DFORMAT format) {
    for (const FormatNameRow& row : FORMAT_NAMES) {
        if (row.format == format) return row.name;
    }
    // The fallback needs 11 bytes, "0x", eight digits and the terminator. D3DFMT_UNKNOWN, which
    // has no row, prints as 0x00000000.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(format));
    return text;
}

std::string AllFormatNames() {
    std::string out;
    for (const FormatNameRow& row : FORMAT_NAMES) {
        if (!out.empty()) out += ' ';
        out += row.name;
    }
    return out;
}
