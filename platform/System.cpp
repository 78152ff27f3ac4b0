// platform/System.cpp
// The last-error value, the version query (an NT-family system), the code-page conversion (the
// system code page is UTF-8) and the millisecond tick count.
#include <time.h>

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/Windows.h"

namespace {

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr UINT CP_UTF8 = 65001;

// The calling thread's last error, one per thread as callers expect.
thread_local DWORD s_lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() {
    return s_lastError;
}

void SetLastError(DWORD error) {
    s_lastError = error;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 1;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;  // wide file names are taken as they are
    for (char& c : info->szCSDVersion) c = 0;
    return TRUE;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars, char* out,
                        int outBytes, const char* defaultChar, BOOL* usedDefault) {
    // UTF-8 has no default character; flags other than none are not offered.
    if ((codePage != CP_ACP && codePage != CP_UTF8) || defaultChar || usedDefault || !source ||
        sourceChars == 0 || sourceChars < -1 || outBytes < 0 || (outBytes > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const int64_t n =
        Utf16ToUtf8(source, sourceChars, outBytes ? out : nullptr, uint32_t(outBytes), true);
    if (n == -2) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (n < 0 || n > INT32_MAX) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return int(n);
}

DWORD GetTickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds since an arbitrary start, wrapping every 49.7 days as the platform's does.
    return DWORD(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}
