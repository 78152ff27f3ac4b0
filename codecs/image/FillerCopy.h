// codecs/image/FillerCopy.h
// Copies of 32-bit pixels whose top (filler) byte is written as 0: the step from a decoder's
// blue, green, red, filler samples to X8R8G8B8 pixels. One plain loop is the reference; the SSE2
// form copies whole vectors, optionally with stores that bypass the cache, and CopyClearingFiller
// chooses between the two.
#pragma once

#include <cstddef>
#include <cstdint>

// count pixels of 4 bytes from `from` to `to` (which do not overlap); each pixel's top byte
// (the fourth, stored little-endian) becomes 0 and the other three are copied.
void CopyClearingFillerPlain(const uint8_t* from, uint8_t* to, size_t count);
// The same for the first pixels, in vectors; returns how many it wrote. With `streaming`, the
// stores go past the cache (for output far larger than the cache, which the caller will not read
// back soon); every store is complete when it returns.
size_t CopyClearingFillerFast(const uint8_t* from, uint8_t* to, size_t count, bool streaming);
// The fast form where it serves, the plain loop for the rest.
void CopyClearingFiller(const uint8_t* from, uint8_t* to, size_t count, bool streaming);
