// platform/Text.h
// Conversions between the platform's UTF-16 names and the UTF-8 that POSIX takes, shared by the
// file, resource and code-page calls. Nothing here allocates.
#pragma once

#include "platform/Win32Types.h"

// Converts sourceChars UTF-16 units, or with a negative count the terminated string and its
// terminator, to UTF-8. An unpaired surrogate becomes U+FFFD when replaceInvalid is true and
// fails otherwise. With a null out only counts. Returns the UTF-8 bytes (terminator included when
// converted); -1 when the text is invalid, -2 when out (outBytes long) is too small.
int64_t Utf16ToUtf8(const char16_t* text, int64_t sourceChars, char* out, uint32_t outBytes,
                    bool replaceInvalid);

// ASCII case-insensitive comparison of two terminated strings.
bool EqualNoCase(const char* a, const char* b);
// Copies a terminated string (null reads as empty) into size bytes, cut to size - 1 and always
// terminated.
void CopyTruncated(const char* from, char* to, uint32_t size);
