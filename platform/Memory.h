// platform/Memory.h
// A hint about large buffers: that the system back them with large pages. Hints only: contents,
// addresses and sizes never change, and a hint the system cannot take is ignored.
#pragma once

#include <cstddef>
#include <cstdint>

// The large page the hint asks for; the span it covers starts and ends on this alignment.
constexpr uintptr_t LARGE_PAGE_BYTES = uintptr_t(1) << 21;

// The whole large pages inside [start, start + bytes): *first is the first page's address and
// *spanBytes their total size, 0 when no whole page fits. The span never leaves the range.
void LargePageSpan(uintptr_t start, size_t bytes, uintptr_t* first, size_t* spanBytes);

// Asks that the whole large pages inside [start, start + bytes) be backed by large pages when
// first written. For buffers written in full soon after allocation (decoded images): a fresh
// buffer then costs one page fault per large page instead of one per small page.
void AdviseLargePages(void* start, size_t bytes);
