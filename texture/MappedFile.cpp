// texture/MappedFile.cpp
// MappedFile: opens a file read-only, maps all of it and exposes the view as bytes; every failed
// platform call folds its last error into the result.
#include "texture/MappedFile.h"

#include <memory>
#include <new>

#include "gfx/D3D8.h"
#include "platform/Files.h"

namespace {

constexpr DWORD OSVERSIONINFOA_BYTES = 148;

HRESULT FoldLastError() {
    return HRESULT_FROM_WIN32(GetLastError());
}

// True unless the system says it is not of the NT family; a failed query keeps names wide,
// since the wide open is the one that understands every character.
bool IsNtFamily() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = OSVERSIONINFOA_BYTES;
    if (!GetVersionExA(&version)) return true;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

MappedFile::~MappedFile() {
    Close();
}

// Opening an open MappedFile first closes it, so no handle is ever lost. After a failure the
// fields hold what was opened, for Close; a failure that leaves the last error at 0 reports
// success with data still null.
HRESULT MappedFile::Open(const void* name, bool wide) {
    if (!name) return D3DERR_INVALIDCALL;
    Close();

    std::unique_ptr<char[]> narrowed;
    if (wide && !IsNtFamily()) {
        const LPCWSTR wideName = static_cast<LPCWSTR>(name);
        const int needed =
            WideCharToMultiByte(CP_ACP, 0, wideName, -1, nullptr, 0, nullptr, nullptr);
        if (needed <= 0) return FoldLastError();
        const uint32_t bufferBytes = (uint32_t(needed) + 3u) & ~3u;
        narrowed.reset(new (std::nothrow) char[bufferBytes]);
        if (!narrowed) return E_OUTOFMEMORY;
        if (WideCharToMultiByte(CP_ACP, 0, wideName, -1, narrowed.get(), int(bufferBytes), nullptr,
                                nullptr) <= 0) {
            return FoldLastError();
        }
        name = narrowed.get();
        wide = false;
    }

    if (wide) {
        file = CreateFileW(static_cast<LPCWSTR>(name), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
    } else {
        file = CreateFileA(static_cast<LPCSTR>(name), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        file = INVALID_HANDLE_VALUE;
        return FoldLastError();
    }

    mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return FoldLastError();

    data = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (!data) return FoldLastError();

    // The low 32 bits of the length; a file of exactly 0xFFFFFFFF bytes reports that value with
    // the last error left at 0, which folds to success.
    const DWORD fileBytes = GetFileSize(file, nullptr);
    if (fileBytes == INVALID_FILE_SIZE) {
        const HRESULT hr = FoldLastError();
        if (FAILED(hr)) return hr;
    }
    size = fileBytes;
    return S_OK;
}

HRESULT MappedFile::Close() {
    if (data) {
        UnmapViewOfFile(data);
        data = nullptr;
        size = 0;
    }
    if (mapping) {
        CloseHandle(mapping);
        mapping = nullptr;
    }
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    return S_OK;
}
