// cli/FormatNames.h
// The 29 pixel formats by name, both ways: "DXT1", "A8R8G8B8", ... (case ignored, an optional
// "D3DFMT_" prefix allowed) to their codes, and codes back to names for printing.
#pragma once

#include <string>

#include "gfx/D3D8.h"

// False when the name is not one of the 29.
bool ParseFormatName(const std::string& name, D3DFORMAT* format);
// The format's name, or its code in hexadecimal for a format outside the 29.
std::string FormatName(D3DFORMAT format);
// Every name, separated by spaces, for help and error messages.
std::string AllFormatNames();
