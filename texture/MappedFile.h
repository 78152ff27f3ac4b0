// texture/MappedFile.h
// MappedFile: a whole file mapped read-only, exposed as bytes while it is open. Held on the stack
// of one call and never copied.
#pragma once

#include "platform/Win32Types.h"

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // name is char (UTF-8) or, when wide, char16_t (UTF-16). A failed open leaves what it opened
    // for Close.
    HRESULT Open(const void* name, bool wide);
    HRESULT Close();

    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
