// tests/platform/FreshPagesTest.cpp
// ZeroWithFreshPages: every byte of the range reads 0 afterwards, whether it lay in a whole page
// handed back or in a partial page at either end, and no byte outside the range changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/Memory.h"

TEST(FreshPages, TheRangeReadsZeroAndNothingOutsideItChanges) {
    const size_t page = SMALL_PAGE_BYTES;
    const size_t total = 8 * page;
    uint8_t* buffer = static_cast<uint8_t*>(std::aligned_alloc(page, total));
    ASSERT_NE(nullptr, buffer);
    const struct {
        size_t offset, length;
    } cases[] = {
        {0, 0},
        {0, 1},
        {1, page - 2},
        {page - 1, 2},
        {0, page},
        {0, 3 * page},
        {1, 3 * page + 5},
        {page + 7, 5 * page},
        {page - 1, 6 * page + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", length " << c.length);
        std::memset(buffer, 0xAB, total);
        ZeroWithFreshPages(buffer + c.offset, c.length);
        size_t wrong = 0;
        for (size_t i = 0; i < total; ++i) {
            const bool inside = i >= c.offset && i < c.offset + c.length;
            wrong += buffer[i] != (inside ? 0 : 0xAB);
        }
        EXPECT_EQ(0u, wrong);
    }
    std::free(buffer);
}
