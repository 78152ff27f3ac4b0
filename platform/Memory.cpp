// platform/Memory.cpp
// The page hints on madvise. Only whole pages inside the buffer are named, so a hint never
// reaches memory the caller does not own.
#include "platform/Memory.h"

#include <sys/mman.h>

#include <cstring>

void PageSpan(uintptr_t start, size_t bytes, uintptr_t pageBytes, uintptr_t* first,
              size_t* spanBytes) {
    *first = start;
    *spanBytes = 0;
    if (start > UINTPTR_MAX - bytes) return;  // a range that wraps names nothing
    const uintptr_t end = start + bytes;
    if (start > UINTPTR_MAX - (pageBytes - 1)) return;
    const uintptr_t alignedStart = (start + pageBytes - 1) & ~(pageBytes - 1);
    const uintptr_t alignedEnd = end & ~(pageBytes - 1);
    if (alignedEnd <= alignedStart) return;
    *first = alignedStart;
    *spanBytes = size_t(alignedEnd - alignedStart);
}

void LargePageSpan(uintptr_t start, size_t bytes, uintptr_t* first, size_t* spanBytes) {
    PageSpan(start, bytes, LARGE_PAGE_BYTES, first, spanBytes);
}

namespace {

void AdviseWholePages(void* start, size_t bytes, uintptr_t pageBytes, int advice) {
    uintptr_t first = 0;
    size_t spanBytes = 0;
    PageSpan(reinterpret_cast<uintptr_t>(start), bytes, pageBytes, &first, &spanBytes);
    if (spanBytes == 0) return;
    // Refused where the system lacks the feature (older kernels know no POPULATE_WRITE); the
    // buffer then behaves as without the hint.
    madvise(reinterpret_cast<void*>(first), spanBytes, advice);
}

}  // namespace

void AdviseLargePages(void* start, size_t bytes) {
    AdviseWholePages(start, bytes, LARGE_PAGE_BYTES, MADV_HUGEPAGE);
}

void MapPagesForWriting(void* start, size_t bytes) {
    AdviseWholePages(start, bytes, SMALL_PAGE_BYTES, MADV_POPULATE_WRITE);
}

void ZeroWithFreshPages(void* start, size_t bytes) {
    uintptr_t first = 0;
    size_t spanBytes = 0;
    PageSpan(reinterpret_cast<uintptr_t>(start), bytes, SMALL_PAGE_BYTES, &first, &spanBytes);
    uint8_t* const begin = static_cast<uint8_t*>(start);
    uint8_t* const spanBegin = reinterpret_cast<uint8_t*>(first);
    // Private anonymous pages given back read as zero afterwards; where that is refused the
    // span is cleared like the ends.
    if (spanBytes == 0 || madvise(spanBegin, spanBytes, MADV_DONTNEED) != 0) {
        std::memset(begin, 0, bytes);
        return;
    }
    std::memset(begin, 0, size_t(spanBegin - begin));
    std::memset(spanBegin + spanBytes, 0, size_t(begin + bytes - (spanBegin + spanBytes)));
}
