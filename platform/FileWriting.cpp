// platform/FileWriting.cpp
// WriteWholeFileA and WriteWholeFileW: a temporary file beside the target, written, flushed to
// disk and renamed over the target. Errors fold to the Win32 codes the read side uses.
#include "platform/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/Files.h"
#include "platform/PosixPaths.h"

namespace {

constexpr uint32_t TEMPORARY_NAME_ATTEMPTS = 100;

// Temporary names differ between threads by this counter and between processes by the pid.
std::atomic<uint32_t> s_temporarySerial{0};

// Writing differs from reading where the file is being made: a missing name means a missing
// folder, and a full disk or a busy executable can stop it.
DWORD WriteErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_PATH_NOT_FOUND;
        case ETXTBSY:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        default:
            return ErrorFromErrno(error);
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Writes every byte, going on after short writes and interrupted calls.
bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = write(fd, data, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        bytes -= size_t(n);
    }
    return true;
}

// Opens a new file beside path (exclusive create, so another writer's temporary is never
// reused), writing its name into temporary. -1 with errno set on failure.
int CreateTemporary(const char* path, char* temporary) {
    for (uint32_t attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        const uint32_t serial = s_temporarySerial.fetch_add(1);
        const int n = std::snprintf(temporary, PATH_MAX, "%s.%ld.%u.tmp", path, long(getpid()),
                                    unsigned(serial));
        if (n < 0 || n >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// path is UTF-8 with '/' separators.
BOOL WritePath(const char* path, const void* data, size_t bytes) {
    if (!data && bytes > 0) return Fail(ERROR_INVALID_PARAMETER);
    struct stat existing;
    if (stat(path, &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return Fail(ERROR_ACCESS_DENIED);  // a folder is never replaced by a file
    }
    char temporary[PATH_MAX];
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return Fail(WriteErrorFromErrno(errno));
    const bool written = WriteAll(fd, static_cast<const uint8_t*>(data), bytes) && fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        const int error = !written ? writeError : errno;
        unlink(temporary);
        return Fail(WriteErrorFromErrno(error));
    }
    if (rename(temporary, path) != 0) {
        const int error = errno;
        unlink(temporary);
        return Fail(WriteErrorFromErrno(error));
    }
    return TRUE;
}

}  // namespace

BOOL WriteWholeFileA(LPCSTR name, const void* data, size_t bytes) {
    if (!name || !name[0]) return Fail(ERROR_INVALID_PARAMETER);
    char path[PATH_MAX];
    if (const DWORD error = PosixPathFromName(name, path)) return Fail(error);
    return WritePath(path, data, bytes);
}

BOOL WriteWholeFileW(LPCWSTR name, const void* data, size_t bytes) {
    if (!name || !name[0]) return Fail(ERROR_INVALID_PARAMETER);
    char path[PATH_MAX];
    if (const DWORD error = PosixPathFromWideName(name, path)) return Fail(error);
    return WritePath(path, data, bytes);
}
