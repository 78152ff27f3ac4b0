// platform/Resources.h
// Bitmap resources: every module (the demonstration, each test binary) links one table of named
// blobs, generated at build time from image files. A bitmap blob is the file without its 14-byte
// file header, as resource compilers store it.
#pragma once

#include "Win32Types.h"

constexpr uintptr_t RT_BITMAP_ID = 2;
inline const char* const RT_BITMAPA = reinterpret_cast<const char*>(RT_BITMAP_ID);
inline const char16_t* const RT_BITMAPW = reinterpret_cast<const char16_t*>(RT_BITMAP_ID);

// An integer identifier passed where a name is expected.
inline const char* MAKEINTRESOURCEA(WORD id) {
    return reinterpret_cast<const char*>(uintptr_t(id));
}
inline const char16_t* MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<const char16_t*>(uintptr_t(id));
}
inline bool IS_INTRESOURCE(const void* name) {
    return (uintptr_t(name) >> 16) == 0;
}

// One entry of a module's table: type and name (a string, or an integer identifier when name is
// null), and the bytes.
struct ResourceRecord {
    uintptr_t type;
    const char* name;
    WORD id;
    const BYTE* data;
    DWORD size;
};

struct ModuleRecord {
    const ResourceRecord* resources;
    DWORD count;
};

// The running module's own table (what GetModuleHandleA(nullptr) returns).
HMODULE GetModuleHandleA(LPCSTR name);

// Names compare without regard to ASCII case, as the platform does; "#123" names identifier 123.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL resource);
