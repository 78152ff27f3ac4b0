// texture/ResultText.cpp
// The table of known result codes and their texts. System errors reach callers folded by
// HRESULT_FROM_WIN32 from what the file and resource layer records; each reads by its meaning
// here (a directory, for one, opens as "access denied").
#include "texture/ResultText.h"

#include <cstdio>

#include "codecs/image/DecodedImage.h"

namespace {

struct KnownResult {
    HRESULT code;
    const char* text;
};

// Each text fits ResultText::text with its NUL.
const KnownResult KNOWN_RESULTS[] = {
    {S_OK, "success"},
    {E_FAIL, "unspecified failure"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_NOTIMPL, "not implemented"},
    {E_INVALIDARG, "invalid argument"},  // also the folded ERROR_INVALID_PARAMETER
    {D3DERR_INVALIDCALL, "invalid call"},
    {D3DERR_NOTAVAILABLE, "not available on this device"},
    {D3DERR_OUTOFVIDEOMEMORY, "out of video memory"},
    {D3DERR_DEVICELOST, "device lost"},
    {IMGERR_INVALIDDATA, "not a decodable image"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "file not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "path not found"},
    {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), "too many open files"},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "access denied or a directory"},
    {HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), "invalid handle"},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), "not enough memory"},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "disk full"},
    {HRESULT_FROM_WIN32(ERROR_INVALID_NAME), "invalid file name"},
    {HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "file name too long"},
    {HRESULT_FROM_WIN32(ERROR_FILE_INVALID), "file is empty or unreadable"},
    {HRESULT_FROM_WIN32(ERROR_MAPPED_ALIGNMENT), "misaligned file view"},
    {HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND), "resource data not found"},
    {HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND), "resource type not found"},
    {HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND), "resource not found"},
};

}  // namespace

ResultText DescribeResult(HRESULT result) {
    ResultText out;
    for (const KnownResult& known : KNOWN_RESULTS) {
        if (known.code == result) {
            std::snprintf(out.text, sizeof out.text, "%s", known.text);
            return out;
        }
    }
    std::snprintf(out.text, sizeof out.text, "unknown result 0x%08X",
                  static_cast<unsigned>(result));
    return out;
}
