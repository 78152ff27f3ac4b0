// tests/platform/FilesTest.cpp
// Files and read-only mappings: the error codes each failure folds to, '\' as a separator, wide
// names beyond ASCII, the empty file that cannot be mapped, and handles that outlive each other
// as the platform's do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/Files.h"

namespace {

// Gives each test a temporary folder of its own, so tests can't see one another's files and may
// reuse names such as "plain". Files are created with the standard library and read back through
// the platform calls being tested.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array
        // rather than a pointer to a literal.
        char pattern[] = "/tmp/tessary-files-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string Make(const std::string& name, const std::string& contents) {
        const std::string path = folder + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // contents are on disk before the caller opens the path.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // Returns INVALID_HANDLE_VALUE on failure, with the cause left in GetLastError. The caller
    // closes a valid handle.
    static HANDLE Open(const std::string& path) {
        return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_RANDOM_ACCESS, nullptr);
    }

    std::string folder;
};

}  // namespace

TEST_F(FilesTest, FailuresFoldToThePlatformsCodes) {
    // This must be a regular file, because the second case uses it as a parent folder.
    Make("plain", "x");
    mkdir((folder + "/sub").c_str(), 0700);
    const struct {
        const char* why;
        std::string path;
        DWORD error;
    } cases[] = {
        {"no such file", folder + "/missing.bmp", ERROR_FILE_NOT_FOUND},
        {"a file used as a folder", folder + "/plain/inner.bmp", ERROR_PATH_NOT_FOUND},
        {"a folder is not a file", folder + "/sub", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Clears the code left by the previous case, so a call that fails without setting an error
        // is caught.
        SetLastError(0);
        EXPECT_EQ(INVALID_HANDLE_VALUE, Open(c.path));
        EXPECT_EQ(c.error, GetLastError());
    }
    // Code 2 goes into the low 16 bits beneath the failure bit and the Win32 facility, 0x80070000.
    EXPECT_EQ(HRESULT(0x80070002u), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, OnlyReadingExistingFilesIsOffered) {
    // The file exists, so the refusal below comes from the requested access and not from a missing
    // path.
    const std::string path = Make("plain", "x");
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(path.c_str(), 0x40000000u /* write */, 0, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST_F(FilesTest, MapsTheWholeFileAndReportsItsSize) {
    const std::string contents = "Images hold bytes";
    std::string path = Make("ship.bmp", contents);
    // The name as the demonstration writes it, with a backslash before the file.
    path[path.rfind('/')] = '\\';
    HANDLE file = Open(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Starts non-zero so the check below proves the high half is written, even for a 17-byte file.
    DWORD high = 0xABCD;
    EXPECT_EQ(contents.size(), GetFileSize(file, &high));
    EXPECT_EQ(0u, high);
    // A maximum size of 0 in both halves takes the file's current length, and a view length of 0
    // reaches to the end of the mapping.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, mapping);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(nullptr, view);
    // The view outlives both handles, as on the platform.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(0, std::memcmp(view, contents.data(), contents.size()));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The first unmap ended the view, so its address no longer names one.
    EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST_F(FilesTest, AnEmptyFileCannotBeMapped) {
    HANDLE file = Open(Make("empty.bmp", ""));
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(0u, GetFileSize(file, nullptr));
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    EXPECT_EQ(ERROR_FILE_INVALID, GetLastError());
    // A failed HRESULT is negative. The last error must still be the one from the mapping call
    // when it is read here.
    EXPECT_LT(HRESULT_FROM_WIN32(GetLastError()), 0);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FilesTest, ViewsStayInsideTheMapping) {
    HANDLE file = Open(Make("small", std::string(100, 'a')));
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, mapping);
    // The mapping holds 100 bytes. Offset 65536 is a multiple of the granularity, so it fails on
    // range alone. Offset 4096 is also past the end but expects the alignment code, so alignment
    // has to be checked before range.
    const struct {
        const char* why;
        DWORD offsetLow;
        size_t bytes;
        DWORD error;
    } cases[] = {
        {"longer than the mapping", 0, 101, ERROR_ACCESS_DENIED},
        {"starts past the end", 65536, 0, ERROR_ACCESS_DENIED},
        {"offset off the granularity", 4096, 1, 1132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetLastError(0);
        EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, c.offsetLow, c.bytes));
        EXPECT_EQ(c.error, GetLastError());
    }
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 101, nullptr));
    EXPECT_NE(0u, GetLastError()) << "a read-only mapping cannot grow the file";
    // Exactly 100 bytes is the largest view that fits, one less than the refused 101.
    const void* exact = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 100);
    EXPECT_NE(nullptr, exact);
    EXPECT_TRUE(UnmapViewOfFile(exact));
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FilesTest, HandlesNeverHandedOutOrClosedAreRefused) {
    HANDLE file = Open(Make("plain", "x"));
    ASSERT_TRUE(CloseHandle(file));
    // The first entry is a handle that was valid until it was closed. Nothing may be opened
    // between that close and the loop, since a new handle could take the same value.
    const HANDLE bogus[] = {file, INVALID_HANDLE_VALUE, nullptr};
    for (HANDLE h : bogus) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
        EXPECT_EQ(nullptr, CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr));
        EXPECT_EQ(INVALID_FILE_SIZE, GetFileSize(h, nullptr));
        EXPECT_EQ(nullptr, MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
    }
}

TEST_F(FilesTest, WideNamesOutsideAsciiOpen) {
    // "Schiff-é-" and a ship outside the basic plane, as a surrogate pair.
    Make("Schiff-\xC3\xA9-\xF0\x9F\x9A\xA2.bmp", "wide");
    // Copying char by char widens correctly only because the folder's path is plain ASCII.
    std::u16string wide(folder.begin(), folder.end());
    // In UTF-16 the ship is the pair D83D DEA2, which must become the four UTF-8 bytes F0 9F 9A A2
    // to match the name created above.
    wide += u"\\Schiff-\u00E9-\U0001F6A2.bmp";
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The four bytes of "wide" show that the name reached the intended file.
    EXPECT_EQ(4u, GetFileSize(file, nullptr));
    EXPECT_TRUE(CloseHandle(file));

    std::u16string broken(folder.begin(), folder.end());
    broken += u"/x";
    broken += char16_t(0xD800);  // a high surrogate with nothing after it
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileW(broken.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(123u, GetLastError()) << "an unpaired surrogate is not a valid name";
}
