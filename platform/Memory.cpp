// platform/Memory.cpp
// The large-page hint on madvise. Only whole large pages inside the buffer are named, so the
// hint never reaches memory the caller does not own.
#include "platform/Memory.h"

#include <sys/mman.h>

void LargePageSpan(uintptr_t start, size_t bytes, uintptr_t* first, size_t* spanBytes) {
    *first = start;
    *spanBytes = 0;
    if (start > UINTPTR_MAX - bytes) return;  // a range that wraps names nothing
    const uintptr_t end = start + bytes;
    if (start > UINTPTR_MAX - (LARGE_PAGE_BYTES - 1)) return;
    const uintptr_t alignedStart = (start + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1);
    const uintptr_t alignedEnd = end & ~(LARGE_PAGE_BYTES - 1);
    if (alignedEnd <= alignedStart) return;
    *first = alignedStart;
    *spanBytes = size_t(alignedEnd - alignedStart);
}

void AdviseLargePages(void* start, size_t bytes) {
    uintptr_t first = 0;
    size_t spanBytes = 0;
    LargePageSpan(reinterpret_cast<uintptr_t>(start), bytes, &first, &spanBytes);
    if (spanBytes == 0) return;
    // Refused where large pages are not configured; the buffer then keeps small pages.
    madvise(reinterpret_cast<void*>(first), spanBytes, MADV_HUGEPAGE);
}
