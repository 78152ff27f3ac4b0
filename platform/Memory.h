// platform/Memory.h
// Hints about large buffers: that the system back them with large pages, and that it map their
// pages before the first write. Hints only: contents, addresses and sizes never change, and a
// hint the system cannot take is ignored.
#pragma once

#include <cstddef>
#include <cstdint>

// The large page the hint asks for; the span it covers starts and ends on this alignment.
constexpr uintptr_t LARGE_PAGE_BYTES = uintptr_t(1) << 21;
// The small page: the unit in which pages are mapped ahead of use.
constexpr uintptr_t SMALL_PAGE_BYTES = uintptr_t(1) << 12;

// The whole pages of pageBytes (a power of two) inside [start, start + bytes): *first is the
// first page's address and *spanBytes their total size, 0 when no whole page fits. The span
// never leaves the range.
void PageSpan(uintptr_t start, size_t bytes, uintptr_t pageBytes, uintptr_t* first,
              size_t* spanBytes);
// PageSpan in large pages.
void LargePageSpan(uintptr_t start, size_t bytes, uintptr_t* first, size_t* spanBytes);

// Asks that the whole large pages inside [start, start + bytes) be backed by large pages when
// first written. For buffers written in full soon after allocation (decoded images): a fresh
// buffer then costs one page fault per large page instead of one per small page.
void AdviseLargePages(void* start, size_t bytes);

// Asks that the whole small pages inside [start, start + bytes) be mapped for writing now, in one
// call, rather than one fault at a time while they are written. Only for buffers that are about
// to be written in full: every page named is committed at once.
void MapPagesForWriting(void* start, size_t bytes);

// Sets [start, start + bytes) to zero. The whole small pages inside it are handed back to the
// system, which maps fresh zero pages when they are next touched, so a large buffer costs nothing
// until it is written; the partial pages at either end are cleared in place.
void ZeroWithFreshPages(void* start, size_t bytes);
