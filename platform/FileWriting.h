// platform/FileWriting.h
// Writing a whole file at once (POSIX underneath): the bytes go to a fresh name in the target's
// folder and are renamed over the target only when all of them are on disk, so a reader sees the
// old file or the new one, never part of one. Names as in Files.h.
#pragma once

#include <cstddef>

#include "platform/Win32Types.h"

// FALSE with the last error set when the file could not be written; the target is then as it
// was and no temporary file is left behind.
BOOL WriteWholeFileA(LPCSTR name, const void* data, size_t bytes);
BOOL WriteWholeFileW(LPCWSTR name, const void* data, size_t bytes);
