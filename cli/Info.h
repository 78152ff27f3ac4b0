// cli/Info.h
// tessary info: what the decoder sees in each file, one line each or a JSON array.
#pragma once

#include <string>
#include <vector>

// Prints to standard output (failures to standard error, or into the JSON); returns the number
// of files that could not be read or decoded.
size_t PrintImageInfo(const std::vector<std::string>& files, bool json);
