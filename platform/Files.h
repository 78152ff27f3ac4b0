// platform/Files.h
// File opening and read-only mapping (POSIX underneath), the last-error value, the version query
// and the code-page conversion that the library's file sources call. Narrow names are UTF-8 (the
// system code page), wide names UTF-16; '\' separates path components like '/'.
#pragma once

#include "platform/Win32Types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr UINT CP_ACP = 0;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct SECURITY_ATTRIBUTES;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;  // 148
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

DWORD GetLastError();
void SetLastError(DWORD error);

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
// Null on failure (an empty file cannot be mapped), with the last error set.
HANDLE CreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES* security, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCSTR name);
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
BOOL UnmapViewOfFile(const void* view);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL CloseHandle(HANDLE handle);

BOOL GetVersionExA(OSVERSIONINFOA* info);
// With a null flag argument and -1 for a terminated source; returns bytes written (terminator
// included), or the length needed when outBytes is 0; 0 on failure.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars, char* out,
                        int outBytes, const char* defaultChar, BOOL* usedDefault);
