// texture/ResourceBlob.h
// ResourceBlob: a bitmap resource of a loaded module, exposed as bytes while it is open. The bytes
// belong to the module; nothing is freed.
#pragma once

#include "platform/Win32Types.h"

class ResourceBlob {
public:
    ResourceBlob() = default;
    ~ResourceBlob() { Release(); }
    ResourceBlob(const ResourceBlob&) = delete;
    ResourceBlob& operator=(const ResourceBlob&) = delete;

    // name as FindResourceA/W take it (an integer identifier passes through unchanged).
    HRESULT Open(HMODULE module, const void* name, bool wide);
    HRESULT Release();

    HGLOBAL resource = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
