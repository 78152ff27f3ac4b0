// pixel/CachedRows.h
// Where the row cache of a codec that reads and writes whole units (DXT blocks, YUV pairs)
// stands: the box's columns widened to whole units, and the rows and slices the cache holds.
#pragma once

#include <cstdint>

struct CachedRows {
    uint32_t alignedLeft;
    uint32_t cachedRowBegin;
    uint32_t alignedRight;
    uint32_t cachedRowEnd;
    uint32_t cachedSliceBegin;
    uint32_t cachedSliceEnd;
    uint32_t alignedWidth;
    uint32_t dirty;  // the cache holds rows not yet written back
    uint32_t buffersValid;
};

// An empty, clean cache over the columns alignedLeft to alignedRight.
inline CachedRows CachedRowsOver(uint32_t alignedLeft, uint32_t alignedRight,
                                 uint32_t buffersValid) {
    return {alignedLeft, 0, alignedRight, 0, 0, 0, alignedRight - alignedLeft, 0, buffersValid};
}
