// platform/Files.cpp
// File handles, read-only mappings and views on POSIX open, fstat and mmap. Handles are records
// kept in one list, so a handle that was never handed out or is already closed is refused rather
// than followed. Errors fold to the Win32 codes the callers look for.
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <mutex>
#include <new>

#include "platform/PosixPaths.h"

namespace {

// Views start at multiples of the platform's allocation granularity.
constexpr uint64_t VIEW_ALIGNMENT = 65536;

enum class HandleKind : uint32_t { File, Mapping };

// What a file or mapping handle points at. A mapping keeps its own descriptor, so it outlives
// the file handle it was made from, and a view outlives its mapping.
struct HandleRecord {
    HandleKind kind;
    int descriptor;
    uint64_t bytes;  // the file's size when opened, or the mapping's length
    HandleRecord* next;
};

struct ViewRecord {
    void* address;
    size_t bytes;
    ViewRecord* next;
};

// The open handles and views of the process, shared by its threads: every walk or change of
// either list holds s_listsLock.
HandleRecord* s_handles = nullptr;
ViewRecord* s_views = nullptr;
std::mutex s_listsLock;

HandleRecord* FindHandle(HANDLE handle, HandleKind kind) {
    for (HandleRecord* h = s_handles; h; h = h->next) {
        if (h == handle && h->kind == kind) return h;
    }
    return nullptr;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The same for the calls that answer null on failure.
std::nullptr_t FailNull(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Opens an existing regular file for reading; the path is UTF-8 with '\' already turned to '/'.
HANDLE OpenForReading(const char* path, DWORD access, DWORD disposition) {
    if (access != GENERIC_READ || disposition != OPEN_EXISTING) {
        return Fail(ERROR_INVALID_PARAMETER);  // this platform only reads existing files
    }
    // Non-blocking, so that a FIFO or device cannot stall the open; regular files ignore it.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Fail(ErrorFromErrno(errno));
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Fail(ERROR_ACCESS_DENIED);  // directories and devices do not open as files
    }
    HandleRecord* record =
        new (std::nothrow) HandleRecord{HandleKind::File, fd, uint64_t(info.st_size), nullptr};
    if (!record) {
        close(fd);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::lock_guard<std::mutex> hold(s_listsLock);
    record->next = s_handles;
    s_handles = record;
    return record;
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD,
                   HANDLE) {
    if (!name) return Fail(ERROR_INVALID_PARAMETER);
    char path[PATH_MAX];
    if (const DWORD error = PosixPathFromName(name, path)) return Fail(error);
    return OpenForReading(path, access, disposition);
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD, HANDLE) {
    if (!name) return Fail(ERROR_INVALID_PARAMETER);
    char path[PATH_MAX];
    if (const DWORD error = PosixPathFromWideName(name, path)) return Fail(error);
    return OpenForReading(path, access, disposition);
}

HANDLE CreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES*, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCSTR) {
    std::lock_guard<std::mutex> hold(s_listsLock);
    HandleRecord* source = FindHandle(file, HandleKind::File);
    if (!source) return FailNull(ERROR_INVALID_HANDLE);
    if (protect != PAGE_READONLY) return FailNull(ERROR_INVALID_PARAMETER);
    const uint64_t requested = uint64_t(sizeHigh) << 32 | sizeLow;
    const uint64_t bytes = requested ? requested : source->bytes;
    if (bytes == 0) return FailNull(ERROR_FILE_INVALID);  // an empty file has nothing to map
    // A read-only mapping cannot grow the file.
    if (bytes > source->bytes) return FailNull(ERROR_ACCESS_DENIED);
    const int fd = fcntl(source->descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return FailNull(ErrorFromErrno(errno));
    HandleRecord* record =
        new (std::nothrow) HandleRecord{HandleKind::Mapping, fd, bytes, s_handles};
    if (!record) {
        close(fd);
        return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    }
    s_handles = record;
    return record;
}

void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes) {
    std::lock_guard<std::mutex> hold(s_listsLock);
    HandleRecord* source = FindHandle(mapping, HandleKind::Mapping);
    if (!source) return FailNull(ERROR_INVALID_HANDLE);
    if (access != FILE_MAP_READ) return FailNull(ERROR_ACCESS_DENIED);  // the mapping is read-only
    const uint64_t offset = uint64_t(offsetHigh) << 32 | offsetLow;
    if (offset % VIEW_ALIGNMENT != 0) return FailNull(ERROR_MAPPED_ALIGNMENT);
    // The view would leave the mapping.
    if (offset >= source->bytes || bytes > source->bytes - offset) {
        return FailNull(ERROR_ACCESS_DENIED);
    }
    const size_t length = bytes ? bytes : size_t(source->bytes - offset);
    ViewRecord* view = new (std::nothrow) ViewRecord{nullptr, length, s_views};
    if (!view) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    void* address =
        mmap(nullptr, length, PROT_READ, MAP_PRIVATE, source->descriptor, off_t(offset));
    if (address == MAP_FAILED) {
        delete view;
        return FailNull(ErrorFromErrno(errno));
    }
    view->address = address;
    s_views = view;
    return address;
}

BOOL UnmapViewOfFile(const void* address) {
    std::lock_guard<std::mutex> hold(s_listsLock);
    for (ViewRecord** link = &s_views; *link; link = &(*link)->next) {
        ViewRecord* view = *link;
        if (view->address == address) {
            munmap(view->address, view->bytes);
            *link = view->next;
            delete view;
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    std::lock_guard<std::mutex> hold(s_listsLock);
    HandleRecord* record = FindHandle(file, HandleKind::File);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh) *sizeHigh = DWORD(record->bytes >> 32);
    // A low word of all ones is also a real size; callers tell it apart by the last error.
    SetLastError(ERROR_SUCCESS);
    return DWORD(record->bytes);
}

BOOL CloseHandle(HANDLE handle) {
    std::lock_guard<std::mutex> hold(s_listsLock);
    for (HandleRecord** link = &s_handles; *link; link = &(*link)->next) {
        HandleRecord* record = *link;
        if (record == handle) {
            close(record->descriptor);
            *link = record->next;
            delete record;
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
