// tests/platform/ResourcesTest.cpp
// Bitmap resources: the table generated from tests/platform/resources.txt, names without regard
// to case, identifiers in both spellings, wrong types, and handles from another module.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Files.h"
#include "platform/Resources.h"

namespace {

// Follows the find, size, load and lock chain over the program's own resource table and over small
// tables built by hand. A null module stands for the running program. The handle that a find
// returns goes to SizeofResource and LoadResource together with the module it came from, and
// LockResource turns the loaded handle into a byte pointer. Misses give null or 0, and
// GetLastError tells them apart.
const char* const RT_ICONA = MAKEINTRESOURCEA(3);

}  // namespace

TEST(Resources, BitmapFilesLoseTheirFileHeader) {
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(nullptr, self);
    HRSRC found = FindResourceA(nullptr, "TwoByTwo", RT_BITMAPA);
    ASSERT_NE(nullptr, found);
    // 70 bytes on disk: 14 of file header, 40 of info header, two padded rows of 8 bytes.
    EXPECT_EQ(56u, SizeofResource(self, found));
    HGLOBAL loaded = LoadResource(self, found);
    ASSERT_NE(nullptr, loaded);
    const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    ASSERT_NE(nullptr, bytes);
    // The first 16 bytes of the info header, little-endian: header size 40, width 2, height 2, one
    // plane, 24 bits per pixel. Finding them at offset 0 shows that the 14-byte file header is
    // gone.
    const uint8_t infoHeader[] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    EXPECT_EQ(0, std::memcmp(bytes, infoHeader, sizeof infoHeader));
    EXPECT_EQ(0, reinterpret_cast<uintptr_t>(bytes) % 4) << "blobs are aligned for header reads";
}

TEST(Resources, OtherFilesAreStoredWhole) {
    HRSRC found = FindResourceA(nullptr, "text.blob", RT_BITMAPA);
    ASSERT_NE(nullptr, found);
    // It starts with "BM" but has no bitmap headers behind it.
    ASSERT_EQ(44u, SizeofResource(nullptr, found));
    EXPECT_EQ(0, std::memcmp(LockResource(LoadResource(nullptr, found)), "BMP files", 9));
}

TEST(Resources, NamesAndIdentifiersInEverySpelling) {
    const HRSRC byName = FindResourceA(nullptr, "TwoByTwo", RT_BITMAPA);
    const HRSRC byId = FindResourceA(nullptr, MAKEINTRESOURCEA(101), RT_BITMAPA);
    ASSERT_NE(nullptr, byName);
    ASSERT_NE(nullptr, byId);
    EXPECT_NE(byName, byId);
    EXPECT_EQ(byName, FindResourceA(nullptr, "TWOBYTWO", RT_BITMAPA));
    EXPECT_EQ(byName, FindResourceW(nullptr, u"twobytwo", RT_BITMAPW));
    // '#' followed by decimal digits is read as an identifier, so this must give the same handle
    // as MAKEINTRESOURCEA(101). The type argument accepts the same spelling, as "#2" does below.
    EXPECT_EQ(byId, FindResourceA(nullptr, "#101", RT_BITMAPA));
    EXPECT_EQ(byId, FindResourceW(nullptr, u"#101", RT_BITMAPW));
    EXPECT_EQ(byId, FindResourceW(nullptr, MAKEINTRESOURCEW(101), u"#2"));
    EXPECT_EQ(byName, FindResourceA(GetModuleHandleA(nullptr), "twobytwo", "#2"));
}

TEST(Resources, MissesSetTheirOwnErrors) {
    const struct {
        const char* why;
        const char* name;
        const char* type;
        DWORD error;
    } cases[] = {
        {"no resource of that type", "TwoByTwo", RT_ICONA, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"string types are never bitmaps", "TwoByTwo", "BITMAP", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"no such name", "Ship", RT_BITMAPA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"no such identifier", MAKEINTRESOURCEA(102), RT_BITMAPA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"'#' without digits is a plain name", "#", RT_BITMAPA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"identifier beyond 16 bits", "#65637", RT_BITMAPA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a name is not an identifier", "#0101x", RT_BITMAPA, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    // The identifier 65637 is 65536 + 101. Cut to 16 bits it would become 101, which exists, so a
    // lookup that truncates would find a bitmap here instead of missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetLastError(0);
        EXPECT_EQ(nullptr, FindResourceA(nullptr, c.name, c.type));
        EXPECT_EQ(c.error, GetLastError());
    }
    SetLastError(0);
    EXPECT_EQ(nullptr, GetModuleHandleA("other.dll"));
    EXPECT_NE(0u, GetLastError());
}

TEST(Resources, ModulesKeepTheirOwnTables) {
    const BYTE icon[] = {1, 2, 3};
    const BYTE bitmap[] = {4, 5};
    // A record goes by its name or, where the name is null, by its number.
    const ResourceRecord records[] = {
        {3, "Ship", 0, icon, sizeof icon},
        {RT_BITMAP_ID, nullptr, 7, bitmap, sizeof bitmap},
    };
    const ModuleRecord module = {records, 2};
    const ModuleRecord empty = {nullptr, 0};

    SetLastError(0);
    // The module does hold a bitmap, so the type is found and only the name is missing. The empty
    // module below reports a different error.
    EXPECT_EQ(nullptr, FindResourceA(&module, "Ship", RT_BITMAPA)) << "an icon is not a bitmap";
    EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
    // The handle is the address of the record itself, so a table must outlive the handles found in
    // it.
    EXPECT_EQ(&records[0], FindResourceA(&module, "ship", RT_ICONA));
    EXPECT_EQ(&records[1], FindResourceA(&module, "#7", RT_BITMAPA));
    EXPECT_EQ(nullptr, FindResourceA(&empty, "#7", RT_BITMAPA));
    EXPECT_EQ(ERROR_RESOURCE_DATA_NOT_FOUND, GetLastError());

    // A resource handle of one module means nothing to another.
    SetLastError(0);
    EXPECT_EQ(0u, SizeofResource(nullptr, &records[1]));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(nullptr, LoadResource(nullptr, &records[1]));
    EXPECT_EQ(2u, SizeofResource(&module, &records[1]));
    // Compares addresses, not contents: locking gives the module's own bytes, not a copy.
    EXPECT_EQ(bitmap, LockResource(LoadResource(&module, &records[1])));
    EXPECT_EQ(nullptr, LockResource(nullptr));
}
