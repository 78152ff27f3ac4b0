// tests/platform/MemoryTest.cpp
// The page hints: the span a hint names stays inside the buffer, and a hinted buffer keeps its
// contents and takes writes like any other.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/Memory.h"

// Checks the arithmetic that picks whole large pages out of a byte range, then runs both page
// hints over real heap buffers. The first test hands LargePageSpan plain integers and reads back a
// start and a length. The second fills a buffer with a pattern, hints it from several offsets, and
// compares every byte before and after overwriting it.
TEST(LargePageSpan, NamesOnlyWholeLargePagesInsideTheRange) {
    constexpr uintptr_t P = LARGE_PAGE_BYTES;
    const struct {
        const char* why;
        uintptr_t start;
        size_t bytes;
        uintptr_t first;  // expected; ignored when span is 0
        size_t span;
    } cases[] = {
        {"empty range", 4 * P, 0, 0, 0},
        {"one page exactly", 4 * P, P, 4 * P, P},
        {"one byte short of a page", 4 * P, P - 1, 0, 0},
        {"unaligned start, one page after it", 4 * P + 1, 2 * P - 1, 5 * P, P},
        {"unaligned start, one byte short", 4 * P + 1, 2 * P - 2, 0, 0},
        {"unaligned both ends", 4 * P + 100, 3 * P, 5 * P, 2 * P},
        {"range that wraps the address space", UINTPTR_MAX - P, 2 * P, 0, 0},
        {"last page of the address space", UINTPTR_MAX - P + 1, P - 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Both outputs start at 1, so a row that expects a span of 0 passes only if LargePageSpan
        // writes the zero itself.
        uintptr_t first = 1;
        size_t span = 1;
        LargePageSpan(c.start, c.bytes, &first, &span);
        EXPECT_EQ(c.span, span);
        // Start 4P + 1 with 2P - 1 bytes ends at 6P: rounding the start up to 5P leaves one page.
        // With one byte less, none fits.
        if (c.span == 0) continue;
        EXPECT_EQ(c.first, first);
        EXPECT_GE(first, c.start);
        EXPECT_LE(first + span, c.start + c.bytes);
    }
}

TEST(PageHints, LeaveContentsAndWritesAlone) {
    const struct {
        const char* hint;
        void (*advise)(void*, size_t);
        size_t bytes;
    } hints[] = {
        {"large pages", AdviseLargePages, 3 * LARGE_PAGE_BYTES + 12345},
        {"pages mapped for writing", MapPagesForWriting, 5 * SMALL_PAGE_BYTES + 123},
    };
    for (const auto& h : hints) {
        SCOPED_TRACE(h.hint);
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[h.bytes]);
        for (size_t i = 0; i < h.bytes; ++i) buffer[i] = uint8_t(i * 7 + 3);
        // Each offset also shortens the length, so the hinted range still ends where the buffer
        // ends.
        for (const size_t offset : {size_t(0), size_t(1), size_t(4095)}) {
            h.advise(buffer.get() + offset, h.bytes - offset);
        }
        h.advise(buffer.get(), 0);
        for (size_t i = 0; i < h.bytes; ++i)
            ASSERT_EQ(uint8_t(i * 7 + 3), buffer[i]) << "byte " << i;
        std::memset(buffer.get(), 0x5A, h.bytes);
        for (size_t i = 0; i < h.bytes; ++i) ASSERT_EQ(0x5A, buffer[i]) << "byte " << i;
    }
}
