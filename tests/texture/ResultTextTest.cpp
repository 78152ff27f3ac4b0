// tests/texture/ResultTextTest.cpp
// DescribeResult: the text of every code the entry points return, the generic text of any other
// value, and the codes real failures of the file forms give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "codecs/image/DecodedImage.h"
#include "tests/support/SoftDevice.h"
#include "texture/ResultText.h"
#include "texture/TextureFromFile.h"

namespace {

// Checks the result texts in two ways. Table tests pass codes straight to DescribeResult and
// compare the strings, covering both known codes and the numeric fallback. The fixture test
// instead obtains its codes by loading bad paths through TextureFromFileA, which ties the table to
// failures a caller can really meet. Changing a wording therefore means changing it here too.
TEST(ResultText, EveryReturnedCodeHasItsText) {
    const struct {
        HRESULT code;
        const char* text;
    } cases[] = {
        {S_OK, "success"},
        {E_FAIL, "unspecified failure"},
        {E_OUTOFMEMORY, "out of memory"},
        {E_NOTIMPL, "not implemented"},
        {E_INVALIDARG, "invalid argument"},  // also a folded ERROR_INVALID_PARAMETER
        {D3DERR_INVALIDCALL, "invalid call"},
        {D3DERR_NOTAVAILABLE, "not available on this device"},
        {D3DERR_OUTOFVIDEOMEMORY, "out of video memory"},
        {D3DERR_DEVICELOST, "device lost"},
        {IMGERR_INVALIDDATA, "not a decodable image"},
        {HRESULT(0x80070002u), "file not found"},
        {HRESULT(0x80070003u), "path not found"},
        {HRESULT(0x80070004u), "too many open files"},
        {HRESULT(0x80070005u), "access denied or a directory"},
        {HRESULT(0x80070006u), "invalid handle"},
        {HRESULT(0x80070008u), "not enough memory"},
        {HRESULT(0x8007007Bu), "invalid file name"},
        {HRESULT(0x800700CEu), "file name too long"},
        {HRESULT(0x800703EEu), "file is empty or unreadable"},
        {HRESULT(0x8007046Cu), "misaligned file view"},
        {HRESULT(0x80070714u), "resource data not found"},
        {HRESULT(0x80070715u), "resource type not found"},
        {HRESULT(0x80070716u), "resource not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The returned object is a temporary that lives until the end of this statement, so its
        // text is compared here and not stored.
        EXPECT_STREQ(c.text, DescribeResult(c.code).text);
    }
}

// The fallback prints eight upper-case hex digits with leading zeros, so S_FALSE, which is 1,
// reads 0x00000001. Unlisted success values take this form as well as failures.
TEST(ResultText, AnyOtherValueReadsAsUnknownWithItsDigits) {
    const struct {
        HRESULT code;
        const char* text;
    } cases[] = {
        {S_FALSE, "unknown result 0x00000001"},
        {HRESULT(0x88760001u), "unknown result 0x88760001"},
        {HRESULT(0x80070001u), "unknown result 0x80070001"},  // a system error never folded
        {HRESULT(0x7FFFFFFFu), "unknown result 0x7FFFFFFF"},
        {HRESULT(0x80000000u), "unknown result 0x80000000"},
        {HRESULT(0xFFFFFFFFu), "unknown result 0xFFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.text, DescribeResult(c.code).text);
    }
}

class ResultTextOfFiles : public SoftDeviceTest {};

// The codes users meet first: each file failure gives a code with its own text.
TEST_F(ResultTextOfFiles, FileFailuresReadByTheirMeaning) {
    // The process id keeps test runs going on at the same time from sharing, or deleting, one
    // another's file.
    const std::string empty = testing::TempDir() + "tessary_empty_" + std::to_string(getpid());
    // Opening for writing and closing at once leaves a file of zero bytes.
    std::fclose(std::fopen(empty.c_str(), "wb"));
    // The text file's path is relative, so this row depends on the test's working directory.
    const struct {
        const char* why;
        std::string path;
        const char* text;
    } cases[] = {
        {"no such file", testing::TempDir() + "tessary_no_such_file.png", "file not found"},
        {"a directory", testing::TempDir(), "access denied or a directory"},
        {"an empty file", empty, "file is empty or unreadable"},
        {"a text file", "platform/fixtures/NotABitmap.txt", "not a decodable image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        IDirect3DTexture8* texture = nullptr;
        const HRESULT hr = TextureFromFileA(device, c.path.c_str(), &texture);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(nullptr, texture);
        EXPECT_STREQ(c.text, DescribeResult(hr).text);
    }
    // The loop uses non-fatal checks, so this cleanup is reached even after a mismatch.
    std::filesystem::remove(empty);
}

}  // namespace
