// cli/ResultText.h
// A line of text for a result code, for messages that name a file and why it failed.
#pragma once

#include <string>

#include "platform/Win32Types.h"

// "file not found (0x80070002)", "no decoder accepts the data (0x88760B59)", ...; codes it does
// not know are given in hexadecimal alone.
std::string DescribeResultCode(HRESULT result);
