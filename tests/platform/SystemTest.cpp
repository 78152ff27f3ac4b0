// tests/platform/SystemTest.cpp
// The version query and the code-page conversion: an NT-family system whose code page is UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Files.h"
#include "platform/Windows.h"

// Pins down the version query, the UTF-16 to UTF-8 conversion, the folding of an error code into a
// result, and the tick count. The version record is filled with 0xAB first, so a field left
// unwritten shows; a size of 147 must be refused with the platform field untouched. The conversion
// is called twice for each text, once without a buffer to learn the length and once to fill one.
TEST(Version, ReportsTheNtFamilyForTheRightRecordSize) {
    OSVERSIONINFOA info;
    std::memset(&info, 0xAB, sizeof info);
    info.dwOSVersionInfoSize = 148;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(VER_PLATFORM_WIN32_NT, info.dwPlatformId);
    EXPECT_EQ(0, info.szCSDVersion[0]);

    info.dwOSVersionInfoSize = 147;
    info.dwPlatformId = 0;
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(0u, info.dwPlatformId);
}

TEST(CodePage, ConvertsUtf16ToUtf8WithTheTerminator) {
    const struct {
        const char* why;
        std::u16string text;
        std::string utf8;  // terminator excluded here
    } cases[] = {
        {"ASCII", u"Images\\Ship.bmp", "Images\\Ship.bmp"},
        {"empty string", u"", ""},
        {"two-byte form", u"\u00E9", "\xC3\xA9"},
        {"three-byte form", u"\u20AC", "\xE2\x82\xAC"},
        {"surrogate pair", u"\U0001F6A2", "\xF0\x9F\x9A\xA2"},
        {"unpaired high surrogate", std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {"unpaired low surrogate", std::u16string(1, char16_t(0xDC00)) + u"a",
         "\xEF\xBF\xBD"
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A source length of -1 means the text ends at its terminator, which is then converted and
        // counted too: U+20AC takes three bytes, so the call answers 4.
        const int needed =
            WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(int(c.utf8.size() + 1), needed);
        char out[32];
        // The longest row needs 16 bytes, so out[needed] lies inside the array and still holds
        // 0x55 if the call stops where it should.
        std::memset(out, 0x55, sizeof out);
        EXPECT_EQ(needed, WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), -1, out, needed, nullptr,
                                              nullptr));
        EXPECT_EQ(c.utf8, std::string(out));
        EXPECT_EQ(0x55, uint8_t(out[needed])) << "nothing written past the length";
    }
}

TEST(CodePage, RefusesWhatItCannotDo) {
    char out[4];
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, u"12345", -1, out, sizeof out, nullptr, nullptr));
    EXPECT_EQ(122u, GetLastError()) << "buffer one byte short of the terminator";
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0x400, u"a", -1, out, sizeof out, nullptr, nullptr));
    EXPECT_EQ(0, WideCharToMultiByte(1252, 0, u"a", -1, out, sizeof out, nullptr, nullptr));
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, nullptr, -1, out, sizeof out, nullptr, nullptr));
    // A counted source converts just its units, with no terminator added.
    EXPECT_EQ(2, WideCharToMultiByte(CP_ACP, 0, u"abc", 2, out, sizeof out, nullptr, nullptr));
    EXPECT_EQ(0, std::memcmp(out, "ab", 2));
}

// A positive code keeps its low 16 bits under 0x80070000: 1006 is 0x3EE and gives 0x800703EE. Zero
// and values with the top bit set pass through as they are.
TEST(LastError, FoldsIntoAResultOnlyWhenPositive) {
    const struct {
        DWORD error;
        uint32_t result;
    } cases[] = {
        {0, 0},                      // no error reads as success
        {2, 0x80070002u},            // ERROR_FILE_NOT_FOUND
        {1006, 0x800703EEu},         // ERROR_FILE_INVALID, what an empty file gives
        {0x12345u, 0x80072345u},     // only the low 16 bits are kept
        {0x7FFFFFFFu, 0x8007FFFFu},  // the largest positive value
        {0x80004005u, 0x80004005u},  // already a failed result: unchanged
        {0xFFFFFFFFu, 0xFFFFFFFFu},  // negative as a signed value: unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HRESULT(c.result), HRESULT_FROM_WIN32(c.error)) << std::hex << c.error;
    }
}

TEST(TickCount, NeverRunsBackwards) {
    const DWORD first = GetTickCount();
    const DWORD second = GetTickCount();
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFFF to 4 is 5. A step
    // backwards would give a huge difference and fail.
    EXPECT_LE(DWORD(second - first), 1000u);
}
