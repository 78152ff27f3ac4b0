// codecs/image/FillerCopy.h
// Copies of 32-bit pixels whose top (filler) byte is written as a given value: the step from a
// decoder's blue, green, red, filler samples to X8R8G8B8 pixels (filler 0) or opaque A8R8G8B8
// pixels (filler 0xFF). One plain loop is the reference; the SSE2 form copies whole vectors,
// optionally with stores that bypass the cache, and CopyWithFiller chooses between the two.
#pragma once

#include <cstddef>
#include <cstdint>

// count pixels of 4 bytes from `from` to `to` (which do not overlap); each pixel's top byte
// (the fourth, stored little-endian) becomes filler and the other three are copied.
void CopyWithFillerPlain(const uint8_t* from, uint8_t* to, size_t count, uint8_t filler);
// The same for the first pixels, in vectors; returns how many it wrote. With `streaming`, the
// stores go past the cache (for output far larger than the cache, which the caller will not read
// back soon); every store is complete when it returns.
size_t CopyWithFillerFast(const uint8_t* from, uint8_t* to, size_t count, uint8_t filler,
                          bool streaming);
// The fast form where it serves, the plain loop for the rest.
void CopyWithFiller(const uint8_t* from, uint8_t* to, size_t count, uint8_t filler, bool streaming);
