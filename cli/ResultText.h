// cli/ResultText.h
// A line of text for a result code, for messages that name a file and why it failed.
#pragma once

#include <string>

#include "platform/Win32Types.h"

// "file not found (0x80070002)", "not a decodable image (0x88760B59)", ...
std::string DescribeResultCode(HRESULT result);
