// platform/PosixPaths.h
// File names turned into POSIX paths ('\' and '/' both separate; wide names are UTF-16, narrow
// ones UTF-8), and system errors folded into the Win32 codes the file layer reports.
#pragma once

#include <climits>

#include "platform/Win32Types.h"

// ERROR_SUCCESS with path filled, or ERROR_FILENAME_EXCED_RANGE when the name does not fit.
DWORD PosixPathFromName(LPCSTR name, char (&path)[PATH_MAX]);
// As PosixPathFromName; ERROR_INVALID_NAME for an unpaired surrogate, which names no POSIX file.
DWORD PosixPathFromWideName(LPCWSTR name, char (&path)[PATH_MAX]);

// The Win32 code of an errno value met opening, reading or mapping an existing file.
DWORD ErrorFromErrno(int error);
