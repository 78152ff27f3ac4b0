// texture/ResourceBlob.cpp
// ResourceBlob: finds, loads and locks a bitmap resource of a module. The bytes belong to the
// module for its lifetime, so releasing only forgets them.
#include "texture/ResourceBlob.h"

#include "platform/Files.h"
#include "platform/Resources.h"

namespace {

HRESULT FoldLastError() {
    return HRESULT_FROM_WIN32(GetLastError());
}

}  // namespace

// Only RT_BITMAP resources are looked for. A failure that leaves the last error at 0 reports
// success with data still null.
HRESULT ResourceBlob::Open(HMODULE module, const void* name, bool wide) {
    Release();  // an earlier resource, or what a failed open left, is forgotten first
    const HRSRC found = wide ? FindResourceW(module, static_cast<LPCWSTR>(name), RT_BITMAPW)
                             : FindResourceA(module, static_cast<LPCSTR>(name), RT_BITMAPA);
    if (!found) return FoldLastError();
    size = SizeofResource(module, found);
    if (size == 0) return FoldLastError();
    resource = LoadResource(module, found);
    if (!resource) return FoldLastError();
    data = static_cast<const uint8_t*>(LockResource(resource));
    if (!data) return FoldLastError();
    return S_OK;
}

HRESULT ResourceBlob::Release() {
    resource = nullptr;
    data = nullptr;
    size = 0;
    return S_OK;
}
