// platform/PosixPaths.cpp
// Names to paths and errno values to Win32 codes, for the file readers and the file writer.
#include "platform/PosixPaths.h"

#include <cerrno>

#include "platform/Text.h"

// Turns caller names into POSIX paths and errno values into Win32 codes. Wide names are first
// converted to UTF-8, then take the narrow route, so both get the same separator and length
// handling. The bound is tested before each write and the terminator counts, so a name holds at
// most PATH_MAX - 1 bytes.
DWORD PosixPathFromName(LPCSTR name, char (&path)[PATH_MAX]) {
    for (size_t i = 0;; ++i) {
        if (i == PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
        path[i] = name[i] == '\\' ? '/' : name[i];
        if (name[i] == 0) return ERROR_SUCCESS;
    }
}

DWORD PosixPathFromWideName(LPCWSTR name, char (&path)[PATH_MAX]) {
    char utf8[PATH_MAX];
    const int64_t n = Utf16ToUtf8(name, -1, utf8, sizeof utf8, false);
    // Only -1 means malformed text; other negative results are reported as too long.
    if (n == -1) return ERROR_INVALID_NAME;
    if (n < 0) return ERROR_FILENAME_EXCED_RANGE;
    return PosixPathFromName(utf8, path);
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        // Anything unlisted, such as EIO, becomes ERROR_FILE_INVALID, so no failure maps to
        // success.
        default:
            return ERROR_FILE_INVALID;
    }
}
