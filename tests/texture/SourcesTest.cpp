// tests/texture/SourcesTest.cpp
// MappedFile and ResourceBlob: real files in a scratch folder and the test binary's own bitmap
// resources, with the platform's errors folded into results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/D3D8.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "texture/MappedFile.h"
#include "texture/ResourceBlob.h"

namespace {

// A scratch folder per test, removed afterwards.
class ScratchFiles : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so tests running side by side don't
    // see each other's files.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tessary-sources-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Takes a UTF-8 name and returns the full path. The stream closes on return, so the bytes are
    // on file before the caller opens it. A subfolder in the name must already exist, because the
    // stream won't create one.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = folder / std::filesystem::u8path(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    std::filesystem::path folder;
};

// Decodes UTF-8 by hand, independently of the code under test. The input must be well formed,
// since continuation bytes are taken without checking.
std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c = uint8_t(utf8[i]);
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length bits from the lead byte. For E6 97 A5, extra is 2 and the mask is
        // 0x0F, leaving 6; adding two groups of six bits gives 0x65E5.
        if (extra) c &= (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        // Code points past 16 bits become a surrogate pair. 0x1F680 less 0x10000 is 0xF680, whose
        // upper part 0x3D gives 0xD83D and lower part 0x280 gives 0xDE80.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

// The zero byte and the bytes above 0x7F would expose code that treats the file as text or stops
// at a terminator.
const std::vector<uint8_t> CONTENT = {'t', 'e', 's', 's', 0, 1, 2, 3, 0xFF, 0x80, 7};

}  // namespace

TEST_F(ScratchFiles, AFileMapsWholeAndReadOnly) {
    const std::string path = Write("plain.bin", CONTENT);
    MappedFile file;
    // The flag tells Open how to read the untyped name: false for char, true for char16_t.
    ASSERT_EQ(S_OK, file.Open(path.c_str(), false));
    ASSERT_NE(nullptr, file.data);
    ASSERT_EQ(CONTENT.size(), file.size);
    EXPECT_EQ(0, std::memcmp(CONTENT.data(), file.data, CONTENT.size()));
    EXPECT_NE(INVALID_HANDLE_VALUE, file.file);
    EXPECT_NE(nullptr, file.mapping);
    EXPECT_EQ(S_OK, file.Close());
    EXPECT_EQ(nullptr, file.data);
    EXPECT_EQ(0u, file.size);
    EXPECT_EQ(nullptr, file.mapping);
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.file);
    EXPECT_EQ(S_OK, file.Close()) << "closing twice is harmless";
}

TEST_F(ScratchFiles, BackslashesSeparateFolders) {
    // Must come before Write, which needs the folder to exist.
    std::filesystem::create_directories(folder / "Images");
    const std::string path = Write("Images/x.bin", CONTENT);
    const std::string windowsStyle = folder.string() + "\\Images\\x.bin";
    MappedFile file;
    ASSERT_EQ(S_OK, file.Open(windowsStyle.c_str(), false)) << path;
    EXPECT_EQ(CONTENT.size(), file.size);
}

// A Win32 error folds into 0x80070000 plus its code, and 2 is "file not found". The same object is
// then reused for the wide name, so a failed Open must leave it usable.
TEST_F(ScratchFiles, AMissingFileIsTheFoldedFileNotFound) {
    const std::string path = (folder / "absent.bin").string();
    MappedFile file;
    EXPECT_EQ(HRESULT(0x80070002u), file.Open(path.c_str(), false));
    EXPECT_EQ(nullptr, file.data);
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.file);
    const std::u16string wide = Utf16(path);
    EXPECT_EQ(HRESULT(0x80070002u), file.Open(wide.c_str(), true));
}

TEST_F(ScratchFiles, AnEmptyFileCannotBeMappedAndIsClosedOnDestruction) {
    const std::string path = Write("empty.bin", {});
    // Declared outside the block so that the file object is destroyed at the inner brace, before
    // the removal below.
    HRESULT hr;
    {
        MappedFile file;
        hr = file.Open(path.c_str(), false);
        EXPECT_TRUE(FAILED(hr));
        // The last error is compared before further file calls, which could replace it.
        EXPECT_EQ(HRESULT_FROM_WIN32(GetLastError()), hr) << "the mapping's own error";
        EXPECT_NE(INVALID_HANDLE_VALUE, file.file) << "the open file is left for Close";
        EXPECT_EQ(nullptr, file.mapping);
        EXPECT_EQ(nullptr, file.data);
    }
    // The handle was closed by the destructor: the file can be removed and made again at once.
    EXPECT_TRUE(std::filesystem::remove(path));
}

TEST_F(ScratchFiles, WideNamesOutsideAnyOneCodePageOpen) {
    const std::string name = "\xC3\xBC\xE6\x97\xA5\xF0\x9F\x9A\x80.bin";  // u-umlaut, CJK, emoji
    const std::string path = Write(name, CONTENT);
    const std::u16string wide = Utf16(path);
    MappedFile file;
    ASSERT_EQ(S_OK, file.Open(wide.c_str(), true));
    EXPECT_EQ(CONTENT.size(), file.size);
    MappedFile narrow;
    ASSERT_EQ(S_OK, narrow.Open(path.c_str(), false)) << "narrow names are UTF-8";
    EXPECT_EQ(0, std::memcmp(CONTENT.data(), narrow.data, CONTENT.size()));
}

TEST_F(ScratchFiles, ANullNameIsAnInvalidCall) {
    MappedFile file;
    EXPECT_EQ(D3DERR_INVALIDCALL, file.Open(nullptr, false));
    EXPECT_EQ(D3DERR_INVALIDCALL, file.Open(nullptr, true));
}

TEST_F(ScratchFiles, OpeningAgainClosesTheEarlierFile) {
    const std::string first = Write("a.bin", CONTENT);
    const std::string second = Write("b.bin", {9, 8, 7});
    MappedFile file;
    ASSERT_EQ(S_OK, file.Open(first.c_str(), false));
    ASSERT_EQ(S_OK, file.Open(second.c_str(), false));
    ASSERT_EQ(3u, file.size);
    // Size 3 and first byte 9 belong to the second file; the first has 11 bytes and starts with
    // 't'.
    EXPECT_EQ(9, file.data[0]);
}

TEST(ResourceBlob, ABitmapResourceIsFoundAndLocked) {
    ResourceBlob blob;
    ASSERT_EQ(S_OK, blob.Open(GetModuleHandleA(nullptr), "Checker", false));
    ASSERT_NE(nullptr, blob.data);
    ASSERT_GT(blob.size, 40u);
    uint32_t headerBytes;
    // Copied out instead of read through a cast, so the test assumes nothing about the data's
    // alignment.
    std::memcpy(&headerBytes, blob.data, 4);
    EXPECT_EQ(40u, headerBytes) << "a resource is a bitmap without its file header";

    ResourceBlob wide;
    ASSERT_EQ(S_OK, wide.Open(GetModuleHandleA(nullptr), u"CHECKER", true))
        << "names compare without regard to case";
    // Equal pointers show that both lookups reach the same loaded resource, not separate copies.
    EXPECT_EQ(blob.data, wide.data);
    EXPECT_EQ(blob.size, wide.size);
}

TEST(ResourceBlob, OpeningAgainForgetsTheEarlierResource) {
    ResourceBlob blob;
    ASSERT_EQ(S_OK, blob.Open(GetModuleHandleA(nullptr), "Checker", false));
    const HRESULT hr = blob.Open(GetModuleHandleA(nullptr), "no such bitmap", false);
    EXPECT_TRUE(FAILED(hr));
    // Read straight after the failed Open, while the thread's last error is still the one it
    // folded.
    EXPECT_EQ(HRESULT_FROM_WIN32(GetLastError()), hr);
    // The failed second Open must not leave the first resource's fields behind, or a caller could
    // read the wrong bitmap.
    EXPECT_EQ(nullptr, blob.resource);
    EXPECT_EQ(nullptr, blob.data);
    EXPECT_EQ(0u, blob.size);
}

TEST(ResourceBlob, ReleaseForgetsAndIsHarmlessTwice) {
    ResourceBlob blob;
    ASSERT_EQ(S_OK, blob.Open(GetModuleHandleA(nullptr), "Checker", false));
    EXPECT_EQ(S_OK, blob.Release());
    EXPECT_EQ(nullptr, blob.data);
    EXPECT_EQ(0u, blob.size);
    EXPECT_EQ(S_OK, blob.Release());
}

TEST(ResourceBlob, AMissingNameIsAFoldedError) {
    ResourceBlob blob;
    const HRESULT hr = blob.Open(GetModuleHandleA(nullptr), "absent", false);
    EXPECT_TRUE(FAILED(hr));
    // The name-not-found code is 0x716, so the folded value is 0x80070716.
    EXPECT_EQ(HRESULT(0x80070000u | ERROR_RESOURCE_NAME_NOT_FOUND), hr);
    EXPECT_EQ(nullptr, blob.data);
}
