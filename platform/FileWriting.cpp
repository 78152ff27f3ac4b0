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
#include "platform/Text.h"

namespace {

constexpr uint32_t TEMPORARY_NAME_ATTEMPTS = 100;

// Temporary names differ between threads by this counter and between processes by the pid.
std::atomic<uint32_t> s_temporarySerial{0};

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_PATH_NOT_FOUND;  // the folder is missing: the file itself is being made
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        default:
            return ERROR_FILE_INVALID;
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
    if (fd < 0) return Fail(ErrorFromErrno(errno));
    const bool written = WriteAll(fd, static_cast<const uint8_t*>(data), bytes) && fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        const int error = !written ? writeError : errno;
        unlink(temporary);
        return Fail(ErrorFromErrno(error));
    }
    if (rename(temporary, path) != 0) {
        const int error = errno;
        unlink(temporary);
        return Fail(ErrorFromErrno(error));
    }
    return TRUE;
}

// Both separators become '/'. False when the name does not fit a POSIX path.
bool CopyPath(const char* name, char* path) {
    for (size_t i = 0;; ++i) {
        if (i == PATH_MAX) return false;
        path[i] = name[i] == '\\' ? '/' : name[i];
        if (name[i] == 0) return true;
    }
}

}  // namespace

BOOL WriteWholeFileA(LPCSTR name, const void* data, size_t bytes) {
    if (!name || !name[0]) return Fail(ERROR_INVALID_PARAMETER);
    char path[PATH_MAX];
    if (!CopyPath(name, path)) return Fail(ERROR_FILENAME_EXCED_RANGE);
    return WritePath(path, data, bytes);
}

BOOL WriteWholeFileW(LPCWSTR name, const void* data, size_t bytes) {
    if (!name || !name[0]) return Fail(ERROR_INVALID_PARAMETER);
    char utf8[PATH_MAX];
    const int64_t n = Utf16ToUtf8(name, -1, utf8, sizeof utf8, false);
    if (n == -1) return Fail(ERROR_INVALID_NAME);  // an unpaired surrogate names no POSIX file
    if (n < 0) return Fail(ERROR_FILENAME_EXCED_RANGE);
    char path[PATH_MAX];
    CopyPath(utf8, path);
    return WritePath(path, data, bytes);
}
